#pragma once

#include "library/ChunkedArray.h"

#include <QString>
#include <QStringView>

#include <cstdint>
#include <limits>
#include <vector>

// The library tree: every folder and note of the library as one flat vector in pre-order, so that a node's
// index is its absolute index (a node, then its whole subtree, then its next sibling; collapsed or not).
namespace library {

using NodeIndex = std::int32_t;
inline constexpr NodeIndex NoNode = -1;

enum class NodeKind : std::uint8_t { Folder, Note };

// The picture shown for a node.
enum class NodeIcon : std::uint8_t {
    Folder = 0,     // a folder, and every node no other rule marks
    Note = 1,       // an existing file
    Attachment = 2, // the node's attachment folder exists and is not empty
};

class LibraryTree {
public:
    // The most nodes a tree can number.
    static constexpr NodeIndex MaxNodes = std::numeric_limits<NodeIndex>::max();

    // A tree that takes at most maxNodes nodes (a smaller limit lets tests reach it); append refuses more.
    explicit LibraryTree(NodeIndex maxNodes = MaxNodes)
        : m_maxNodes(maxNodes)
    {}

    NodeIndex size() const { return static_cast<NodeIndex>(m_nodes.size()); }
    bool isEmpty() const { return m_nodes.empty(); }

    QStringView name(NodeIndex node) const;
    NodeKind kind(NodeIndex node) const { return m_nodes[node].kind; }
    NodeIcon icon(NodeIndex node) const { return m_nodes[node].icon; }
    void setIcon(NodeIndex node, NodeIcon icon) { m_nodes[node].icon = icon; }

    NodeIndex parent(NodeIndex node) const { return m_nodes[node].parent; }
    // NoNode after the last child of its parent.
    NodeIndex nextSibling(NodeIndex node) const;
    // In pre-order a node's first child directly follows it; NoNode for a node without children.
    NodeIndex firstChild(NodeIndex node) const;
    // Children are reachable by position in constant time, for the item model; NoNode for a row out of range.
    std::int32_t childCount(NodeIndex node) const { return m_nodes[node].childCount; }
    NodeIndex child(NodeIndex node, std::int32_t row) const;
    std::int32_t row(NodeIndex node) const { return m_nodes[node].row; }
    // The top level is addressed with parent NoNode.
    std::int32_t topLevelCount() const { return static_cast<std::int32_t>(m_topLevel.size()); }
    NodeIndex topLevel(std::int32_t row) const { return m_topLevel[row]; }

    // The node's names from the top level down, joined with "/": "Work/2020/plan.txt". Empty for a number that
    // is not a node (one kept from before the tree was refilled).
    QString relativePath(NodeIndex node) const;

    // Building, in pre-order: a node is added after its parent and after the whole subtree of its previous
    // sibling. Returns the new node's index, or NoNode (nothing added) when parent is not a node that can still
    // take children in pre-order, the name is longer than MaxNameLength, or the tree holds its most nodes.
    NodeIndex append(NodeIndex parent, QStringView name, NodeKind kind);
    // Empties the tree; its limit stays.
    void clear();
    void reserve(std::size_t nodes, std::size_t nameChars);

    // Editing a built tree in place, when one folder's listing changed on disk (LibraryTreeEdits.cpp). The
    // tree stays in pre-order: every node at or after the place of an edit moves by the number of nodes added
    // or removed, and any index kept elsewhere must move the same way.
    //
    // Inserts part's nodes as children of parent (NoNode: the top level) at row, part's top level in its
    // order, and below them their subtrees. Returns the index the first of them now has (the others follow in
    // part's pre-order), or NoNode when part is empty.
    NodeIndex insertChildren(NodeIndex parent, std::int32_t row, const LibraryTree &part);
    // Removes count children of parent from row on, with everything below them. Returns how many nodes went.
    NodeIndex removeChildren(NodeIndex parent, std::int32_t row, std::int32_t count);
    // The index after the node's whole subtree: its next sibling, or its nearest ancestor's, or size().
    NodeIndex subtreeEnd(NodeIndex node) const;

    // Bytes held beyond the names themselves, for the memory figure of the benchmarks.
    std::size_t overheadBytes() const;

    // Far beyond any file system's name limit (255 bytes on Linux).
    static constexpr std::size_t MaxNameLength = 0xFFFF;

private:
    // A node's children sit side by side in m_children once the node's subtree is complete. Until then (the
    // node is an ancestor of the last node added) they sit at the end of m_pending, in a group that is moved
    // to m_children as soon as a node is added outside the subtree: every group is moved once, so building
    // stays linear and child() is constant time at any moment.
    struct Node {
        std::uint32_t nameOffset = 0; // into m_names
        NodeIndex parent = NoNode;
        std::int32_t row = 0;
        std::int32_t childCount = 0;
        std::int32_t children = 0; // >= 0: index into m_children; < 0: ~index into m_pending
        std::uint16_t nameLength = 0;
        NodeKind kind = NodeKind::Folder;
        NodeIcon icon = NodeIcon::Folder;
    };
    static_assert(sizeof(Node) == 24);

    bool canTakeChild(NodeIndex parent) const;
    void closeGroupsAbove(NodeIndex parent);
    void closeGroup(NodeIndex node);
    void closeAllGroups();
    NodeIndex childOrEnd(NodeIndex parent, std::int32_t row) const;
    void openGap(NodeIndex at, NodeIndex count);
    void closeGap(NodeIndex at, NodeIndex count);
    void shiftIndexes(NodeIndex from, NodeIndex by);
    void placeChildren(NodeIndex parent, std::int32_t row, const std::vector<NodeIndex> &added);
    void dropChildren(NodeIndex parent, std::int32_t row, std::int32_t count);
    void compactIfWasteful();

    NodeIndex m_maxNodes;
    ChunkedArray<Node, 12> m_nodes;     // 96 KiB chunks
    ChunkedArray<char16_t, 16> m_names; // 128 KiB chunks, each name in one piece
    std::vector<NodeIndex> m_children;
    std::vector<NodeIndex> m_pending;
    std::vector<NodeIndex> m_openGroups; // nodes whose children are still in m_pending, outermost first
    std::vector<NodeIndex> m_topLevel;
    // Left behind by edits: names of removed nodes, and child groups that were replaced or removed. Reclaimed
    // when they outgrow what is in use.
    std::size_t m_wastedNameChars = 0;
    std::size_t m_wastedChildren = 0;
};

} // namespace library
