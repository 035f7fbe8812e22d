#include "library/LibraryTree.h"

#include <limits>

namespace library {

QStringView LibraryTree::name(NodeIndex node) const
{
    const Node &n = m_nodes[node];
    return n.nameLength == 0 ? QStringView() : QStringView(&m_names[n.nameOffset], n.nameLength);
}

NodeIndex LibraryTree::nextSibling(NodeIndex node) const
{
    const NodeIndex up = parent(node);
    const std::int32_t next = row(node) + 1;
    return up == NoNode ? (next < topLevelCount() ? topLevel(next) : NoNode) : child(up, next);
}

NodeIndex LibraryTree::firstChild(NodeIndex node) const
{
    return m_nodes[node].childCount > 0 ? node + 1 : NoNode;
}

NodeIndex LibraryTree::child(NodeIndex node, std::int32_t row) const
{
    const Node &n = m_nodes[node];
    if (row < 0 || row >= n.childCount)
        return NoNode;
    return n.children >= 0 ? m_children[n.children + row] : m_pending[~n.children + row];
}

QString LibraryTree::relativePath(NodeIndex node) const
{
    if (node < 0 || node >= size())
        return {};
    qsizetype length = -1;
    for (NodeIndex up = node; up != NoNode; up = parent(up))
        length += m_nodes[up].nameLength + 1;
    QString path(length, Qt::Uninitialized);
    QChar *end = path.data() + length;
    for (NodeIndex up = node; up != NoNode; up = parent(up)) {
        const QStringView part = name(up);
        end -= part.size();
        std::copy(part.begin(), part.end(), end);
        if (end != path.data())
            *--end = u'/';
    }
    return path;
}

bool LibraryTree::canTakeChild(NodeIndex parent) const
{
    if (parent == NoNode)
        return true;
    if (parent < 0 || parent >= size())
        return false;
    // A first child must directly follow its parent; further children only while the parent's group is open,
    // that is while the parent is an ancestor of the last node added.
    const Node &n = m_nodes[parent];
    return n.childCount == 0 ? parent == size() - 1 : n.children < 0;
}

NodeIndex LibraryTree::append(NodeIndex parent, QStringView name, NodeKind kind)
{
    if (static_cast<std::size_t>(name.size()) > MaxNameLength || !canTakeChild(parent) || size() >= m_maxNodes
        || m_names.size() + decltype(m_names)::ChunkSize > std::numeric_limits<std::uint32_t>::max())
        return NoNode;

    closeGroupsAbove(parent);
    const NodeIndex node = size();
    Node n;
    n.nameOffset = static_cast<std::uint32_t>(m_names.appendRun(name.utf16(), std::size_t(name.size())));
    n.nameLength = static_cast<std::uint16_t>(name.size());
    n.parent = parent;
    n.kind = kind;
    if (parent == NoNode) {
        n.row = topLevelCount();
        m_topLevel.push_back(node);
    } else {
        Node &up = m_nodes[parent];
        if (up.childCount == 0) {
            up.children = ~static_cast<std::int32_t>(m_pending.size());
            m_openGroups.push_back(parent);
        }
        n.row = up.childCount++;
        m_pending.push_back(node);
    }
    m_nodes.push_back(n);
    return node;
}

void LibraryTree::closeGroupsAbove(NodeIndex parent)
{
    // A first child follows its parent directly: every open group is then an ancestor and stays open.
    if (parent != NoNode && m_nodes[parent].childCount == 0)
        return;
    while (!m_openGroups.empty() && m_openGroups.back() != parent) {
        closeGroup(m_openGroups.back());
        m_openGroups.pop_back();
    }
}

void LibraryTree::closeGroup(NodeIndex node)
{
    // The innermost open group always sits at the end of m_pending.
    Node &n = m_nodes[node];
    const auto begin = m_pending.begin() + ~n.children;
    n.children = static_cast<std::int32_t>(m_children.size());
    m_children.insert(m_children.end(), begin, m_pending.end());
    m_pending.erase(begin, m_pending.end());
}

void LibraryTree::clear()
{
    m_nodes.clear();
    m_children.clear();
    m_pending.clear();
    m_openGroups.clear();
    m_topLevel.clear();
    m_names.clear();
    m_wastedNameChars = 0;
    m_wastedChildren = 0;
}

void LibraryTree::reserve(std::size_t nodes, std::size_t nameChars)
{
    m_nodes.reserve(nodes);
    m_children.reserve(nodes);
    m_names.reserve(nameChars);
}

std::size_t LibraryTree::overheadBytes() const
{
    const std::size_t indexes =
        m_children.capacity() + m_pending.capacity() + m_openGroups.capacity() + m_topLevel.capacity();
    std::size_t nameChars = 0;
    for (NodeIndex node = 0; node < size(); ++node)
        nameChars += m_nodes[node].nameLength;
    return sizeof(*this) + m_nodes.capacity() * sizeof(Node) + m_nodes.tableBytes() + indexes * sizeof(NodeIndex)
           + (m_names.capacity() - nameChars) * sizeof(char16_t) + m_names.tableBytes();
}

} // namespace library
