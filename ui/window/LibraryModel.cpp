#include "ui/window/LibraryModel.h"

#include "ui/look/Pictures.h"

#include "base/FileNames.h"

#include <QScopeGuard>

namespace ui {

using library::NodeIndex;
using library::NoNode;

namespace {

// An index's internal id: the node in the low half, the number of edits made before it in the high half.
constexpr int EditShift = 32;
constexpr quintptr NodeMask = 0xFFFFFFFFu;

} // namespace

void LibraryModel::setTree(library::LibraryTree tree)
{
    beginResetModel();
    m_tree = std::move(tree);
    endResetModel();
}

// One reset around the whole scan. Views may paint while onFolder runs, with the indexes they kept from the old
// tree: until the reset ends every index stands for no node and the model has no rows.
void LibraryModel::relist(const QString &dataRoot, const library::FolderVisited &onFolder)
{
    beginResetModel();
    m_relisting = true;
    const auto shown = qScopeGuard([this] {
        m_relisting = false;
        endResetModel();
    });
    library::rebuildLibraryTree(m_tree, dataRoot, onFolder);
}

QModelIndex LibraryModel::makeIndex(int row, NodeIndex node) const
{
    static_assert(sizeof(quintptr) >= 8, "the internal id holds a node and an edit number");
    return createIndex(row, 0, (quintptr(m_edits) << EditShift) | quintptr(quint32(node)));
}

QModelIndex LibraryModel::indexOf(NodeIndex node) const
{
    if (node == NoNode || node >= m_tree.size() || m_relisting)
        return {};
    return makeIndex(m_tree.row(node), node);
}

NodeIndex LibraryModel::nodeAt(const QModelIndex &index) const
{
    return index.isValid() && !m_relisting ? NodeIndex(quint32(index.internalId() & NodeMask)) : NoNode;
}

void LibraryModel::followFolder(NodeIndex folder, const QString &path)
{
    if (m_relisting)
        return; // the listing under way reads every folder afresh
    library::followFolder(m_tree, folder, path, *this);
}

// Each edit gets its number before Qt is told, so the parent index Qt passes on, and every index made while
// Qt collects the kept indexes it moves itself, already carry it.
void LibraryModel::startEdit(NodeIndex parent, std::int32_t row)
{
    ++m_edits;
    m_editParent = parent;
    m_editRow = row;
}

void LibraryModel::aboutToRemove(NodeIndex parent, std::int32_t row, std::int32_t count)
{
    startEdit(parent, row);
    beginRemoveRows(indexOf(parent), row, row + count - 1);
}

void LibraryModel::removed(NodeIndex, NodeIndex first, NodeIndex count)
{
    moveKeptIndexes([first, count](NodeIndex node) {
        return node < first ? node : node >= first + count ? node - count : NoNode;
    });
    endRemoveRows();
    emit nodesRemoved(first, count);
}

void LibraryModel::aboutToInsert(NodeIndex parent, std::int32_t row, std::int32_t count)
{
    startEdit(parent, row);
    beginInsertRows(indexOf(parent), row, row + count - 1);
}

void LibraryModel::inserted(NodeIndex, NodeIndex first, NodeIndex count)
{
    moveKeptIndexes([first, count](NodeIndex node) { return node < first ? node : node + count; });
    endInsertRows();
    emit nodesInserted(first, count);
}

void LibraryModel::iconChanged(NodeIndex node)
{
    const QModelIndex index = indexOf(node);
    emit dataChanged(index, index, {Qt::DecorationRole});
}

// Called between an edit of the tree and Qt's end of it. Every index views keep still names its node by the
// number it had before (newNode gives the number it has now, or NoNode for a removed one) and carries an
// older edit number. Qt itself moves the kept indexes of the edited parent's later rows and drops those of
// removed subtrees; all the others are made anew here, so that they compare equal to indexes made now.
void LibraryModel::moveKeptIndexes(const std::function<NodeIndex(NodeIndex)> &newNode)
{
    const QModelIndexList kept = persistentIndexList();
    QModelIndexList from;
    QModelIndexList to;
    for (const QModelIndex &index : kept) {
        const NodeIndex node = newNode(nodeAt(index));
        if (node == NoNode || node >= m_tree.size()
            || (m_tree.parent(node) == m_editParent && index.row() >= m_editRow))
            continue;
        from << index;
        to << makeIndex(m_tree.row(node), node);
    }
    changePersistentIndexList(from, to);
}

QModelIndex LibraryModel::index(int row, int column, const QModelIndex &parent) const
{
    if (column != 0 || row < 0 || row >= rowCount(parent))
        return {};
    const NodeIndex parentNode = nodeAt(parent);
    const NodeIndex node = parentNode == NoNode ? m_tree.topLevel(row) : m_tree.child(parentNode, row);
    return makeIndex(row, node);
}

QModelIndex LibraryModel::parent(const QModelIndex &child) const
{
    const NodeIndex node = nodeAt(child);
    return node == NoNode ? QModelIndex() : indexOf(m_tree.parent(node));
}

int LibraryModel::rowCount(const QModelIndex &parent) const
{
    if (parent.column() > 0 || m_relisting)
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
