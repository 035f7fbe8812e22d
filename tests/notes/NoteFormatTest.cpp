#include "NoteFixture.h"

#include <QDir>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace notes::test {
namespace {

using testsupport::PrintTo;

struct FormatCase {
    std::string name;
    QByteArray onDisk;
    QByteArray text; // the editor's buffer: lines joined by LF
    LineBreak form;
    QByteArray written;
};

std::vector<FormatCase> formatCases()
{
    return {
        {"emptyFile", {}, {}, LineBreak::Dos, ByteOrderMark},
        {"markAlone", ByteOrderMark, {}, LineBreak::Dos, ByteOrderMark},
        {"oneLine", "a", "a", LineBreak::Dos, ByteOrderMark + "a"},
        {"dosWithFinalBreak", hex("61 0D 0A 62 0D 0A"), "a\nb\n", LineBreak::Dos, hex("EF BB BF 61 0D 0A 62 0D 0A")},
        {"unix", hex("61 0A 62"), "a\nb", LineBreak::Unix, hex("EF BB BF 61 0A 62")},
        {"macWithFinalBreak", hex("61 0D 62 0D"), "a\nb\n", LineBreak::Mac, hex("EF BB BF 61 0D 62 0D")},
        {"mixedBreaksAreDos", hex("61 0A 62 0D 0A 63"), "a\nb\nc", LineBreak::Dos,
         hex("EF BB BF 61 0D 0A 62 0D 0A 63")},
        {"lfCrIsTwoBreaks", hex("61 0A 0D 62"), "a\n\nb", LineBreak::Dos, hex("EF BB BF 61 0D 0A 0D 0A 62")},
        {"crThenCrLf", hex("61 0D 0D 0A 62"), "a\n\nb", LineBreak::Dos, hex("EF BB BF 61 0D 0A 0D 0A 62")},
        {"lineSeparatorWins", hex("61 E2 80 A8 62 0D 0A 63"), "a\nb\nc", LineBreak::Unicode,
         hex("EF BB BF 61 E2 80 A8 62 E2 80 A8 63")},
        {"lineSeparatorLf", hex("61 E2 80 A8 0A 62"), "a\nb", LineBreak::Unicode, hex("EF BB BF 61 E2 80 A8 62")},
        {"lineSeparatorCrLf", hex("61 E2 80 A8 0D 0A 62"), "a\nb", LineBreak::Unicode, hex("EF BB BF 61 E2 80 A8 62")},
        {"twoLineSeparators", hex("61 E2 80 A8 E2 80 A8 62"), "a\n\nb", LineBreak::Unicode,
         hex("EF BB BF 61 E2 80 A8 E2 80 A8 62")},
        {"crBeforeLineSeparator", hex("61 0D E2 80 A8 62"), "a\n\nb", LineBreak::Unicode,
         hex("EF BB BF 61 E2 80 A8 E2 80 A8 62")},
        {"paragraphSeparatorIsText", hex("61 E2 80 A9 62"), hex("61 E2 80 A9 62"), LineBreak::Dos,
         hex("EF BB BF 61 E2 80 A9 62")},
        {"crLfAlone", hex("0D 0A"), "\n", LineBreak::Dos, hex("EF BB BF 0D 0A")},
        {"twoLfs", hex("61 0A 0A"), "a\n\n", LineBreak::Unix, hex("EF BB BF 61 0A 0A")},
        {"secondMarkIsText", hex("EF BB BF EF BB BF 61"), hex("EF BB BF 61"), LineBreak::Dos,
         hex("EF BB BF EF BB BF 61")},
        {"nulIsText", hex("61 00 62"), hex("61 00 62"), LineBreak::Dos, hex("EF BB BF 61 00 62")},
        {"cjk", hex("E4 B8 AD"), hex("E4 B8 AD"), LineBreak::Dos, hex("EF BB BF E4 B8 AD")},
        {"smallestOfEachLength", hex("00 C2 80 E0 A0 80 F0 90 80 80"), hex("00 C2 80 E0 A0 80 F0 90 80 80"),
         LineBreak::Dos, hex("EF BB BF 00 C2 80 E0 A0 80 F0 90 80 80")},
        {"largestOfEachLength", hex("7F DF BF EF BF BF F4 8F BF BF"), hex("7F DF BF EF BF BF F4 8F BF BF"),
         LineBreak::Dos, hex("EF BB BF 7F DF BF EF BF BF F4 8F BF BF")},
        {"besideSurrogates", hex("ED 9F BF EE 80 80"), hex("ED 9F BF EE 80 80"), LineBreak::Dos,
         hex("EF BB BF ED 9F BF EE 80 80")},
        {"longAsciiRunsCrossWords", "0123456789abcdef\r\n0123456\r\n01234567890123456789",
         "0123456789abcdef\n0123456\n01234567890123456789", LineBreak::Dos,
         ByteOrderMark + "0123456789abcdef\r\n0123456\r\n01234567890123456789"},
    };
}

class NoteFormat : public ::testing::TestWithParam<FormatCase> {
protected:
    NoteFolder m_folder;
};

TEST_P(NoteFormat, ReadsTextAndFormThenWritesBytesBack)
{
    const FormatCase &row = GetParam();
    const QString path = m_folder.writeFile(QStringLiteral("note.txt"), row.onDisk);
    NoteText note;
    note.form = LineBreak::Mac;

    ASSERT_EQ(readNote(path, note).errorOr({}), QString());
    EXPECT_EQ(note.text, row.text);
    EXPECT_EQ(note.form, row.form);

    const base::Result<> written = writeNote(path, note.text, note.form);
    ASSERT_TRUE(written.ok()) << written.error().toStdString();
    EXPECT_EQ(readBytes(path), row.written);
}

INSTANTIATE_TEST_SUITE_P(EdgeCases, NoteFormat, ::testing::ValuesIn(formatCases()), testsupport::RowName());

struct BadCase {
    std::string name;
    QByteArray onDisk;
};

std::vector<BadCase> badCases()
{
    std::vector<BadCase> rows = {
        {"utf16WithMark", hex("FF FE 61 00")},
        {"legacyDoubleByte", hex("D6 D0 CE C4")},
        {"cutShortAtEnd", hex("61 E4 B8")},
        {"cutShortFourBytesAtEnd", hex("61 F0 9F 98")},
        {"cutShortBeforeText", hex("E4 B8 61 62")},
        {"leadAloneAtEnd", hex("61 C3")},
        {"partialMark", hex("EF BB")},
        {"overlongTwoBytes", hex("C0 AF")},
        {"overlongC1", hex("C1 BF")},
        {"overlongThreeBytes", hex("E0 80 AF")},
        {"overlongFourBytes", hex("F0 80 80 AF")},
        {"encodedSurrogate", hex("ED A0 80")},
        {"lastEncodedSurrogate", hex("ED BF BF")},
        {"aboveLastCodePoint", hex("F4 90 80 80")},
        {"strayContinuation", hex("80")},
        {"extraContinuation", hex("E4 B8 AD AD")},
        {"badAfterMark", hex("EF BB BF 61 FF")},
        {"badAfterBreaks", hex("61 0D 0A 62 0D 0A 80")},
    };
    for (int byte = 0xF5; byte <= 0xFF; ++byte)
        rows.push_back({"byte" + QByteArray::number(byte, 16).toUpper().toStdString(),
                        QByteArray("ab") + char(byte) + QByteArray("\x80\x80\x80", 3)});
    return rows;
}

class BadNote : public ::testing::TestWithParam<BadCase> {
protected:
    NoteFolder m_folder;
};

TEST_P(BadNote, FailsAndKeepsThePreviousText)
{
    const QString path = m_folder.writeFile(QStringLiteral("bad.txt"), GetParam().onDisk);
    const QString notUtf8 =
        QStringLiteral("No mapping for the Unicode character exists in the target multi-byte code page");
    NoteText note{QByteArray("kept\n"), LineBreak::Unix};

    EXPECT_EQ(readNote(path, note).error(), notUtf8);
    EXPECT_EQ(note.text, QByteArray("kept\n"));
    EXPECT_EQ(note.form, LineBreak::Unix);

    struct Ignore final : TextSink {
        void append(const char *, std::size_t) override {}
    } sink;
    const base::Result<LineBreak> result = readNote(path, sink);
    EXPECT_FALSE(result.ok());
    EXPECT_EQ(result.error(), notUtf8);
}

INSTANTIATE_TEST_SUITE_P(IllFormed, BadNote, ::testing::ValuesIn(badCases()), testsupport::RowName());

TEST(NoteRead, FailedReadThenWriteKeepsTheEarlierForm)
{
    const NoteFolder folder;
    const QString unixNote = folder.writeFile(QStringLiteral("unix.txt"), "a\nb");
    const QString badNote = folder.writeFile(QStringLiteral("bad.txt"), hex("D6 D0 CE C4"));
    NoteText note;

    ASSERT_EQ(readNote(unixNote, note).errorOr({}), QString());
    EXPECT_NE(readNote(badNote, note).errorOr({}), QString());
    ASSERT_TRUE(writeNote(unixNote, note.text + "\nc", note.form).ok());

    EXPECT_EQ(readBytes(unixNote), ByteOrderMark + "a\nb\nc");
}

TEST(NoteRead, MissingFileFailsWithTheSystemReason)
{
    const NoteFolder folder;
    const QString path = folder.path(QStringLiteral("missing.txt"));
    NoteText note{QByteArray("kept"), LineBreak::Mac};

    EXPECT_EQ(readNote(path, note).error(),
              QStringLiteral("Cannot open file \"%1\". No such file or directory").arg(path));
    EXPECT_EQ(note.text, QByteArray("kept"));
    EXPECT_EQ(note.form, LineBreak::Mac);
}

TEST(NoteRead, FolderAtThePathFailsAsAFolder)
{
    const NoteFolder folder;
    const QString path = folder.path(QStringLiteral("folder.txt"));
    ASSERT_TRUE(QDir().mkdir(path));
    NoteText note;

    EXPECT_EQ(readNote(path, note).error(), QStringLiteral("Cannot open file \"%1\". Is a directory").arg(path));
}

} // namespace
} // namespace notes::test
