/*
 * Carries a tree view's state across a change of tree by translating indexes to paths and back.
 * keepRows must run while the model still holds the old tree, restoreRows once it holds the new
 * one.
 */
#include "ui/window/KeptRows.h"

#include "library/TreeSearch.h"
#include "ui/window/LibraryModel.h"

#include <QScrollBar>
#include <QTreeView>

namespace ui {

KeptRows keepRows(const QTreeView &view, const LibraryModel &model)
{
    const library::LibraryTree &tree = model.tree();
    KeptRows kept;
    for (library::NodeIndex node = 0; node < tree.size(); ++node) {
        if (view.isExpanded(model.indexOf(node)))
            kept.expanded << tree.relativePath(node);
    }
    for (const QModelIndex &row : view.selectionModel()->selectedRows())
        kept.selected << tree.relativePath(model.nodeAt(row));
    // With no current index nodeAt gives NoNode and the path stays empty, which restoreRows takes
    // as nothing to make current.
    if (const library::NodeIndex current = model.nodeAt(view.currentIndex()); current != library::NoNode)
        kept.current = tree.relativePath(current);
    kept.scroll = view.verticalScrollBar()->value();
    return kept;
}

void restoreRows(QTreeView &view, const LibraryModel &model, const KeptRows &kept)
{
    const auto indexAt = [&model](const QString &path) {
        return model.indexOf(library::findNodeAt(model.tree(), path));
    };
    for (const QString &path : kept.expanded)
        view.expand(indexAt(path));
    QItemSelectionModel &selection = *view.selectionModel();
    // Comes before the selecting: LibraryTreeView::selectionChanged deselects newly selected rows
    // whose parent differs from the current row's. NoUpdate leaves the selection to the loop
    // below.
    if (!kept.current.isEmpty())
        selection.setCurrentIndex(indexAt(kept.current), QItemSelectionModel::NoUpdate);
    for (const QString &path : kept.selected)
        selection.select(indexAt(path), QItemSelectionModel::Select | QItemSelectionModel::Rows);
    // setValue clamps to the bar's range, so against a stale range of 0 to 0 a kept 40 would end
    // as 0.
    if (kept.scroll > 0) {
        view.doItemsLayout(); // the scroll range of the rows just opened
        view.verticalScrollBar()->setValue(kept.scroll);
    }
}

} // namespace ui
