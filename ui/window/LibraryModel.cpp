#include "ui/window/LibraryModel.h"

#include "ui/look/Pictures.h"

#include "base/FileNames.h"

namespace ui {

using library::NodeIndex;
using library::NoNode;

void LibraryModel::setTree(library::LibraryTree tree)
{
    beginResetModel();
    m_tree = std::move(tree);
    endResetModel();
}

QModelIndex LibraryModel::indexOf(NodeIndex node) const
{
    if (node == NoNode || node >= m_tree.size())
        return {};
    return createIndex(m_tree.row(node), 0, quintptr(node));
}

NodeIndex LibraryModel::nodeAt(const QModelIndex &index) const
{
    return index.isValid() ? NodeIndex(index.internalId()) : NoNode;
}

QModelIndex LibraryModel::index(int row, int column, const QModelIndex &parent) const
{
    if (column != 0 || row < 0 || row >= rowCount(parent))
        return {};
    const NodeIndex parentNode = nodeAt(parent);
    const NodeIndex node = parentNode == NoNode ? m_tree.topLevel(row) : m_tree.child(parentNode, row);
    return createIndex(row, 0, quintptr(node));
}

QModelIndex LibraryModel::parent(const QModelIndex &child) const
{
    const NodeIndex node = nodeAt(child);
    return node == NoNode ? QModelIndex() : indexOf(m_tree.parent(node));
}

int LibraryModel::rowCount(const QModelIndex &parent) const
{
    if (parent.column() > 0)
        return 0;
    const NodeIndex node = nodeAt(parent);
    return node == NoNode ? m_tree.topLevelCount() : m_tree.childCount(node);
}

int LibraryModel::columnCount(const QModelIndex &) const
{
    return 1;
}

bool LibraryModel::hasChildren(const QModelIndex &parent) const
{
    return rowCount(parent) > 0;
}

QVariant LibraryModel::data(const QModelIndex &index, int role) const
{
    const NodeIndex node = nodeAt(index);
    if (node == NoNode)
        return {};
    switch (role) {
    case Qt::DisplayRole:
        // The node keeps the file system's bytes; a byte that is not UTF-8 shows as U+FFFD.
        return base::shownFileName(m_tree.name(node));
    case Qt::DecorationRole:
        return nodePicture(m_tree.icon(node), m_tree.kind(node));
    case Qt::AccessibleDescriptionRole:
        // A screen reader cannot see the picture: it says what kind of node the row is.
        return m_tree.kind(node) == library::NodeKind::Folder ? QStringLiteral("目录") : QStringLiteral("笔记");
    default:
        return {};
    }
}

QVariant LibraryModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (section == 0 && orientation == Qt::Horizontal && role == Qt::DisplayRole)
        return QStringLiteral("名称");
    return {};
}

} // namespace ui
