#pragma once

#include <QTreeView>

namespace ui {

// TreeView1: the library tree as the user handles it. A left click anywhere in it (a node or the empty area
// below the last one, but not an expand arrow) is reported after the view has made the clicked node
// current; a right click opens the popup menu without touching the current node; Ctrl and Shift extend
// the selection only among siblings.
class LibraryTreeView : public QTreeView {
    Q_OBJECT
public:
    explicit LibraryTreeView(QWidget *parent = nullptr);

    // Collapses then expands the node's parent (a top-level node itself), selects the node, reveals it and
    // gives the tree the focus; the node does not become current through a click.
    void revealAndSelect(const QModelIndex &index);

signals:
    void leftClicked();

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void selectionChanged(const QItemSelection &selected, const QItemSelection &deselected) override;

private:
    bool isOnExpandArrow(const QPoint &position) const;
    bool m_leftPressCounts = false;
};

} // namespace ui
