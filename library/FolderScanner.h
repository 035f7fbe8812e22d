#pragma once

#include "library/FolderListing.h"
#include "library/LibraryScan.h"
#include "library/LibraryTree.h"
#include "library/NameDecoding.h"
#include "library/NameOrder.h"
#include "library/PlainFolderWalk.h"

#include <QByteArray>

#include <atomic>
#include <deque>
#include <memory>
#include <stop_token>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace library {

enum class IconMarks { Leave, Set };

// The recursive scan behind ScanFolder and buildLibraryTree. Each folder is listed once; its accepted
// entries are decoded, sorted and appended, its sub-folders scanned through its descriptor. With
// IconMarks::Set every node's icon is set from the listings alone: a node's attachment folder is one of its
// siblings, and whether that folder is empty was seen when it was scanned.
class FolderScanner {
public:
    // Folders maxDepth levels below the scanned folder are listed (so their emptiness is known) but become
    // folders without children.
    FolderScanner(LibraryTree &tree, IncludeNotes includeNotes, IconMarks marks, const FolderVisited &onFolder,
                  int maxDepth = MaxFolderDepth);

    // Scans folder (a path in the file system's encoding) under parent.
    void scan(QByteArray folder, NodeIndex parent);
    // Hands every accepted note to visit as the walk reaches it, in the tree's pre-order, whether or not notes
    // become nodes; the walk ends early when visit says so. The visitor must outlive the scan.
    void setNoteVisitor(const NoteVisitor *visit) { m_onNote = visit; }
    // Ends the scan before the next folder once stop is requested; the tree then holds only part of the
    // folders.
    void setStopToken(std::stop_token stop) { m_stop = std::move(stop); }
    // Lets a second thread scan folders of the top levels ahead of this one (FolderScannerThreads.cpp). The
    // tree is the same as one thread builds: a part whose scan met a folder link, or a folder scanned before
    // it, is scanned again in its turn.
    // With SharedFolderParts::Always every shared folder goes through a part, whichever thread claims it, so
    // that tests see parts copied in and refused whatever the timing.
    enum class SharedFolderParts { WhenAhead, Always };
    void useSecondThread(SharedFolderParts parts = SharedFolderParts::WhenAhead)
    {
        m_secondThread = true;
        m_parts = parts;
    }

private:
    struct Entry {
        std::string_view rawName; // points into the folder's listing, NUL-terminated there
        SortPrefix prefix;
        std::uint32_t nameBegin = 0; // the name in Level::names, its sort key at the same place in Level::keys
        std::uint16_t nameLength = 0;
        NodeKind kind = NodeKind::Folder;
        bool exists = true; // false for a link that leads nowhere
        bool isLink = false;
        bool hasEntries = false; // a folder whose listing held anything besides "." and ".."
        NodeIndex node = NoNode;
    };
    struct SortSlot {
        SortPrefix prefix;
        std::uint32_t entry;
    };
    // The working state of one depth, reused by every folder at that depth.
    struct Level {
        FolderListing listing;
        std::vector<Entry> entries;
        std::vector<char16_t> names; // decoded names side by side, as long as the listing's bytes at least
        std::vector<char16_t> keys;  // their sort keys
        std::size_t namesUsed = 0;
        std::vector<SortSlot> order;
        std::vector<std::uint32_t> attachmentFolders;

        std::u16string_view name(const Entry &e) const { return {names.data() + e.nameBegin, e.nameLength}; }
        std::u16string_view key(const Entry &e) const { return {keys.data() + e.nameBegin, e.nameLength}; }
    };

    Level &level(std::size_t depth);
    enum class Reached { Plainly, ThroughALink, ThroughALinkAsAttachmentFolder };
    static Reached reachedBy(const Level &level, const Entry &entry);
    bool visitFolder(std::size_t depth, NodeIndex parent, Reached reached);
    bool stopRequested();
    bool collect(Level &level);
    bool accept(const Level &level, const FolderListing::Entry &raw, Entry &entry) const;
    void addName(Level &level, Entry &entry);
    void sortEntries(Level &level) const;
    void appendEntries(std::size_t depth, NodeIndex parent);
    bool visitNote(const Level &level, const Entry &entry, NodeIndex folder);
    void markIcons(const Level &level);

    void appendFolder(std::size_t depth, Entry &entry);

    struct Part;
    class SharedFolders;
    bool scansOnTwoThreads(std::size_t depth);
    void appendOnTwoThreads(std::size_t depth, NodeIndex parent);
    void scanAhead(SharedFolders &shared, std::size_t depth, const std::stop_token &stop) const;
    void appendSharedFolder(SharedFolders &shared, std::size_t k, std::size_t depth, Entry &entry);
    std::unique_ptr<Part> scanPart(const SharedFolders &shared, std::size_t k, std::size_t depth) const;
    void appendPart(Part &part, std::size_t depth, Entry &entry);
    bool takePart(Part &part, NodeIndex folder);
    bool hasFilledAttachmentFolder(const Level &level, const Entry &entry) const;

    LibraryTree &m_tree;
    const IncludeNotes m_includeNotes;
    const IconMarks m_marks;
    const std::size_t m_maxDepth;
    const FolderVisited &m_onFolder;
    const NoteVisitor *m_onNote = nullptr;
    std::stop_token m_stop;
    bool m_stopped = false;
    bool m_secondThread = false;
    SharedFolderParts m_parts = SharedFolderParts::WhenAhead;
    bool m_metFolderLink = false;
    bool m_partOnly = false;       // scanning a part: a folder link makes it useless
    bool m_belowALink = false;     // the top-level folder being scanned is a link
    std::size_t m_sharedDepth = 0; // the level whose folders two threads share
    std::deque<Level> m_levels;    // a deque keeps each level in place while deeper ones are added
    struct FolderIdentity {
        dev_t device = 0;
        ino_t inode = 0;
        friend bool operator==(const FolderIdentity &, const FolderIdentity &) = default;
    };
    struct IdentityHash {
        std::size_t operator()(const FolderIdentity &f) const
        {
            return std::hash<ino_t>()(f.inode) ^ (std::hash<dev_t>()(f.device) * 0x9E3779B97F4A7C15ull);
        }
    };
    // Every folder scanned so far, and whether it holds anything: each is scanned once, however many links
    // lead to it, so neither a cycle nor a web of links can multiply the work.
    std::unordered_map<FolderIdentity, bool, IdentityHash> m_scanned;
    NameDecoder m_decoder;
    PlainFolderWalk m_plainWalk;
};

} // namespace library
