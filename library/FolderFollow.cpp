#include "library/FolderFollow.h"

#include "library/FolderListing.h"
#include "library/LibraryScan.h"

#include "base/FileNames.h"
#include "base/ParentFolder.h"

#include <unordered_map>
#include <vector>

namespace library {

namespace {

std::u16string_view viewOf(QStringView name)
{
    return {reinterpret_cast<const char16_t *>(name.utf16()), std::size_t(name.size())};
}

// Names are lossless (NameDecoding.h), so two entries of one folder never share one.
using ChildrenByName = std::unordered_map<std::u16string_view, NodeKind>;

ChildrenByName childrenByName(const LibraryTree &tree, NodeIndex folder)
{
    ChildrenByName children;
    const std::int32_t count = folder == NoNode ? tree.topLevelCount() : tree.childCount(folder);
    children.reserve(std::size_t(count));
    for (std::int32_t row = 0; row < count; ++row) {
        const NodeIndex node = folder == NoNode ? tree.topLevel(row) : tree.child(folder, row);
        children.emplace(viewOf(tree.name(node)), tree.kind(node));
    }
    return children;
}

bool holds(const ChildrenByName &children, const LibraryTree &tree, NodeIndex node)
{
    const auto found = children.find(viewOf(tree.name(node)));
    return found != children.end() && found->second == tree.kind(node);
}

std::int32_t childCountOf(const LibraryTree &tree, NodeIndex folder)
{
    return folder == NoNode ? tree.topLevelCount() : tree.childCount(folder);
}

NodeIndex childOf(const LibraryTree &tree, NodeIndex folder, std::int32_t row)
{
    return folder == NoNode ? tree.topLevel(row) : tree.child(folder, row);
}

// Copies from's nodes below under in into (NoNode: at its top level).
void appendTree(LibraryTree &into, NodeIndex under, const LibraryTree &from)
{
    std::vector<NodeIndex> placed(std::size_t(from.size()), NoNode);
    for (NodeIndex node = 0; node < from.size(); ++node) {
        const NodeIndex up = from.parent(node);
        placed[std::size_t(node)] =
            into.append(up == NoNode ? under : placed[std::size_t(up)], from.name(node), from.kind(node));
        if (placed[std::size_t(node)] != NoNode)
            into.setIcon(placed[std::size_t(node)], from.icon(node));
    }
}

QString childPath(const QString &folder, QStringView name)
{
    QString path = folder;
    if (!path.endsWith(u'/'))
        path += u'/';
    path += name;
    return path;
}

void removeGoneChildren(LibraryTree &tree, NodeIndex folder, const ChildrenByName &now, FolderFollower &follower)
{
    // From the last row up, so that the rows still to be looked at keep their numbers.
    for (std::int32_t end = childCountOf(tree, folder); end > 0;) {
        if (holds(now, tree, childOf(tree, folder, end - 1))) {
            --end;
            continue;
        }
        std::int32_t begin = end - 1;
        while (begin > 0 && !holds(now, tree, childOf(tree, folder, begin - 1)))
            --begin;
        const NodeIndex first = childOf(tree, folder, begin);
        follower.aboutToRemove(folder, begin, end - begin);
        const NodeIndex removed = tree.removeChildren(folder, begin, end - begin);
        follower.removed(folder, first, removed);
        end = begin;
    }
}

// The listed entries of rows begin .. end - 1 with what they hold, as one piece to insert.
LibraryTree newChildren(const LibraryTree &listed, std::int32_t begin, std::int32_t end, const QString &path)
{
    LibraryTree part;
    for (std::int32_t row = begin; row < end; ++row) {
        const NodeIndex entry = listed.topLevel(row);
        const NodeIndex node = part.append(NoNode, listed.name(entry), listed.kind(entry));
        part.setIcon(node, listed.icon(entry));
        // FIXME: a folder reached here through a link is scanned even when the tree already shows it
        // elsewhere; the whole scan would show it once. A refresh puts that right.
        if (listed.kind(entry) == NodeKind::Folder)
            appendTree(part, node, buildLibraryTree(childPath(path, listed.name(entry))));
    }
    return part;
}

// After the removals the children left are in the listing's order, each at or before its listed row.
void insertNewChildren(LibraryTree &tree, NodeIndex folder, const LibraryTree &listed, const QString &path,
                       FolderFollower &follower)
{
    const ChildrenByName before = childrenByName(tree, folder);
    const std::int32_t count = listed.topLevelCount();
    for (std::int32_t row = 0; row < count;) {
        const NodeIndex entry = listed.topLevel(row);
        if (holds(before, listed, entry)) {
            const NodeIndex node = childOf(tree, folder, row);
            if (tree.icon(node) != listed.icon(entry)) {
                tree.setIcon(node, listed.icon(entry));
                follower.iconChanged(node);
            }
            ++row;
            continue;
        }
        std::int32_t end = row + 1;
        while (end < count && !holds(before, listed, listed.topLevel(end)))
            ++end;
        const LibraryTree part = newChildren(listed, row, end, path);
        follower.aboutToInsert(folder, row, end - row);
        const NodeIndex first = tree.insertChildren(folder, row, part);
        follower.inserted(folder, first, part.size());
        row = end;
    }
}

// A folder that cannot be opened now (gone, or out of descriptors) says nothing about its children: when it
// is gone, its parent's listing removes it.
bool canList(const QString &folder)
{
    QByteArray encoded = base::encodeFileName(folder);
    while (encoded.size() > 1 && encoded.endsWith('/'))
        encoded.chop(1);
    const base::ParentFolder at = base::openParentFolder(encoded);
    FolderListing listing;
    return at.folder.valid() && listing.open(at.folder.get(), at.name.isEmpty() ? "." : at.name.constData());
}

} // namespace

LibraryTree listFolder(const QString &folder)
{
    return buildTreeLevels(folder, 1);
}

void followFolder(LibraryTree &tree, NodeIndex folder, const QString &path, FolderFollower &follower)
{
    if (folder != NoNode && (folder < 0 || folder >= tree.size() || tree.kind(folder) != NodeKind::Folder))
        return;
    if (!canList(path))
        return;
    const LibraryTree listed = listFolder(path);
    removeGoneChildren(tree, folder, childrenByName(listed, NoNode), follower);
    insertNewChildren(tree, folder, listed, path, follower);
}

} // namespace library
