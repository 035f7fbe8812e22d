/*
 * Turns a library tree into lines of text in node index order; the icon form appends to those same
 * lines, so row n is node n in both.
 */
#include "TreeRows.h"

using library::LibraryTree;
using library::NodeIndex;

QStringList describe(const LibraryTree &tree)
{
    QStringList rows;
    for (NodeIndex node = 0; node < tree.size(); ++node)
        rows << tree.relativePath(node) + QLatin1String(tree.kind(node) == library::NodeKind::Folder ? "/" : "");
    return rows;
}

QStringList describeIcons(const LibraryTree &tree)
{
    QStringList rows = describe(tree);
    for (NodeIndex node = 0; node < tree.size(); ++node)
        rows[node] += u' ' + QString::number(static_cast<int>(tree.icon(node)));
    return rows;
}
