#include "ui/window/LibraryTreeView.h"

#include <QHeaderView>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QScopedValueRollback>
#include <QScrollBar>
#include <QStyleOption>

namespace ui {

LibraryTreeView::LibraryTreeView(QWidget *parent)
    : QTreeView(parent)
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
    setHorizontalScrollMode(ScrollPerPixel);
    setTextElideMode(Qt::ElideNone);
    // The column's width is set in updateGeometries, from the rows.
    header()->setStretchLastSection(false);

    // The selection stays as visible without the focus as with it.
    QPalette keepSelection = palette();
    for (const auto role : {QPalette::Highlight, QPalette::HighlightedText})
        keepSelection.setColor(QPalette::Inactive, role, keepSelection.color(QPalette::Active, role));
    setPalette(keepSelection);

    connect(this, &QTreeView::expanded, this, &LibraryTreeView::showHorizontalScrollBarAsNeeded);
    connect(this, &QTreeView::collapsed, this, &LibraryTreeView::showHorizontalScrollBarAsNeeded);
}

// Only the arrow itself, as QTreeView places it in the last indentation step before the node, opens and
// closes the node instead of clicking it; the blank indentation to its left is part of the row.
bool LibraryTreeView::isOnExpandArrow(const QPoint &position) const
{
    const QModelIndex index = indexAt(position);
    if (!index.isValid() || !model()->hasChildren(index))
        return false;
    const QRect item = visualRect(index);
    QStyleOption arrow;
    arrow.initFrom(this);
    arrow.rect = QRect(item.left() - indentation(), item.top(), indentation(), item.height());
    return style()->subElementRect(QStyle::SE_TreeViewDisclosureItem, &arrow, this).contains(position);
}

void LibraryTreeView::mousePressEvent(QMouseEvent *event)
{
    if (event->button() == Qt::RightButton) {
        // The popup that follows acts on the row under the pointer, so the row gets its node click first.
        // On empty space nothing moves: the popup acts on the node already current.
        const QModelIndex row = indexAt(event->position().toPoint());
        if (row.isValid()) {
            selectionModel()->setCurrentIndex(row, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
            emit nodeClicked();
        }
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
        emit nodeClicked();
    }
}

void LibraryTreeView::keyPressEvent(QKeyEvent *event)
{
    const Qt::KeyboardModifiers modifiers = event->modifiers() & ~Qt::KeypadModifier;
    const bool enter = event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter;
    if (enter && modifiers == Qt::NoModifier) {
        event->accept();
        emit nodeClicked();
        return;
    }
    if ((event->key() == Qt::Key_F2 || event->key() == Qt::Key_Delete) && modifiers == Qt::NoModifier) {
        event->accept();
        emit commandKeyPressed(event->key());
        return;
    }
    if (event->key() == Qt::Key_F10 && modifiers == Qt::ShiftModifier) {
        event->accept();
        emit customContextMenuRequested(popupPoint());
        return;
    }
    QTreeView::keyPressEvent(event);
}

// Where a keyboard-opened popup appears, in viewport coordinates: on the current node when it is in view.
QPoint LibraryTreeView::popupPoint() const
{
    const QRect item = visualRect(currentIndex());
    if (item.isValid() && viewport()->rect().contains(item.center()))
        return QPoint(qMax(item.left(), 0), item.bottom());
    return QPoint(0, 0);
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

// Runs after every change of the rows shown and of the viewport's size, before the scroll ranges are set.
void LibraryTreeView::updateGeometries()
{
    if (!m_fittingColumn && model()) {
        const QScopedValueRollback fitting(m_fittingColumn, true);
        const int width = qMax(viewport()->width(), sizeHintForColumn(0));
        if (header()->sectionSize(0) != width)
            header()->resizeSection(0, width);
    }
    QTreeView::updateGeometries();
}

// Rows inserted or removed in one folder move the node numbers the model's indexes carry for every later
// row, also outside that folder; the rows the view has laid out must be laid out again before they are used.
void LibraryTreeView::rowsInserted(const QModelIndex &parent, int start, int end)
{
    scheduleDelayedItemsLayout();
    QTreeView::rowsInserted(parent, start, end);
}

void LibraryTreeView::rowsAboutToBeRemoved(const QModelIndex &parent, int start, int end)
{
    scheduleDelayedItemsLayout();
    QTreeView::rowsAboutToBeRemoved(parent, start, end);
}

void LibraryTreeView::scrollTo(const QModelIndex &index, ScrollHint hint)
{
    const int sideways = horizontalScrollBar()->value();
    QTreeView::scrollTo(index, hint);
    if (!index.isValid())
        return;
    // QTreeView scrolls a column wider than the view back to its left edge; keep the user's position while
    // the node shows in it, otherwise bring the node's arrow to the left edge.
    horizontalScrollBar()->setValue(sideways);
    const QRect item = visualRect(index);
    const int nameStart = item.left() + style()->pixelMetric(QStyle::PM_SmallIconSize, nullptr, this)
                          + fontMetrics().averageCharWidth() * 4;
    if (item.left() < 0 || nameStart > viewport()->width())
        horizontalScrollBar()->setValue(sideways + item.left() - indentation());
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

void LibraryTreeView::hideHorizontalScrollBar()
{
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
}

void LibraryTreeView::showHorizontalScrollBarAsNeeded()
{
    setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
}

} // namespace ui
