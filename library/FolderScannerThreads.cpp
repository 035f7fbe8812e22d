// One level of a whole-library scan on two threads. Listing folders is mostly the kernel's work, one folder
// at a time, so a second thread scans the sub-folders of one level ahead, each into a part of its own, while
// this thread appends that level in order: a folder is scanned straight into the tree when no part of it
// exists yet, and a finished part is copied in when its turn comes. At most MaxPartsWaiting parts wait for
// their turn, so a refresh holds little more than the tree. The level is the top level of a library with many
// top-level folders, else the level below it (few top-level folders, each holding many): the parts are then
// small beside the tree.
#include "library/FolderScanner.h"

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <stop_token>
#include <thread>

namespace library {

namespace {

constexpr std::size_t ManyTopLevelFolders = 32;
constexpr std::size_t MaxPartsWaiting = 4;

} // namespace

struct FolderScanner::Part {
    LibraryTree tree;
    std::unordered_map<FolderIdentity, bool, IdentityHash> scanned;
    bool hasEntries = false;
    bool metFolderLink = false;
};

// Which folders of the level are claimed, by either thread, and the parts finished.
class FolderScanner::SharedFolders {
public:
    SharedFolders(int openFolder, std::vector<const Entry *> folders)
        : folder(openFolder)
        , m_folders(std::move(folders))
        , m_states(m_folders.size())
        , m_parts(m_folders.size())
    {}

    const int folder; // the open folder they lie in, shared by both threads (openat is safe to share)

