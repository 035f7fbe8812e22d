#pragma once

#include "library/LibraryTree.h"

#include <QAbstractItemModel>

namespace ui {

// Presents the flat library tree to TreeView1: one column, the entry names with their pictures. A model
// index carries the node's absolute index, so index and node convert in constant time both ways.
class LibraryModel : public QAbstractItemModel {
    Q_OBJECT
public:
    using QAbstractItemModel::QAbstractItemModel;

    const library::LibraryTree &tree() const { return m_tree; }
    void setTree(library::LibraryTree tree);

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

private:
    library::LibraryTree m_tree;
};

} // namespace ui
