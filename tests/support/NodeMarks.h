#pragma once

#include "library/LibraryTree.h"

#include <QString>
#include <QStringList>

// The attachment marker's rule applied path by path, with a query per node: what the rebuild must agree
// with, finding the same icons from the folder listings alone. Each node's full path and its icon: folder,
// note, or the attachment marker for a node whose attachment folder ("<name without extension>_Attachments"
// beside it) exists and is not empty.
namespace testsupport {

// Entry i is the full path of node i: base, "/" unless base ends with one, and the node's relative path.
using PathList = QStringList;
PathList CollectNodePaths(const library::LibraryTree &tree, const QString &base);

// Sets every node's icon from entry i of paths: 0 for an existing folder, 1 for an existing file, then 2
// when the attachment folder exists and is not empty; a path that cannot be queried keeps 0.
void MarkNodeIcons(library::LibraryTree &tree, const PathList &paths);

// The path's folder part, its last name cut at the last ".", then "_Attachments".
QString AttachmentFolderOf(const QString &path);
// True when AttachmentFolderOf(path) is a folder (or a link to one).
bool HasAttachmentFolder(const QString &path);
// True when folder holds no entry at all (hidden ones count), or cannot be listed.
bool IsFolderEmpty(const QString &folder);

} // namespace testsupport
