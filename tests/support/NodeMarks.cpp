/*
 * Works out node icons by asking the file system about each path in turn. CollectNodePaths() turns
 * the tree into full paths indexed by node, and MarkNodeIcons() takes that list, so both must see
 * the same tree in the same order. The icon is decided in two steps: first from what the path
 * itself is, then overridden when a non-empty attachment folder lies beside it. Lookups open the
 * parent folder and query the last name relative to it.
 */
#include "support/NodeMarks.h"

#include "library/Attachments.h"

#include "base/FileNames.h"
#include "base/ParentFolder.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>

namespace testsupport {

using namespace library;

namespace {

enum class PathKind { Missing, Folder, File };

// Follows links, as the markers treat a link like what it leads to.
PathKind kindOf(const QString &path)
{
    const base::ParentFolder at = base::openParentFolder(base::encodeFileName(path));
    struct stat info;
    // Flag 0 makes fstatat() follow links, so a dangling link counts as Missing. Whatever exists
    // and is not a folder counts as File.
    if (!at.folder.valid() || at.name.isEmpty() || ::fstatat(at.folder.get(), at.name.constData(), &info, 0) != 0)
        return PathKind::Missing;
    return S_ISDIR(info.st_mode) ? PathKind::Folder : PathKind::File;
}

bool isDotEntry(const char *name)
{
    return std::strcmp(name, ".") == 0 || std::strcmp(name, "..") == 0;
}

} // namespace

PathList CollectNodePaths(const LibraryTree &tree, const QString &base)
{
    const QString top = base.endsWith(u'/') ? base : base + u'/';
    PathList paths;
    paths.reserve(tree.size());
    // A parent precedes its children, so its path is always ready to be extended.
    for (NodeIndex node = 0; node < tree.size(); ++node) {
        const NodeIndex up = tree.parent(node);
        // With base "/a", the top node "Work" becomes "/a/Work", and its child "plan.txt" extends
        // that entry to "/a/Work/plan.txt".
        QString path = up == NoNode ? top : paths[up] + u'/';
        path += tree.name(node);
        paths.append(path);
    }
    return paths;
}

void MarkNodeIcons(LibraryTree &tree, const PathList &paths)
{
    // The shorter of the two bounds the loop, so nodes without a path keep their icon.
    const NodeIndex count = std::min<NodeIndex>(tree.size(), static_cast<NodeIndex>(paths.size()));
    for (NodeIndex node = 0; node < count; ++node) {
        const QString &path = paths[node];
        switch (kindOf(path)) {
        case PathKind::Folder:
            tree.setIcon(node, NodeIcon::Folder);
            break;
        case PathKind::File:
            tree.setIcon(node, NodeIcon::Note);
            break;
        case PathKind::Missing:
            break;
        }
        // Has to come after the switch, because it replaces the folder or note icon just set.
        if (HasAttachmentFolder(path) && !IsFolderEmpty(AttachmentFolderOf(path)))
            tree.setIcon(node, NodeIcon::Attachment);
    }
}

QString AttachmentFolderOf(const QString &path)
{
    const qsizetype nameStart = path.lastIndexOf(u'/') + 1;
    const qsizetype dot = path.lastIndexOf(u'.');
    // A dot counts only inside the last name. In "/a/Work/plan.txt" the name starts at 8 and the
    // dot is at 12, leaving "/a/Work/plan". In "/a.b/Work" the dot at 2 lies before the name at 5,
    // so the whole path is kept. Folder names are cut the same way.
    const qsizetype stemEnd = dot >= nameStart ? dot : path.size();
    QString folder = path.left(stemEnd);
    folder += AttachmentSuffix;
    return folder;
}

bool HasAttachmentFolder(const QString &path)
{
    return kindOf(AttachmentFolderOf(path)) == PathKind::Folder;
}

bool IsFolderEmpty(const QString &folder)
{
    const base::ParentFolder at = base::openParentFolder(base::encodeFileName(folder));
    const int fd = at.folder.valid() && !at.name.isEmpty()
                       ? ::openat(at.folder.get(), at.name.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC)
                       : -1;
    // On success the listing owns fd and closedir() closes it; only when fdopendir() fails must fd
    // be closed here.
    DIR *listing = fd >= 0 ? ::fdopendir(fd) : nullptr;
    if (!listing) {
        if (fd >= 0)
            (void)::close(fd); // a folder only read
        return true;
    }
    bool empty = true;
    while (const dirent *entry = ::readdir(listing)) {
        if (!isDotEntry(entry->d_name)) {
            empty = false;
            break;
        }
    }
    ::closedir(listing);
    return empty;
}

} // namespace testsupport
