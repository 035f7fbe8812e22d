#include "ShownEditorTest.h"
#include "support/Bytes.h"

#include "ui/editor/GlyphWarm.h"
#include "ui/editor/NoteGlyphs.h"

#include <gtest/gtest.h>

#include <QTest>

#include <string>
#include <vector>

// A note's ideographs beyond GB2312 are found in its text and drawn ahead, each once per run.
namespace {

using testsupport::writeBytes;

std::vector<bool> knownGb2312()
{
    std::vector<bool> known(0x10000, false);
    const QString gb2312 = ui::gb2312ChineseCharacters();
    for (const QChar c : gb2312)
        known[c.unicode()] = true;
    return known;
}

struct CollectCase {
    const char *name;
    std::string text;
    const char *found;      // UTF-8
    std::size_t cutOff = 0; // bytes left for the next run: a character cut at the end
};

void PrintTo(const CollectCase &row, std::ostream *out)
{
    *out << row.name;
}

class CollectTable : public ::testing::TestWithParam<CollectCase> {};

TEST_P(CollectTable, FindsEachUnwarmedIdeographOnce)
{
    const CollectCase &row = GetParam();
    std::vector<bool> known = knownGb2312();
    QString found;
    EXPECT_EQ(ui::collectUnwarmedIdeographs(row.text, known, found), row.text.size() - row.cutOff);
    EXPECT_EQ(found, QString::fromUtf8(row.found));
}

// 龘 (U+9F98) and 㐀 (U+3400, extension A) and 﨑 (U+FA11, a compatibility ideograph) are outside GB2312;
// 中 and 文 are in it.
const CollectCase collectCases[] = {
    {"gb2312_only", "中文 text", ""},
    {"rare_ones_in_order", "中龘a㐀文﨑", "龘㐀﨑"},
    {"repeated_once", "龘龘 龘", "龘"},
    {"not_an_ideograph", "€ é ☃ 😀", ""},
    {"cut_at_the_end", std::string("a龘") + std::string("龘").substr(0, 2), "龘", 2},
    {"broken_sequence_skipped", std::string("\xE9\x41\xBE") + "龘", "龘"},
};

INSTANTIATE_TEST_SUITE_P(Table, CollectTable, ::testing::ValuesIn(collectCases),
                         [](const auto &row) { return std::string(row.param.name); });

class NoteGlyphScanTest : public ShownEditorTest {
protected:
    void open(const QString &name, const std::string &text)
    {
        const QString note = dir.filePath(name);
        writeBytes(note, testsupport::ByteOrderMark + QByteArray::fromStdString(text));
        ASSERT_TRUE(session.openNode(note, ui::NoteSession::NodeContent::Note));
        ASSERT_TRUE(QTest::qWaitFor([this] { return !scan.isScanning(); }, 10000));
    }

    ui::NoteGlyphScan scan{editor, ui::gb2312ChineseCharacters()};
};

// A note larger than a slice, read while the editor moves its gap to the caret: every part is read, and a
// character met again in another note is not handed over twice.
TEST_F(NoteGlyphScanTest, ReadsTheWholeNoteAndHandsEachCharacterOnce)
{
    std::string text = "龘\n";
    while (text.size() < std::size_t(3) * 1024 * 1024)
        text += "中文笔记 plain line of text\n";
    text += "㐀\n";
    open("a.txt", text);
    EXPECT_EQ(scan.handedCount(), 2);

    open("b.txt", "龘 and 﨑\n");
    EXPECT_EQ(scan.handedCount(), 3);
}

} // namespace
