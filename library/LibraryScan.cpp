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

void rebuildLibraryTree(LibraryTree &tree, const QString &dataRoot, const FolderVisited &onFolder, ScanThreads threads)
{
    tree.clear();
    FolderScanner scanner(tree, IncludeNotes::Yes, IconMarks::Set, onFolder);
    if (threads == ScanThreads::Two)
        scanner.useSecondThread();
    else if (threads == ScanThreads::TwoAllInParts)
        scanner.useSecondThread(FolderScanner::SharedFolderParts::Always);
    scanner.scan(base::encodeFileName(dataRoot), NoNode);
}

std::future<LibraryTree> startLibraryScan(const QString &dataRoot, std::function<void()> onDone)
{
    return std::async(std::launch::async, [dataRoot, onDone = std::move(onDone)] {
        LibraryTree tree = buildLibraryTree(dataRoot);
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
