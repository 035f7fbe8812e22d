#include "NoteFixture.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace notes::test {
namespace {

using testsupport::PrintTo;

struct Text {
    std::string name;
    QByteArrayList lines;
};

struct Break {
    std::string name;
    QByteArray separator;
    LineBreak form;
};

enum class Mark { Without, With };

void PrintTo(Mark mark, std::ostream *out)
{
    *out << (mark == Mark::With ? "mark" : "noMark");
}

using RoundTrip = std::tuple<Text, Break, Mark>;

std::vector<Text> texts()
{
    return {
        {"cjk", {"中文笔记 第一行", "second line 第二行", "最后"}},
        {"nul", {QByteArray("a\0b", 3), QByteArray("\0", 1)}},
        {"emptyLines", {"", "", "x", "", "y"}},
        {"finalBreak", {"the end of a line", "and the next", ""}},
        {"oneLineNoBreak", {"alone 单独"}},
        {"markInsideText",
         {"first\xEF\xBB\xBF", "\xEF\xBB\xBF"
                               "second"}},
        {"longLines", {QByteArray(1000, 'x') + "汉", QByteArray(37, 'y'), QByteArray(8, 'z') + "\t"}},
    };
}

std::vector<Break> breaks()
{
    return {
        {"lf", "\n", LineBreak::Unix},
        {"crLf", "\r\n", LineBreak::Dos},
        {"cr", "\r", LineBreak::Mac},
        {"lineSeparator", "\xE2\x80\xA8", LineBreak::Unicode},
    };
}

std::string roundTripName(const ::testing::TestParamInfo<RoundTrip> &row)
{
    const auto &[text, lineBreak, withMark] = row.param;
    return text.name + "_" + lineBreak.name + (withMark == Mark::With ? "_mark" : "");
}

class NoteRoundTrip : public ::testing::TestWithParam<RoundTrip> {
protected:
    NoteFolder m_folder;
};

TEST_P(NoteRoundTrip, WritesBackTheBytesItRead)
{
    const auto &[text, lineBreak, withMark] = GetParam();
    const QByteArray joined = text.lines.join(lineBreak.separator);
    const QString path =
        m_folder.writeFile(QStringLiteral("note.txt"), (withMark == Mark::With ? ByteOrderMark : "") + joined);
    NoteText note;

    ASSERT_EQ(readNote(path, note).errorOr({}), QString());
    EXPECT_EQ(note.text, text.lines.join('\n'));
    EXPECT_EQ(note.form, text.lines.size() > 1 ? lineBreak.form : LineBreak::Dos);

    ASSERT_TRUE(writeNote(path, note.text, note.form).ok());
    EXPECT_EQ(readBytes(path), ByteOrderMark + joined);
}

INSTANTIATE_TEST_SUITE_P(Texts, NoteRoundTrip,
                         ::testing::Combine(::testing::ValuesIn(texts()), ::testing::ValuesIn(breaks()),
                                            ::testing::Values(Mark::Without, Mark::With)),
                         roundTripName);

} // namespace
} // namespace notes::test
