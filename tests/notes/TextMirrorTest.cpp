/*
 * Runs short scripts of inserts and erases on a TextMirror and compares the text it then holds
 * with the expected bytes. The mirror exposes its text as two pieces, front and back, with a gap
 * between them that moves to where the edits happen. The scripts therefore edit at both ends and
 * in the middle, outgrow the starting capacity, and try positions that must be refused.
 */
#include "notes/TextMirror.h"

#include "support/Printers.h"

#include <gtest/gtest.h>

#include <QByteArray>

#include <functional>
#include <string>
#include <vector>

namespace notes::test {
namespace {

using testsupport::PrintTo;

// Joins the two pieces in order. Passing the sizes keeps zero bytes, which would otherwise end the
// text.
QByteArray textOf(const TextMirror &mirror)
{
    return QByteArray(mirror.front().data(), qsizetype(mirror.front().size()))
           + QByteArray(mirror.back().data(), qsizetype(mirror.back().size()));
}

// capacity is handed to reset before the edits run. Several rows make it smaller than their text,
// to force the mirror to grow.
struct MirrorCase {
    const char *name;
    std::size_t capacity;
    std::function<void(TextMirror &)> edits;
    QByteArray expected;
};

// For edits that must succeed; a refusal fails the test but lets the script go on.
void insert(TextMirror &mirror, std::size_t position, const QByteArray &text)
{
    EXPECT_TRUE(mirror.insert(position, text.constData(), std::size_t(text.size())));
}

std::vector<MirrorCase> mirrorCases()
{
    return {
        {"appended in pieces", 16,
         [](TextMirror &m) {
             insert(m, 0, "one ");
             insert(m, 4, "two ");
             insert(m, 8, "three");
         },
         "one two three"},
        {"gap moved back and forth", 64,
         [](TextMirror &m) {
             // Positions count in the text as it is at that moment. After "<" the text has 7
             // bytes, so 7 is its end, and 4 then falls between c and d.
             insert(m, 0, "abcdef");
             insert(m, 0, "<");
             insert(m, 7, ">");
             insert(m, 4, "|");
         },
         "<abc|def>"},
        {"erased before and after the gap", 64,
         [](TextMirror &m) {
             insert(m, 0, "0123456789");
             // Leaves "01234567", then "234567"; the last erase removes the 4 and gives "23567".
             EXPECT_TRUE(m.erase(8, 2));
             EXPECT_TRUE(m.erase(0, 2));
             EXPECT_TRUE(m.erase(2, 1));
         },
         "23567"},
        {"grows from no room", 0,
         [](TextMirror &m) {
             // Starts with capacity 0, so even the first insert has to make room.
             insert(m, 0, "tail");
             insert(m, 0, QByteArray(100000, 'x'));
             insert(m, 50000, "mid");
         },
         QByteArray(50000, 'x') + "mid" + QByteArray(50000, 'x') + "tail"},
        {"grows with the gap inside", 8,
         [](TextMirror &m) {
             // Fills the capacity of 8 exactly. The next insert must grow while "abc" stays in
             // front of the new bytes and "defgh" behind them.
             insert(m, 0, "abcdefgh");
             insert(m, 3, QByteArray(70000, '-'));
         },
         "abc" + QByteArray(70000, '-') + "defgh"},
        {"keeps zero bytes", 8,
         [](TextMirror &m) {
             insert(m, 0, QByteArray("a\0b", 3));
             insert(m, 1, QByteArray("\0", 1));
         },
         QByteArray("a\0\0b", 4)},
        {"erased whole", 8,
         [](TextMirror &m) {
             insert(m, 0, "gone");
             EXPECT_TRUE(m.erase(0, 4));
         },
         ""},
        {"refused edits change nothing", 8,
         [](TextMirror &m) {
             insert(m, 0, "abc");
             // The text has 3 bytes, so position 4 is past its end. Erasing 2 from position 2
             // would reach 4, and a start at 4 is refused even for a length of 0.
             EXPECT_FALSE(m.insert(4, "x", 1));
             EXPECT_FALSE(m.erase(2, 2));
             EXPECT_FALSE(m.erase(4, 0));
         },
         "abc"},
    };
}

class TextMirrorEdits : public ::testing::TestWithParam<MirrorCase> {};

TEST_P(TextMirrorEdits, HoldsTheEditedText)
{
    TextMirror mirror;
    mirror.reset(GetParam().capacity);
    GetParam().edits(mirror);
    EXPECT_EQ(textOf(mirror), GetParam().expected);
    // The size is checked as well, since it is reported separately from the two pieces.
    EXPECT_EQ(mirror.size(), std::size_t(GetParam().expected.size()));
}

INSTANTIATE_TEST_SUITE_P(Cases, TextMirrorEdits, ::testing::ValuesIn(mirrorCases()), testsupport::RowName());

TEST(TextMirror, ResetEmptiesIt)
{
    TextMirror mirror;
    mirror.reset(4);
    ASSERT_TRUE(mirror.insert(0, "abcdef", 6));
    // Resets to less than the 6 bytes held. The old text must go, and position 0 must accept an
    // insert again.
    mirror.reset(2);
    EXPECT_EQ(textOf(mirror), "");
    ASSERT_TRUE(mirror.insert(0, "z", 1));
    EXPECT_EQ(textOf(mirror), "z");
}

} // namespace
} // namespace notes::test
