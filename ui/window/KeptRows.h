#pragma once

#include <QString>
#include <QStringList>

class QTreeView;

namespace ui {

class LibraryModel;

// What the user set up in the tree's rows (the open folders, the current and the selected rows, the scroll
// position), by the nodes' relative paths, so that it can be found again after the model took another tree
// of the same library.
struct KeptRows {
    QStringList expanded;
    QStringList selected;
    QString current;
    int scroll = 0;
};

KeptRows keepRows(const QTreeView &view, const LibraryModel &model);
// Sets up the rows of the model's present tree as kept; a path that tree does not hold is left out.
void restoreRows(QTreeView &view, const LibraryModel &model, const KeptRows &kept);

} // namespace ui
