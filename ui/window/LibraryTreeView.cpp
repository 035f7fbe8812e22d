#include "ui/window/LibraryTreeView.h"

#include <QMouseEvent>

namespace ui {

LibraryTreeView::LibraryTreeView(QWidget *parent) : QTreeView(parent)
{
    setHeaderHidden(true);
    setUniformRowHeights(true);
    setEditTriggers(NoEditTriggers);
    setSelectionMode(ExtendedSelection);
    setSelectionBehavior(SelectRows);
    setAllColumnsShowFocus(true);
    setRootIsDecorated(true);
    setExpandsOnDoubleClick(true);
    setContextMenuPolicy(Qt::CustomContextMenu);

    // The selection stays as visible without the focus as with it.
    QPalette keepSelection = palette();
    for (const auto role : {QPalette::Highlight, QPalette::HighlightedText})
        keepSelection.setColor(QPalette::Inactive, role, keepSelection.color(QPalette::Active, role));
    setPalette(keepSelection);
}

bool LibraryTreeView::isOnExpandArrow(const QPoint &position) const
{
    const QModelIndex index = indexAt(position);
    if (!index.isValid() || !model()->hasChildren(index))
        return false;
    const QRect item = visualRect(index);
    return position.x() < item.left();
}

void LibraryTreeView::mousePressEvent(QMouseEvent *event)
{
    if (event->button() == Qt::RightButton) {
        // The popup menu acts on the node of the last left click: a right click must not move the current node.
        event->accept();
        return;
    }
    m_leftPressCounts = event->button() == Qt::LeftButton && !isOnExpandArrow(event->position().toPoint());
    QTreeView::mousePressEvent(event);
}

void LibraryTreeView::mouseReleaseEvent(QMouseEvent *event)
{
    QTreeView::mouseReleaseEvent(event);
    if (event->button() == Qt::LeftButton && m_leftPressCounts) {
        m_leftPressCounts = false;
        emit leftClicked();
    }
}

void LibraryTreeView::selectionChanged(const QItemSelection &selected, const QItemSelection &deselected)
{
    QTreeView::selectionChanged(selected, deselected);
    const QModelIndex anchor = currentIndex();
    if (!anchor.isValid())
        return;
    QItemSelection strangers;
    for (const QModelIndex &index : selected.indexes()) {
        if (index.parent() != anchor.parent())
            strangers.select(index, index);
    }
    if (!strangers.isEmpty())
        selectionModel()->select(strangers, QItemSelectionModel::Deselect);
}

void LibraryTreeView::revealAndSelect(const QModelIndex &index)
{
    const QModelIndex opened = index.parent().isValid() ? index.parent() : index;
    collapse(opened);
    expand(opened);
    for (QModelIndex ancestor = opened.parent(); ancestor.isValid(); ancestor = ancestor.parent())
        expand(ancestor);
    selectionModel()->setCurrentIndex(index, QItemSelectionModel::ClearAndSelect);
    scrollTo(index);
    setFocus(Qt::OtherFocusReason);
}

} // namespace ui
