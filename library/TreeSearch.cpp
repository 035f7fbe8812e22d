#include "library/TreeSearch.h"

namespace library {

NodeIndex findFirstNode(const LibraryTree &tree, QStringView text)
{
    if (text.isEmpty())
        return NoNode;
    for (NodeIndex node = 0; node < tree.size(); ++node) {
        if (tree.name(node).contains(text, Qt::CaseSensitive))
            return node;
    }
    return NoNode;
}

NodeIndex findNodeAt(const LibraryTree &tree, QStringView relativePath)
{
    NodeIndex node = NoNode;
    for (const QStringView name : relativePath.tokenize(u'/')) {
        NodeIndex child = node == NoNode ? (tree.topLevelCount() ? tree.topLevel(0) : NoNode) : tree.firstChild(node);
        while (child != NoNode && tree.name(child) != name)
            child = tree.nextSibling(child);
        if (child == NoNode)
            return NoNode;
        node = child;
    }
    return node;
}

} // namespace library
