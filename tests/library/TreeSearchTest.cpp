/*
 * Looks up text in one small fixed tree and compares the index of the node found with the expected
 * one, or with NoNode when nothing matches. Each table row gets a freshly built tree, so rows
 * share no state, and a separate test covers a tree without nodes.
 */
#include "library/TreeSearch.h"

#include "TreeRows.h"
#include "support/LibraryFixture.h"
#include "support/Printers.h"

#include <gtest/gtest.h>

using namespace library;

namespace {

using testsupport::PrintTo;

// Work{notes.txt, plan.txt, Deep{Deeper{plan.txt.bak.txt}}}, myplan.txt, 计划.txt
LibraryTree searchTree()
{
    // The expected indexes count these appends from 0: Work is 0, plan.txt is 2, the note in
    // Deeper is 5 and the last note is 7. Inserting or reordering a node shifts the numbers in the
    // table below.
    LibraryTree tree;
    const NodeIndex work = tree.append(NoNode, u"Work", NodeKind::Folder);
    tree.append(work, u"notes.txt", NodeKind::Note);
    tree.append(work, u"plan.txt", NodeKind::Note);
    const NodeIndex deep = tree.append(work, u"Deep", NodeKind::Folder);
    tree.append(tree.append(deep, u"Deeper", NodeKind::Folder), u"old plan.txt.bak.txt", NodeKind::Note);
    tree.append(NoNode, u"myplan.txt", NodeKind::Note);
    tree.append(NoNode, u"计划.txt", NodeKind::Note);
    return tree;
}

struct SearchRow {
    const char *name;
    QString text;
    NodeIndex expected;
};

class FindFirstNode : public testing::TestWithParam<SearchRow> {};

TEST_P(FindFirstNode, FindsTheFirstMatchInPreOrder)
{
    EXPECT_EQ(findFirstNode(searchTree(), GetParam().text), GetParam().expected);
}

// "plan" occurs in nodes 2, 5 and 6, and 2 wins as the first in pre-order.
INSTANTIATE_TEST_SUITE_P(Rows, FindFirstNode,
                         testing::Values(SearchRow{"InsideAFolderBeforeALaterTopLevelNote", "plan", 2},
                                         SearchRow{"CaseMatters", "Plan", NoNode},
                                         SearchRow{"ExtensionIsPartOfTheName", ".txt", 1},
                                         SearchRow{"ThreeLevelsDown", ".bak", 5},
                                         SearchRow{"WholeName", "myplan.txt", 6}, SearchRow{"Cjk", "计划", 7},
                                         SearchRow{"NoWildcards", "*.txt", NoNode}, SearchRow{"EmptyText", "", NoNode},
                                         SearchRow{"NoMatch", "nothing", NoNode}),
                         testsupport::RowName());

TEST(FindFirstNodeInAnEmptyTree, FindsNothing)
{
    EXPECT_EQ(findFirstNode(LibraryTree(), u"plan"), NoNode);
}

} // namespace
