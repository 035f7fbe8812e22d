#include "library/LibraryTree.h"

#include <algorithm>

// Edits of a built tree. A node's children are one group in m_children, so a group that changes size is
// written anew at the end and the old one is left as waste; the nodes after the edit move in one pass, which
// also moves every index that points at them. One pass over the nodes is the price of the flat pre-order
// vector, and it is a short one: no allocation, a few bytes per node.
namespace library {

namespace {

// Waste is reclaimed once it is as large as what is in use and beyond this floor.
constexpr std::size_t WasteFloor = 4096;

} // namespace

NodeIndex LibraryTree::subtreeEnd(NodeIndex node) const
{
    for (NodeIndex up = node; up != NoNode; up = parent(up)) {
        if (const NodeIndex next = nextSibling(up); next != NoNode)
            return next;
    }
    return size();
}

void LibraryTree::closeAllGroups()
{
    while (!m_openGroups.empty()) {
        closeGroup(m_openGroups.back());
        m_openGroups.pop_back();
    }
}

// The node at row among parent's children, or where a child at that row would go when row is past the last.
NodeIndex LibraryTree::childOrEnd(NodeIndex parent, std::int32_t row) const
{
    const std::int32_t count = parent == NoNode ? topLevelCount() : childCount(parent);
    if (row < count)
        return parent == NoNode ? topLevel(row) : child(parent, row);
    return parent == NoNode ? size() : subtreeEnd(parent);
}

NodeIndex LibraryTree::insertChildren(NodeIndex parent, std::int32_t row, const LibraryTree &part)
{
    const NodeIndex added = part.size();
    if (added == 0 || (parent != NoNode && (parent < 0 || parent >= size())))
        return NoNode;
    closeAllGroups();
    row = std::clamp(row, 0, parent == NoNode ? topLevelCount() : childCount(parent));
    const NodeIndex at = childOrEnd(parent, row);
    openGap(at, added);
    for (NodeIndex from = 0; from < added; ++from) {
        const QStringView partName = part.name(from);
        Node n;
        n.nameOffset = static_cast<std::uint32_t>(m_names.appendRun(partName.utf16(), std::size_t(partName.size())));
        n.nameLength = static_cast<std::uint16_t>(partName.size());
        const NodeIndex up = part.parent(from);
        n.parent = up == NoNode ? parent : at + up;
        n.row = up == NoNode ? row + part.row(from) : part.row(from);
        n.kind = part.kind(from);
        n.icon = part.icon(from);
        n.childCount = part.childCount(from);
        n.children = static_cast<std::int32_t>(m_children.size());
        for (std::int32_t r = 0; r < n.childCount; ++r)
            m_children.push_back(at + part.child(from, r));
        m_nodes[std::size_t(at) + std::size_t(from)] = n;
    }
    std::vector<NodeIndex> top(std::size_t(part.topLevelCount()));
    for (std::int32_t r = 0; r < part.topLevelCount(); ++r)
        top[std::size_t(r)] = at + part.topLevel(r);
    placeChildren(parent, row, top);
    compactIfWasteful();
    return at;
}

NodeIndex LibraryTree::removeChildren(NodeIndex parent, std::int32_t row, std::int32_t count)
{
    if (parent != NoNode && (parent < 0 || parent >= size()))
        return 0;
    const std::int32_t siblings = parent == NoNode ? topLevelCount() : childCount(parent);
    row = std::clamp(row, 0, siblings);
    count = std::clamp(count, 0, siblings - row);
    if (count == 0)
        return 0;
    closeAllGroups();
    const NodeIndex from = childOrEnd(parent, row);
    const NodeIndex to = childOrEnd(parent, row + count);
    for (NodeIndex node = from; node < to; ++node) {
        m_wastedNameChars += m_nodes[node].nameLength;
        m_wastedChildren += std::size_t(m_nodes[node].childCount);
    }
    dropChildren(parent, row, count);
    closeGap(from, to - from);
    compactIfWasteful();
    return to - from;
}

// Makes room for count nodes at index at: the nodes from there on, and every index that names them, move up.
void LibraryTree::openGap(NodeIndex at, NodeIndex count)
{
    const NodeIndex oldSize = size();
    for (NodeIndex i = 0; i < count; ++i)
        m_nodes.push_back(Node{});
    for (NodeIndex node = oldSize - 1; node >= at; --node) {
        Node n = m_nodes[node];
        if (n.parent >= at)
            n.parent += count;
        m_nodes[std::size_t(node) + std::size_t(count)] = n;
    }
    shiftIndexes(at, count);
}

// Removes the count nodes from index at on; the nodes after them, and every index that names them, move down.
void LibraryTree::closeGap(NodeIndex at, NodeIndex count)
{
    const NodeIndex oldSize = size();
    for (NodeIndex node = at + count; node < oldSize; ++node) {
        Node n = m_nodes[node];
        if (n.parent >= at + count)
            n.parent -= count;
        m_nodes[std::size_t(node - count)] = n;
    }
    m_nodes.truncate(std::size_t(oldSize - count));
    shiftIndexes(at + count, -count);
}

void LibraryTree::shiftIndexes(NodeIndex from, NodeIndex by)
{
    for (NodeIndex &index : m_children) {
        if (index >= from)
            index += by;
    }
    for (NodeIndex &index : m_topLevel) {
        if (index >= from)
            index += by;
    }
}

// Puts added among parent's children at row; the children after them move down by as many rows.
void LibraryTree::placeChildren(NodeIndex parent, std::int32_t row, const std::vector<NodeIndex> &added)
{
    const auto count = static_cast<std::int32_t>(added.size());
    if (parent == NoNode) {
        m_topLevel.insert(m_topLevel.begin() + row, added.begin(), added.end());
        for (std::size_t r = std::size_t(row) + added.size(); r < m_topLevel.size(); ++r)
            m_nodes[m_topLevel[r]].row += count;
        return;
    }
    Node &up = m_nodes[parent];
    const std::size_t oldGroup = std::size_t(up.children);
    const auto oldCount = std::size_t(up.childCount);
    const std::size_t newGroup = m_children.size();
    // By position: the old group lies in the same vector, which may grow.
    m_children.reserve(newGroup + oldCount + added.size());
    for (std::size_t r = 0; r < std::size_t(row); ++r)
        m_children.push_back(m_children[oldGroup + r]);
    m_children.insert(m_children.end(), added.begin(), added.end());
    for (std::size_t r = std::size_t(row); r < oldCount; ++r)
        m_children.push_back(m_children[oldGroup + r]);
    m_wastedChildren += oldCount;
    up.children = static_cast<std::int32_t>(newGroup);
    up.childCount += count;
    for (std::int32_t r = row + count; r < up.childCount; ++r)
        m_nodes[m_children[newGroup + std::size_t(r)]].row += count;
}

// Takes count rows from row on out of parent's children; the children after them move up as many rows.
void LibraryTree::dropChildren(NodeIndex parent, std::int32_t row, std::int32_t count)
{
    if (parent == NoNode) {
        m_topLevel.erase(m_topLevel.begin() + row, m_topLevel.begin() + row + count);
        for (std::size_t r = std::size_t(row); r < m_topLevel.size(); ++r)
            m_nodes[m_topLevel[r]].row -= count;
        return;
    }
    Node &up = m_nodes[parent];
    const auto group = m_children.begin() + up.children;
    std::copy(group + row + count, group + up.childCount, group + row);
    up.childCount -= count;
    m_wastedChildren += std::size_t(count);
    for (std::int32_t r = row; r < up.childCount; ++r)
        m_nodes[group[r]].row -= count;
}

void LibraryTree::compactIfWasteful()
{
    if (m_wastedChildren > WasteFloor && m_wastedChildren >= m_children.size() / 2) {
        std::vector<NodeIndex> children;
        children.reserve(m_children.size() - m_wastedChildren);
        for (NodeIndex node = 0; node < size(); ++node) {
            Node &n = m_nodes[node];
            const auto group = m_children.begin() + n.children;
            const auto begin = static_cast<std::int32_t>(children.size());
            if (n.childCount > 0)
                children.insert(children.end(), group, group + n.childCount);
            n.children = begin;
        }
        m_children = std::move(children);
        m_wastedChildren = 0;
    }
    if (m_wastedNameChars > WasteFloor && m_wastedNameChars >= m_names.size() / 2) {
        decltype(m_names) names;
        for (NodeIndex node = 0; node < size(); ++node) {
            Node &n = m_nodes[node];
            if (n.nameLength > 0)
                n.nameOffset = static_cast<std::uint32_t>(names.appendRun(&m_names[n.nameOffset], n.nameLength));
        }
        m_names = std::move(names);
        m_wastedNameChars = 0;
    }
}

} // namespace library
