#pragma once

#include "library/LibraryTree.h"

#include <QString>

#include <functional>
#include <future>
#include <stop_token>
#include <string_view>

namespace library {

enum class IncludeNotes { No, Yes };

// Deeper folders are shown without children. The scan holds one open descriptor per level (1,024 is a
// common limit for the whole process), and no real library comes near this depth.
inline constexpr int MaxFolderDepth = 256;

// Called once for every folder whose listing opened, before its entries are examined; the window uses it
// to let painting through during a long scan.
using FolderVisited = std::function<void()>;

// A note as the walk reaches it. Valid only during the call.
struct NoteFound {
    NodeIndex folder;         // the folder node it lies in; NoNode at the top level
    std::u16string_view name; // decoded, as the tree shows it
    int folderDescriptor;     // the open folder, for openat
    std::string_view rawName; // the file system's bytes, NUL-terminated
};
enum class Walk { Continue, Stop };
using NoteVisitor = std::function<Walk(const NoteFound &)>;

// Appends the accepted entries of folder, and recursively of its sub-folders, under parent (NoNode: the top
// level). Skips names beginning with ".", folders whose names end in "_files" or "_bak" with all they hold,
// and files not ending in ".txt" (case-sensitive suffix tests). Siblings are ordered by their upper-cased
// UTF-16 names, names that differ only in case by their own code units. Folder links are followed, but every
// folder is scanned once: a link that reaches a folder already scanned (an ancestor or any other, found by
// device and inode) is a folder without children, as is a folder MaxFolderDepth levels below folder; a link that leads nowhere is a file (so a note when named like one). Names are kept losslessly (see
// NameDecoding.h). No path is built, so no path-length limit applies. A folder that cannot be listed adds nothing; nothing is reported.
void ScanFolder(LibraryTree &tree, const QString &folder, NodeIndex parent, IncludeNotes includeNotes,
                const FolderVisited &onFolder = {});

// The whole rebuild: the scan of dataRoot into a new tree, then every node's icon (see Attachments.h), with no
// query per node beyond the folder listings. A missing or unreadable library gives an empty tree.
LibraryTree buildLibraryTree(const QString &dataRoot, const FolderVisited &onFolder = {});
// The same scan into tree, which is emptied first: the new nodes and names go into the storage the old ones
// held, so a refresh of a big library does not hold two trees at once. With ScanThreads::Two a second thread
// scans top-level folders ahead (onFolder is then called for the folders this thread lists, and while it
// waits); the tree is the same either way. ScanThreads::TwoAllInParts, for tests: the same, but every folder
// the threads share is first scanned on its own and then copied in (or scanned again), whatever the timing.
// A stop requested through stop ends the scan before its next folder (on both threads), leaving only part of
// the library in tree. Returns whether the scan ran to its end: false once a stop was requested.
enum class ScanThreads { One, Two, TwoAllInParts };
bool rebuildLibraryTree(LibraryTree &tree, const QString &dataRoot, const FolderVisited &onFolder = {},
                        ScanThreads threads = ScanThreads::Two, const std::stop_token &stop = {});

// rebuildLibraryTree(dataRoot) into a new tree on a thread of its own, started at once. onFolder is called
// on that thread for each folder, onDone there once the tree is complete. A stop requested through stop ends
// the scan soon: onDone is then not called, and the tree the future holds is incomplete. The future's
// destructor waits for the scan, so a caller that drops it never outlives it.
std::future<LibraryTree> startLibraryScan(const QString &dataRoot, std::stop_token stop, FolderVisited onFolder,
                                          std::function<void()> onDone);

// The first two levels of buildLibraryTree's tree: the top level and what each top-level folder holds, with
// the same icons and the same expand marks on the top level; the folders of the second level come without
// children. It lists only the library and its top-level folders (and their sub-folders, to know whether
// they are empty), so it is cheap for any library: enough to show the closed tree at once. The one
// difference from the whole tree: a link on these two levels to a folder outside the library that a deeper
// link before it also reaches keeps its content here; the whole scan shows that folder under the first link
// only.
LibraryTree buildLibraryTreeTop(const QString &dataRoot);
// The first levels of folder's tree as buildLibraryTree scans it; the folders of the last level come without
// children, but with their icons and expand marks.
LibraryTree buildTreeLevels(const QString &folder, int levels);

// Walks dataRoot as buildLibraryTree scans it (the same skip rules, the same order, a fresh listing) and hands
// each note to visit in the tree's pre-order, until visit says Stop. Only folders become nodes of folders, so
// the memory held grows with the number of folders, not of notes; a note's relative path is the one of its
// folder node, "/" and its name. A missing or unreadable library visits nothing.
void walkNotes(const QString &dataRoot, LibraryTree &folders, const NoteVisitor &visit);

} // namespace library
