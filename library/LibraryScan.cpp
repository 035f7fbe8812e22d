#include "library/LibraryScan.h"

#include "library/FolderScanner.h"

#include "base/FileNames.h"

namespace library {

void ScanFolder(LibraryTree &tree, const QString &folder, NodeIndex parent, IncludeNotes includeNotes,
                const FolderVisited &onFolder)
{
    FolderScanner scanner(tree, includeNotes, IconMarks::Leave, onFolder);
    scanner.scan(base::encodeFileName(folder), parent);
}

LibraryTree buildLibraryTree(const QString &dataRoot, const FolderVisited &onFolder)
{
    LibraryTree tree;
    rebuildLibraryTree(tree, dataRoot, onFolder);
    return tree;
}

bool rebuildLibraryTree(LibraryTree &tree, const QString &dataRoot, const FolderVisited &onFolder, ScanThreads threads,
                        const std::stop_token &stop)
{
    tree.clear();
    FolderScanner scanner(tree, IncludeNotes::Yes, IconMarks::Set, onFolder);
    scanner.setStopToken(stop);
    if (threads == ScanThreads::Two)
        scanner.useSecondThread();
    else if (threads == ScanThreads::TwoAllInParts)
        scanner.useSecondThread(FolderScanner::SharedFolderParts::Always);
    scanner.scan(base::encodeFileName(dataRoot), NoNode);
    // A part the other thread stopped may have been copied in after this thread's last look.
    return !stop.stop_requested();
}

std::future<LibraryTree> startLibraryScan(const QString &dataRoot, std::stop_token stop, FolderVisited onFolder,
                                          std::function<void()> onDone)
{
    return std::async(std::launch::async,
                      [dataRoot, stop = std::move(stop), onFolder = std::move(onFolder), onDone = std::move(onDone)] {
                          LibraryTree tree;
                          if (rebuildLibraryTree(tree, dataRoot, onFolder, ScanThreads::Two, stop))
                              onDone();
                          return tree;
                      });
}

LibraryTree buildLibraryTreeTop(const QString &dataRoot)
{
    return buildTreeLevels(dataRoot, 2);
}

LibraryTree buildTreeLevels(const QString &folder, int levels)
{
    LibraryTree tree;
    const FolderVisited noCallback; // the scanner keeps a reference
    FolderScanner scanner(tree, IncludeNotes::Yes, IconMarks::Set, noCallback, levels);
    scanner.scan(base::encodeFileName(folder), NoNode);
    return tree;
}

void walkNotes(const QString &dataRoot, LibraryTree &folders, const NoteVisitor &visit)
{
    const FolderVisited noCallback; // the scanner keeps a reference
    FolderScanner scanner(folders, IncludeNotes::No, IconMarks::Leave, noCallback);
    scanner.setNoteVisitor(&visit);
    scanner.scan(base::encodeFileName(dataRoot), NoNode);
}

} // namespace library
