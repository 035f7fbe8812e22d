#include "library/FolderScanner.h"

#include "library/Attachments.h"
#include "library/SkippedNames.h"

#include "base/ParentFolder.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <algorithm>
#include <dirent.h>
#include <utility>

namespace library {

namespace {

constexpr std::string_view NoteSuffix = ".txt";
constexpr std::u16string_view AttachmentSuffixView(AttachmentSuffix.utf16(), AttachmentSuffix.size());

} // namespace

FolderScanner::FolderScanner(LibraryTree &tree, IncludeNotes includeNotes, IconMarks marks,
                             const FolderVisited &onFolder, int maxDepth)
    : m_tree(tree)
    , m_includeNotes(includeNotes)
    , m_marks(marks)
    , m_maxDepth(static_cast<std::size_t>(std::clamp(maxDepth, 1, MaxFolderDepth)))
    , m_onFolder(onFolder)
{}

void FolderScanner::scan(QByteArray folder, NodeIndex parent)
{
    if (folder.isEmpty())
        return;
    // Through the folder that holds it, so that a folder deeper than PATH_MAX can be scanned too.
    const base::ParentFolder at = base::openParentOfFolder(std::move(folder));
    if (at.folder.valid() && level(0).listing.open(at.folder.get(), at.name.constData())) {
        m_plainWalk.start(level(0).listing.descriptor());
        visitFolder(0, parent, Reached::Plainly);
    }
    level(0).listing.close();
}

FolderScanner::Level &FolderScanner::level(std::size_t depth)
{
    while (m_levels.size() <= depth)
        m_levels.emplace_back();
    return m_levels[depth];
}

// The listing of level depth is open. Returns whether the folder holds anything. A folder already scanned,
// reached again through a link (an ancestor or anywhere else), is not scanned again: its node stays without
// children, and what its one scan saw answers whether it holds anything (an ancestor holds at least the way
// down to the link). Nor is a folder that a link reaches but the scan will meet under its own name.
bool FolderScanner::visitFolder(std::size_t depth, NodeIndex parent, Reached reached)
{
    Level &here = level(depth);
    FolderIdentity identity;
    if (!here.listing.identity(identity.device, identity.inode))
        return false;
    if (reached != Reached::Plainly && !m_scanned.contains(identity)
        && m_plainWalk.reaches(here.listing.descriptor(), MaxFolderDepth)) {
        // Whether it holds anything matters only to the marker of the node it is the attachment folder of.
        if (reached == Reached::ThroughALink)
            return true;
        here.listing.readAll();
        return here.listing.hasEntries();
    }
    const auto [seen, isNew] = m_scanned.try_emplace(identity, true);
    bool &holdsEntries = seen->second; // a reference into the map survives its growth; an iterator would not
    if (!isNew)
        return holdsEntries;
    if (depth >= m_maxDepth) {
        here.listing.readAll();
        return holdsEntries = here.listing.hasEntries();
    }
    if (m_onFolder)
        m_onFolder();
    if (stopRequested())
        return false;
    here.listing.readAll();
    const bool hasEntries = collect(here);
    holdsEntries = hasEntries;
    sortEntries(here);
    appendEntries(depth, parent);
    if (m_marks == IconMarks::Set)
        markIcons(here);
    return hasEntries;
}

// Whether the scan is to end now: a note visitor said so, or a stop was requested.
bool FolderScanner::stopRequested()
{
    m_stopped = m_stopped || m_stop.stop_requested();
    return m_stopped;
}

// Keeps the entries that become nodes. Returns whether the listing held any entry besides "." and "..".
bool FolderScanner::collect(Level &here)
{
    here.entries.clear();
    here.attachmentFolders.clear();
    here.namesUsed = 0;
    if (here.names.size() < here.listing.bytesRead()) {
        here.names.resize(here.listing.bytesRead());
        here.keys.resize(here.listing.bytesRead());
    }
    bool hasEntries = false;
    here.listing.forEach([&](const FolderListing::Entry &raw) {
        if (FolderListing::isSelfOrParent(raw))
            return;
        hasEntries = true;
        Entry entry;
        if (accept(here, raw, entry))
            addName(here, entry);
    });
    return hasEntries;
}

bool FolderScanner::accept(const Level &here, const FolderListing::Entry &raw, Entry &entry) const
{
    if (isHiddenName(raw.name))
        return false;
    bool isFolder = raw.type == DT_DIR;
    if (raw.type == DT_LNK || raw.type == DT_UNKNOWN) {
        // Such a name is refused whether it turns out to be a folder or a file: no need to ask.
        if (isSkippedFolderName(raw.name))
            return false;
        const int at = here.listing.descriptor();
        struct stat info;
        entry.isLink = raw.type == DT_LNK;
        if (!entry.isLink) { // the entry's own status answers for anything but a link
            entry.exists = ::fstatat(at, raw.name.data(), &info, AT_SYMLINK_NOFOLLOW) == 0;
            entry.isLink = entry.exists && S_ISLNK(info.st_mode);
        }
        if (entry.isLink)
            entry.exists = ::fstatat(at, raw.name.data(), &info, 0) == 0;
        isFolder = entry.exists && S_ISDIR(info.st_mode);
    }
    if (isFolder ? isSkippedFolderName(raw.name)
                 : (m_includeNotes == IncludeNotes::No && !m_onNote) || !raw.name.ends_with(NoteSuffix))
        return false;
    entry.kind = isFolder ? NodeKind::Folder : NodeKind::Note;
    entry.rawName = raw.name;
    return true;
}

// Decodes the name once, straight into the level's name buffer, and writes its sort key beside it.
void FolderScanner::addName(Level &here, Entry &entry)
{
    entry.nameBegin = static_cast<std::uint32_t>(here.namesUsed);
    entry.nameLength = static_cast<std::uint16_t>(m_decoder.decode(entry.rawName, here.names.data() + here.namesUsed));
    here.namesUsed += entry.nameLength;
    const std::u16string_view name = here.name(entry);
    entry.prefix = writeSortKey(name, here.keys.data() + entry.nameBegin);
    if (entry.kind == NodeKind::Folder && name.ends_with(AttachmentSuffixView))
        here.attachmentFolders.push_back(static_cast<std::uint32_t>(here.entries.size()));
    here.entries.push_back(entry);
}

void FolderScanner::sortEntries(Level &here) const
{
    here.order.resize(here.entries.size());
    for (std::uint32_t i = 0; i < here.order.size(); ++i)
        here.order[i] = {here.entries[i].prefix, i};
    const auto sortName = [&here](const SortSlot &slot) {
        const Entry &e = here.entries[slot.entry];
        return SortName{slot.prefix, here.key(e), here.name(e)};
    };
    std::sort(here.order.begin(), here.order.end(), [&sortName](const SortSlot &a, const SortSlot &b) {
        return a.prefix == b.prefix ? sortsBefore(sortName(a), sortName(b)) : a.prefix < b.prefix;
    });
}

void FolderScanner::appendEntries(std::size_t depth, NodeIndex parent)
{
    if (scansOnTwoThreads(depth)) {
        appendOnTwoThreads(depth, parent);
        return;
    }
    Level &here = level(depth);
    for (const SortSlot &slot : here.order) {
        if (stopRequested())
            return;
        Entry &entry = here.entries[slot.entry];
        if (entry.kind == NodeKind::Note && !visitNote(here, entry, parent))
            continue;
        entry.node = m_tree.append(parent, here.name(entry), entry.kind);
        if (entry.node != NoNode && entry.kind == NodeKind::Folder)
            appendFolder(depth, entry);
    }
}

// Scans the folder entry of level depth, whose node was just added.
void FolderScanner::appendFolder(std::size_t depth, Entry &entry)
{
    Level &here = level(depth);
    if (entry.isLink) {
        m_metFolderLink = true;
        if (m_partOnly) {
            m_stopped = true; // the part is of no use: its folder is scanned again in its turn
            return;
        }
    }
    if (depth == 0)
        m_belowALink = entry.isLink;
    Level &below = level(depth + 1);
    if (below.listing.open(here.listing.descriptor(), entry.rawName.data()))
        entry.hasEntries = visitFolder(depth + 1, entry.node, reachedBy(here, entry));
    below.listing.close();
}

FolderScanner::Reached FolderScanner::reachedBy(const Level &here, const Entry &entry)
{
    if (!entry.isLink)
        return Reached::Plainly;
    return here.name(entry).ends_with(AttachmentSuffixView) ? Reached::ThroughALinkAsAttachmentFolder
                                                            : Reached::ThroughALink;
}

// Whether the note becomes a node as well.
bool FolderScanner::visitNote(const Level &here, const Entry &entry, NodeIndex folder)
{
    if (m_onNote && (*m_onNote)({folder, here.name(entry), here.listing.descriptor(), entry.rawName}) == Walk::Stop)
        m_stopped = true;
    return m_includeNotes == IncludeNotes::Yes && !m_stopped;
}

void FolderScanner::markIcons(const Level &here)
{
    for (const Entry &entry : here.entries) {
        if (entry.node == NoNode)
            continue;
        NodeIcon icon = entry.kind == NodeKind::Note && entry.exists ? NodeIcon::Note : NodeIcon::Folder;
        if (hasFilledAttachmentFolder(here, entry))
            icon = NodeIcon::Attachment;
        m_tree.setIcon(entry.node, icon);
    }
}

// The attachment folder of a name is "<name cut at its last '.'>_Attachments" in the same folder; as a folder
// that is neither hidden nor skipped it is one of the entries kept.
bool FolderScanner::hasFilledAttachmentFolder(const Level &here, const Entry &entry) const
{
    if (here.attachmentFolders.empty())
        return false;
    const std::u16string_view name = here.name(entry);
    const std::size_t dot = name.rfind(u'.');
    const std::u16string_view stem = name.substr(0, dot);
    const std::size_t length = stem.size() + AttachmentSuffix.size();
    return std::any_of(here.attachmentFolders.begin(), here.attachmentFolders.end(), [&](std::uint32_t i) {
        const Entry &folder = here.entries[i];
        return folder.hasEntries && folder.nameLength == length && here.name(folder).starts_with(stem);
    });
}

} // namespace library
