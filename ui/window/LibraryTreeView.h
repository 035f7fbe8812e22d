#pragma once

#include <QTreeView>

namespace ui {

// TreeView1: the library tree as the user handles it. A left click anywhere in it (a node, its indentation
// or the empty area below the last one, but not an expand arrow) and Enter are reported as a node click
// after the view has made the node current. A right click on a row is first a node click on that row, so the
// popup that follows acts on the row under the pointer; a right click on empty space, the menu key and
// Shift+F10 open the popup without touching the current node. F2 and Delete are reported as command keys.
// Ctrl and Shift extend the selection only among siblings. Its one column is as wide as the longest row
// shown, so long and deeply nested names can be scrolled into view.
class LibraryTreeView : public QTreeView {
    Q_OBJECT
public:
    explicit LibraryTreeView(QWidget *parent = nullptr);

    // Collapses then expands the node's parent (a top-level node itself), selects the node, reveals it and
    // gives the tree the focus; the node does not become current through a click.
    void revealAndSelect(const QModelIndex &index);
    // Hides the horizontal scroll bar until the user next opens or closes a node.
    void hideHorizontalScrollBar();

    // Also scrolls sideways when the node's picture and the start of its name are out of view.
    void scrollTo(const QModelIndex &index, ScrollHint hint = EnsureVisible) override;

signals:
    void nodeClicked();
    void commandKeyPressed(int key); // Qt::Key_F2 or Qt::Key_Delete, without modifiers

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void selectionChanged(const QItemSelection &selected, const QItemSelection &deselected) override;
    void updateGeometries() override;
    void rowsInserted(const QModelIndex &parent, int start, int end) override;
    void rowsAboutToBeRemoved(const QModelIndex &parent, int start, int end) override;

private:
    bool isOnExpandArrow(const QPoint &position) const;
    QPoint popupPoint() const;
    void showHorizontalScrollBarAsNeeded();

    bool m_leftPressCounts = false;
    bool m_fittingColumn = false;
};

} // namespace ui
