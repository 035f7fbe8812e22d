/*
 * Runs one table row from start to finish: it fills a temporary library, scripts the replies,
 * calls the command, then compares the event log and the disk with the row. The view and the boxes
 * append to the same log, so the order of events is checked too.
 */
#include "commands/CommandFakes.h"

#include "library/LibraryScan.h"
#include "library/TreeSearch.h"

#include <gtest/gtest.h>

namespace commandtest {

void FakeView::refresh()
{
    m_log << QStringLiteral("refresh");
}

void FakeView::setSearchText(const QString &text)
{
    m_searchText = text;
    m_log << QStringLiteral("box ") + text;
}

void FakeView::search()
{
    // Scanned afresh on each search, so the logged node reflects what the command has already done
    // on disk.
    const library::LibraryTree tree = library::buildLibraryTree(m_dataRoot);
    const library::NodeIndex node = library::findFirstNode(tree, m_searchText);
    m_log << QStringLiteral("select ") + (node == library::NoNode ? QStringLiteral("(none)") : tree.relativePath(node));
}

void FakeView::clearEditor()
{
    m_log << QStringLiteral("clearEditor");
}

ui::CommandContext CommandHarness::context(const QString &current)
{
    // An empty selection stays empty; joining it to the root would make the library itself the
    // current item.
    const QString currentPath = current.isEmpty() ? QString() : library.path(current);
    return {library.root(), currentPath, dialogs, shell, view, QDate(2024, 3, 7)};
}

QStringList CommandHarness::expand(const QStringList &lines) const
{
    QStringList expanded;
    // Replacing works in place, hence the copy of the const line.
    for (const QString &line : lines)
        expanded << QString(line).replace(QStringLiteral("{root}"), library.root());
    return expanded;
}

void expectEvents(const QStringList &expected, const QStringList &actual)
{
    bool same = expected.size() == actual.size();
    // Differing sizes leave same false before the first pass, so actual is not indexed past its
    // end.
    for (qsizetype i = 0; same && i < expected.size(); ++i) {
        const QString &want = expected[i];
        same = want.endsWith(u'*') ? actual[i].startsWith(want.chopped(1)) : actual[i] == want;
    }
    EXPECT_TRUE(same) << "expected:\n  " << expected.join(QStringLiteral("\n  ")).toStdString() << "\nactual:\n  "
                      << actual.join(QStringLiteral("\n  ")).toStdString();
}

void runCommandCase(const CommandCase &row)
{
    CommandHarness h;
    h.library.make(row.before);
    h.dialogs.script(row.answers, row.confirmations);
    row.command(h.context(row.current));
    expectEvents(h.expand(row.events), h.log);
    EXPECT_EQ(h.library.snapshot(), h.expand(row.after));
}

TEST_P(CommandTable, Run)
{
    runCommandCase(GetParam());
}

} // namespace commandtest
