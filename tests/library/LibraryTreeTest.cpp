#include "library/LibraryTree.h"

#include "TreeRows.h"
#include "support/LibraryFixture.h"
#include "support/Printers.h"

#include <gtest/gtest.h>

#include <map>

using namespace library;

namespace {

using testsupport::PrintTo;

// Work{a.txt, Sub{b.txt}}, c.txt
LibraryTree smallTree()
{
    LibraryTree tree;
    const NodeIndex work = tree.append(NoNode, u"Work", NodeKind::Folder);
    tree.append(work, u"a.txt", NodeKind::Note);
    const NodeIndex sub = tree.append(work, u"Sub", NodeKind::Folder);
    tree.append(sub, u"b.txt", NodeKind::Note);
    tree.append(NoNode, u"c.txt", NodeKind::Note);
    return tree;
}

// The plain model the tree must agree with: the children of every node, and of the top level (key NoNode).
using Children = std::map<NodeIndex, std::vector<NodeIndex>>;

void expectAgrees(const LibraryTree &tree, const Children &children)
{
    const auto &top = children.count(NoNode) ? children.at(NoNode) : std::vector<NodeIndex>{};
    ASSERT_EQ(tree.topLevelCount(), static_cast<int>(top.size()));
    for (NodeIndex node = 0; node < tree.size(); ++node) {
        const auto found = children.find(node);
        const auto mine = found == children.end() ? std::vector<NodeIndex>{} : found->second;
        ASSERT_EQ(tree.childCount(node), static_cast<int>(mine.size())) << node;
        EXPECT_EQ(tree.firstChild(node), mine.empty() ? NoNode : mine.front()) << node;
        for (std::size_t row = 0; row < mine.size(); ++row) {
            ASSERT_EQ(tree.child(node, static_cast<int>(row)), mine[row]) << node << " row " << row;
            EXPECT_EQ(tree.parent(mine[row]), node);
            EXPECT_EQ(tree.row(mine[row]), static_cast<int>(row));
            EXPECT_EQ(tree.nextSibling(mine[row]), row + 1 < mine.size() ? mine[row + 1] : NoNode);
        }
    }
    for (std::size_t row = 0; row < top.size(); ++row) {
        EXPECT_EQ(tree.topLevel(static_cast<int>(row)), top[row]);
        EXPECT_EQ(tree.parent(top[row]), NoNode);
        EXPECT_EQ(tree.nextSibling(top[row]), row + 1 < top.size() ? top[row + 1] : NoNode);
    }
}

TEST(LibraryTree, NavigationAgreesWithAPlainModelAfterEveryAppend)
{
    // Random shapes, deep chains and wide folders alike: each step adds under the top level, under the last
    // node, or under one of its ancestors, which are the only places pre-order allows.
    LibraryTree tree;
    Children children;
    std::uint32_t seed = 12345;
    const auto next = [&seed](std::uint32_t range) {
        seed = seed * 1664525u + 1013904223u;
        return (seed >> 8) % range;
    };
    for (int step = 0; step < 400; ++step) {
        std::vector<NodeIndex> allowed{NoNode};
        for (NodeIndex up = tree.size() - 1; up >= 0; up = tree.parent(up))
            allowed.push_back(up);
        const NodeIndex parent = allowed[next(static_cast<std::uint32_t>(allowed.size()))];
        const NodeIndex node = tree.append(parent, QString::number(step), NodeKind::Folder);
        ASSERT_EQ(node, step);
        children[parent].push_back(node);
        if (step % 37 == 0 || step == 399)
            expectAgrees(tree, children);
    }
}

TEST(LibraryTree, BigTreesKeepEveryName)
{
    // Enough nodes and name characters to fill several storage chunks, with names that do not fit the rest of
    // a chunk, the longest name allowed among them.
    const auto nameOf = [](int i) {
        if (i == 7000)
            return QString(qsizetype(LibraryTree::MaxNameLength), u'x');
        return QString::number(i).repeated(i % 9 + 1);
    };
    LibraryTree tree;
    NodeIndex folder = NoNode;
    for (int i = 0; i < 30000; ++i) {
        const NodeIndex node = tree.append(i % 100 == 0 ? NoNode : folder, nameOf(i), NodeKind::Folder);
        ASSERT_EQ(node, i);
        if (i % 100 == 0)
            folder = node;
    }
    const LibraryTree copy = tree;
    for (NodeIndex node = 0; node < tree.size(); ++node) {
        ASSERT_EQ(tree.name(node), nameOf(node)) << node;
        ASSERT_EQ(copy.name(node), nameOf(node)) << node;
    }
    EXPECT_EQ(tree.relativePath(29999), nameOf(29900) + u'/' + nameOf(29999));
    EXPECT_EQ(tree.childCount(7000), 99);
    EXPECT_EQ(tree.child(7000, 98), 7099);
}

TEST(LibraryTree, KeepsNamesKindsAndPaths)
{
    const LibraryTree tree = smallTree();
    EXPECT_EQ(describe(tree), QStringList({"Work/", "Work/a.txt", "Work/Sub/", "Work/Sub/b.txt", "c.txt"}));
    EXPECT_EQ(tree.name(3), u"b.txt");
    EXPECT_EQ(tree.kind(2), NodeKind::Folder);
    EXPECT_EQ(tree.kind(3), NodeKind::Note);
    EXPECT_EQ(tree.icon(3), NodeIcon::Folder);
}

struct RefusedRow {
    const char *name;
    NodeIndex parent;
    qsizetype nameLength;
};

class RefusedAppend : public testing::TestWithParam<RefusedRow> {};

TEST_P(RefusedAppend, ChangesNothing)
{
    LibraryTree tree = smallTree();
    const QStringList before = describe(tree);
    EXPECT_EQ(tree.append(GetParam().parent, QString(GetParam().nameLength, u'n'), NodeKind::Note), NoNode);
    EXPECT_EQ(describe(tree), before);
    // Still usable: the next legal append lands where pre-order puts it.
    EXPECT_EQ(tree.append(NoNode, u"d.txt", NodeKind::Note), 5);
}

INSTANTIATE_TEST_SUITE_P(Rows, RefusedAppend,
                         testing::Values(RefusedRow{"ParentPastTheEnd", 5, 3}, RefusedRow{"NegativeParent", -7, 3},
                                         RefusedRow{"ParentWhoseSubtreeIsComplete", 2, 3},
                                         RefusedRow{"LeafThatIsNotLast", 1, 3},
                                         RefusedRow{"NameTooLong", NoNode, qsizetype(LibraryTree::MaxNameLength) + 1}),
                         testsupport::RowName());

TEST(LibraryTree, ChildOutOfRangeIsNoNode)
{
    const LibraryTree tree = smallTree();
    EXPECT_EQ(tree.child(0, 2), NoNode);
    EXPECT_EQ(tree.child(0, -1), NoNode);
    EXPECT_EQ(tree.child(1, 0), NoNode);
}

TEST(LibraryTree, CopiesAndMovesKeepTheShape)
{
    LibraryTree original = smallTree();
    const LibraryTree copy = original;
    const LibraryTree moved = std::move(original);
    EXPECT_EQ(describe(copy), describe(moved));
    EXPECT_EQ(copy.child(2, 0), 3);
    EXPECT_EQ(moved.child(0, 1), 2);
}

TEST(LibraryTree, ClearEmptiesForANewBuild)
{
    LibraryTree tree = smallTree();
    tree.clear();
    EXPECT_TRUE(tree.isEmpty());
    EXPECT_EQ(tree.topLevelCount(), 0);
    tree.append(NoNode, u"x.txt", NodeKind::Note);
    EXPECT_EQ(describe(tree), QStringList({"x.txt"}));
    // A refresh refills the tree while a node number of the old one may still be held elsewhere.
    EXPECT_EQ(tree.relativePath(3), QString());
    EXPECT_EQ(tree.relativePath(NoNode), QString());
}

} // namespace
