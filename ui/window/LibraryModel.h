#pragma once

#include "library/FolderFollow.h"
#include "library/LibraryScan.h"
#include "library/LibraryTree.h"

#include <QAbstractItemModel>

#include <functional>

namespace ui {

// Presents the flat library tree to TreeView1: one column, the entry names with their pictures. A model
// index carries the node's absolute index, so index and node convert in constant time both ways.
//
// One folder's rows can follow the disk without a reset. Rows inserted or removed there move the absolute
// index of every later node, so the indexes views keep (expanded nodes, the selection, the current node) are
// moved to their nodes' new numbers at each edit, and an index also carries the number of the edit it was
// made after, so that no kept index from before an edit can be mistaken for one made after it.
class LibraryModel : public QAbstractItemModel, private library::FolderFollower {
    Q_OBJECT
public:
    using QAbstractItemModel::QAbstractItemModel;

    const library::LibraryTree &tree() const { return m_tree; }
    // True while 刷新 fills the tree afresh: no node number names anything until the reset that ends it.
    bool relisting() const { return m_relisting; }
    void setTree(library::LibraryTree tree);
    // The refresh: the whole library at dataRoot listed afresh, in one model reset. The new tree is built in
    // the old one's storage, so a big library is never held twice; until it is complete the model has no rows
    // and follows no folder, so whatever onFolder lets run meanwhile sees a consistent (empty) model.
    void relist(const QString &dataRoot, const library::FolderVisited &onFolder = {});
    // Brings the rows of folder (NoNode: the top level) in line with the folder at path on disk, in row
    // insertions, removals and icon changes, keeping every other row and what the views keep about it.
    void followFolder(library::NodeIndex folder, const QString &path);

    QModelIndex indexOf(library::NodeIndex node) const;
    library::NodeIndex nodeAt(const QModelIndex &index) const;

    QModelIndex index(int row, int column, const QModelIndex &parent = {}) const override;
    QModelIndex parent(const QModelIndex &child) const override;
    int rowCount(const QModelIndex &parent = {}) const override;
    int columnCount(const QModelIndex &parent = {}) const override;
    bool hasChildren(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    // The column's name, which screen readers announce although the view hides its header.
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

signals:
    // After rows were inserted or removed: nodes first .. first + count - 1 are new or gone, and every later
    // node moved up or down by count. For others that keep node indexes.
    void nodesInserted(library::NodeIndex first, library::NodeIndex count);
    void nodesRemoved(library::NodeIndex first, library::NodeIndex count);

private:
    QModelIndex makeIndex(int row, library::NodeIndex node) const;
    void startEdit(library::NodeIndex parent, std::int32_t row);
    void moveKeptIndexes(const std::function<library::NodeIndex(library::NodeIndex)> &newNode);

    // FolderFollower
    void aboutToRemove(library::NodeIndex parent, std::int32_t row, std::int32_t count) override;
    void removed(library::NodeIndex parent, library::NodeIndex first, library::NodeIndex count) override;
    void aboutToInsert(library::NodeIndex parent, std::int32_t row, std::int32_t count) override;
    void inserted(library::NodeIndex parent, library::NodeIndex first, library::NodeIndex count) override;
    void iconChanged(library::NodeIndex node) override;

    library::LibraryTree m_tree;
    bool m_relisting = false; // m_tree is being filled: no rows, no node behind any index
    quint32 m_edits = 0;
    library::NodeIndex m_editParent = library::NoNode;
    std::int32_t m_editRow = 0;
};

} // namespace ui
