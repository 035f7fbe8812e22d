#include "support/LibraryFixture.h"

#include "library/LibraryScan.h"
#include "ui/window/LibraryModel.h"

#include <QAbstractItemModelTester>
#include <QDir>
#include <QPersistentModelIndex>
#include <QTreeView>

#include <gtest/gtest.h>

namespace {

QStringList rowsBelow(const QAbstractItemModel &model, const QModelIndex &parent = {})
{
    QStringList rows;
    for (int row = 0; row < model.rowCount(parent); ++row) {
        const QModelIndex index = model.index(row, 0, parent);
        const QString name = index.data().toString();
        rows << name;
        for (const QString &below : rowsBelow(model, index))
            rows << name + u'/' + below;
    }
    return rows;
}

// The refresh builds the new tree in the old one's storage, and the view may paint while it does, with the
// indexes it kept from the old tree (open folders, the current row): none of them may reach a node of the tree
// being built.
TEST(Relist, ViewPaintingDuringTheScanSeesAnEmptyModelThenTheNewTree)
{
    LibraryFixture lib;
    lib.make({"Archive/", "Archive/2020/", "Archive/2020/old.txt", "Work/", "Work/plan.txt", "z.txt"});
    ui::LibraryModel model;
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::Fatal);
    QTreeView view;
    view.setModel(&model);
    view.show();
    model.relist(lib.root());
    view.expandAll();
    const QPersistentModelIndex old = model.index(0, 0, model.index(0, 0, model.index(0, 0)));
    ASSERT_EQ(old.data().toString(), "old.txt");
    view.setCurrentIndex(old);

    QDir(lib.path("Archive")).removeRecursively();
    lib.make({"Work/more.txt"});
    int folders = 0;
    model.relist(lib.root(), [&] {
        ++folders;
        EXPECT_EQ(model.rowCount(), 0);
        EXPECT_FALSE(model.data(old).isValid());
        EXPECT_FALSE(model.parent(old).isValid());
        view.viewport()->repaint();
    });
    EXPECT_EQ(folders, 2);
    EXPECT_EQ(rowsBelow(model), QStringList({"Work", "Work/more.txt", "Work/plan.txt", "z.txt"}));
    EXPECT_FALSE(old.isValid());
}

} // namespace