    std::size_t size() const { return m_folders.size(); }
    const Entry &entry(std::size_t k) const { return *m_folders[k]; }
    bool take(std::size_t k)
    {
        int expected = Free;
        return m_states[k].compare_exchange_strong(expected, Taken);
    }
    // Claims the first free folder from k on; size() when there is none.
    std::size_t takeFrom(std::size_t k)
    {
        while (k < size() && !take(k))
            ++k;
        return k;
    }
    bool tooManyWaiting()
    {
        const std::lock_guard lock(m_mutex);
        return m_waiting >= MaxPartsWaiting;
    }
    void finish(std::size_t k, std::unique_ptr<Part> part)
    {
        m_parts[k] = std::move(part);
        {
            const std::lock_guard lock(m_mutex);
            m_states[k].store(Done);
            ++m_waiting;
        }
        m_changed.notify_all();
    }
    bool isDone(std::size_t k) const { return m_states[k].load() == Done; }
    std::unique_ptr<Part> collect(std::size_t k)
    {
        {
            const std::lock_guard lock(m_mutex);
            --m_waiting;
        }
        m_changed.notify_all();
        return std::move(m_parts[k]);
    }
    // Until a part is finished or collected, at most a millisecond.
    void waitForAChange()
    {
        std::unique_lock lock(m_mutex);
        m_changed.wait_for(lock, std::chrono::milliseconds(1));
    }

private:
    enum State : int { Free, Taken, Done };
    const std::vector<const Entry *> m_folders;
    std::vector<std::atomic<int>> m_states;
    std::vector<std::unique_ptr<Part>> m_parts; // written before its state is Done, read after
    std::size_t m_waiting = 0;                  // parts finished and not collected
    std::mutex m_mutex;
    std::condition_variable m_changed;
};

namespace {

bool isPlainFolder(NodeKind kind, bool isLink)
{
    return kind == NodeKind::Folder && !isLink;
}

} // namespace

bool FolderScanner::scansOnTwoThreads(std::size_t depth)
{
    // Below a link the parts would be refused: a link leads to folders of the library, or to folders outside
    // that other links may reach first.
    if (!m_secondThread || m_onNote || depth > 1 || depth + 1 >= m_maxDepth || (depth == 1 && m_belowALink))
        return false;
    if (depth == 0) {
        const Level &here = level(0);
        const auto folders = std::count_if(here.entries.begin(), here.entries.end(),
                                           [](const Entry &e) { return isPlainFolder(e.kind, e.isLink); });
        m_sharedDepth = std::size_t(folders) >= ManyTopLevelFolders ? 0 : 1;
    }
    return depth == m_sharedDepth;
}

void FolderScanner::appendOnTwoThreads(std::size_t depth, NodeIndex parent)
{
    Level &here = level(depth);
    std::vector<const Entry *> folders; // the plain folders, in order; links are followed in their turn only
    for (const SortSlot &slot : here.order) {
        const Entry &entry = here.entries[slot.entry];
        if (isPlainFolder(entry.kind, entry.isLink))
            folders.push_back(&entry);
    }
    SharedFolders shared(here.listing.descriptor(), std::move(folders));
    // Stopped when the level is appended (the jthread's end), or as soon as the tree is full: the parts of
    // the folders this thread no longer appends are never collected.
    std::jthread helper;
    if (shared.size() > 1)
        helper = std::jthread([this, &shared, depth](const std::stop_token &stop) { scanAhead(shared, depth, stop); });
    std::size_t next = 0;
    for (const SortSlot &slot : here.order) {
        if (stopRequested()) // also when this thread lists no folder of its own, taking only parts
            return;
        Entry &entry = here.entries[slot.entry];
        const bool plainFolder = isPlainFolder(entry.kind, entry.isLink);
        const std::size_t k = plainFolder ? next++ : 0;
        if (entry.kind == NodeKind::Note && !visitNote(here, entry, parent))
            continue;
        entry.node = m_tree.append(parent, here.name(entry), entry.kind);
        if (entry.node == NoNode)
            helper.request_stop();
        if (entry.node == NoNode || entry.kind != NodeKind::Folder)
            continue;
        if (plainFolder)
            appendSharedFolder(shared, k, depth, entry);
        else
            appendFolder(depth, entry);
    }
}

// The second thread: every folder not claimed yet, in order, while few parts wait, until stopped.
void FolderScanner::scanAhead(SharedFolders &shared, std::size_t depth, const std::stop_token &stop) const
{
    for (std::size_t k = 0; k < shared.size() && !stop.stop_requested();) {
        if (shared.tooManyWaiting()) {
            shared.waitForAChange();
            continue;
        }
        k = shared.takeFrom(k);
        if (k < shared.size()) {
            shared.finish(k, scanPart(shared, k, depth));
            ++k;
        }
    }
}

// The folder's node was just added. While the other thread scans it, this one scans a later folder into a
// part, or waits letting painting through.
void FolderScanner::appendSharedFolder(SharedFolders &shared, std::size_t k, std::size_t depth, Entry &entry)
{
    for (;;) {
        if (shared.take(k)) {
            if (m_parts == SharedFolderParts::Always)
                appendPart(*scanPart(shared, k, depth), depth, entry);
            else
                appendFolder(depth, entry);
            return;
        }
        if (shared.isDone(k)) {
            appendPart(*shared.collect(k), depth, entry);
            return;
        }
        const std::size_t later = shared.tooManyWaiting() ? shared.size() : shared.takeFrom(k + 1);
        if (later < shared.size()) {
            shared.finish(later, scanPart(shared, later, depth));
        } else {
            if (m_onFolder)
                m_onFolder();
            shared.waitForAChange();
        }
    }
}

void FolderScanner::appendPart(Part &part, std::size_t depth, Entry &entry)
{
    if (takePart(part, entry.node))
        entry.hasEntries = part.hasEntries;
    else
        appendFolder(depth, entry);
}

// Folder k scanned as visitFolder would at depth + 1, into a tree of its own (its content at the top).
std::unique_ptr<FolderScanner::Part> FolderScanner::scanPart(const SharedFolders &shared, std::size_t k,
                                                             std::size_t depth) const
{
    auto part = std::make_unique<Part>();
    const FolderVisited noCallback; // the scanner keeps a reference
    FolderScanner scanner(part->tree, m_includeNotes, m_marks, noCallback, static_cast<int>(m_maxDepth - depth - 1));
    scanner.m_partOnly = true;
    scanner.m_stop = m_stop;
    Level &top = scanner.level(0);
    if (top.listing.open(shared.folder, shared.entry(k).rawName.data()))
        part->hasEntries = scanner.visitFolder(0, NoNode, Reached::Plainly);
    top.listing.close();
    part->scanned = std::move(scanner.m_scanned);
    part->metFolderLink = scanner.m_metFolderLink;
    return part;
}

// Copies the part in below folder, the last node added, when its scan is the one this thread would have
// made: it followed no folder link, and met no folder scanned before it (one mounted twice). Otherwise
// nothing is added.
bool FolderScanner::takePart(Part &part, NodeIndex folder)
{
    if (part.metFolderLink)
        return false;
    for (const auto &[identity, holdsEntries] : part.scanned) {
        if (m_scanned.contains(identity))
            return false;
    }
    m_scanned.merge(part.scanned);
    const NodeIndex first = folder + 1;
    for (NodeIndex node = 0; node < part.tree.size(); ++node) {
        const NodeIndex up = part.tree.parent(node);
        const NodeIndex added =
            m_tree.append(up == NoNode ? folder : first + up, part.tree.name(node), part.tree.kind(node));
        if (added == NoNode)
            break;
        m_tree.setIcon(added, part.tree.icon(node));
    }
    return true;
}

} // namespace library
