#include "notes/NoteFixture.h"

#include "notes/AutosaveWriter.h"
#include "notes/FileIdentity.h"

#include <gtest/gtest.h>

#include <QFile>

#include <algorithm>
#include <thread>

// The writer needs no application object: it is driven here the way the note session drives it, by telling
// it the note's text and every edit, starting writes and taking their outcome.
namespace notes::test {
namespace {

// A text as the editor keeps it, telling the writer of every edit as the editor does.
class EditedText : public TextSource {
public:
    EditedText(AutosaveWriter &writer, QByteArray text)
        : m_writer(writer)
        , m_text(std::move(text))
    {
        m_writer.rebuildMirror(*this);
    }

    void replace(std::size_t position, std::size_t removed, const QByteArray &inserted)
    {
        if (removed > 0)
            m_writer.eraseFromMirror(position, removed);
        m_text.replace(qsizetype(position), qsizetype(removed), inserted);
        if (!inserted.isEmpty())
            m_writer.insertIntoMirror(position, inserted.constData(), std::size_t(inserted.size()));
    }

    const QByteArray &bytes() const { return m_text; }
    std::size_t length() const override { return std::size_t(m_text.size()); }
    // In short runs, as around an editor's gap.
    std::string_view runAt(std::size_t position, std::size_t most) const override
    {
        return {m_text.constData() + position, std::min({most, RunBytes, length() - position})};
    }

    static constexpr std::size_t RunBytes = 3;

private:
    AutosaveWriter &m_writer;
    QByteArray m_text;
};

// The bytes a note holds for text (LF breaks) in form.
QByteArray noteBytes(QByteArray text, LineBreak form)
{
    // The separators differ in length: one byte for Mac and Unix, two for Dos and three for the
    // remaining form, U+2028 in UTF-8. Positions in the note therefore drift away from positions
    // in the text with each break.
    const char *separator = form == LineBreak::Dos    ? "\r\n"
                            : form == LineBreak::Mac  ? "\r"
                            : form == LineBreak::Unix ? "\n"
                                                      : "\xE2\x80\xA8";
    return ByteOrderMark + text.replace("\n", separator);
}

AutosaveWriter::Outcome writeNow(AutosaveWriter &writer, const QString &path, LineBreak form)
{
    writer.start(path, form, FileIdentity::of(path));
    return writer.wait();
}

TEST(AutosaveWriter, WritesTheTextInTheNotesFormAndReportsTheWrittenFile)
{
    NoteFolder folder;
    const QString path = folder.writeFile("a.txt", hex("EF BB BF 6F 6C 64"));
    AutosaveWriter writer;
    EditedText text(writer, "one\ntwo");
    writer.start(path, LineBreak::Mac, FileIdentity::of(path));
    ASSERT_TRUE(writer.isBusy());

    const AutosaveWriter::Outcome outcome = writer.wait();

    EXPECT_FALSE(writer.isBusy());
    EXPECT_FALSE(outcome.mirrorLost);
    ASSERT_TRUE(outcome.write.written.ok()) << outcome.write.written.error().toStdString();
    EXPECT_EQ(readBytes(path), hex("EF BB BF 6F 6E 65 0D 74 77 6F"));
    EXPECT_EQ(*outcome.write.written, FileIdentity::of(path));
    EXPECT_EQ(folder.entries(), QStringList{"a.txt"});
}

// Edits told after a write started, even before its worker has run, are for the next write.
TEST(AutosaveWriter, AWriteHoldsTheTextAsItWasWhenItStarted)
{
    NoteFolder folder;
    const QString path = folder.writeFile("a.txt", "old");
    AutosaveWriter writer;
    EditedText text(writer, "first line\nsecond line\n");
    text.replace(6, 4, "row");
    writer.start(path, LineBreak::Dos, FileIdentity::of(path));

    text.replace(0, text.length(), "late");
    const AutosaveWriter::Outcome outcome = writer.wait();

    ASSERT_TRUE(outcome.write.written.ok()) << outcome.write.written.error().toStdString();
    EXPECT_TRUE(sameBytes(noteBytes("first row\nsecond line\n", LineBreak::Dos), readBytes(path)));
    ASSERT_TRUE(writeNow(writer, path, LineBreak::Dos).write.written.ok());
    EXPECT_EQ(readBytes(path), ByteOrderMark + "late");
}

// A large note told as it is read, many MiB, is handed to the worker on the way: a write started among those
// pieces, and edits told after it, must still give the write exactly the text told before it.
TEST(AutosaveWriter, ALargeTextToldInPiecesIsWrittenAsItStoodAtTheStart)
{
    NoteFolder folder;
    const QString path = folder.writeFile("big.txt", "old");
    AutosaveWriter writer;
    const QByteArray piece = QByteArray("0123456789abcde\n").repeated(qsizetype(64) * 1024); // 1 MiB
    writer.resetMirror(40 * std::size_t(piece.size()));
    std::size_t told = 0;
    const auto append = [&](int pieces) {
        for (int i = 0; i < pieces; ++i, told += std::size_t(piece.size()))
            writer.insertIntoMirror(told, piece.constData(), std::size_t(piece.size()));
    };
    append(20);
    writer.eraseFromMirror(0, 10);

    writer.start(path, LineBreak::Unix, FileIdentity::of(path));
    told -= 10;
    append(20);
    const AutosaveWriter::Outcome outcome = writer.wait();

    ASSERT_TRUE(outcome.write.written.ok()) << outcome.write.written.error().toStdString();
    EXPECT_FALSE(outcome.mirrorLost);
    EXPECT_TRUE(sameBytes(ByteOrderMark + piece.repeated(20).mid(10), readBytes(path)));
    ASSERT_TRUE(writeNow(writer, path, LineBreak::Unix).write.written.ok());
    EXPECT_TRUE(sameBytes(ByteOrderMark + piece.repeated(40).mid(10), readBytes(path)));
}

// An edit that cannot have been made to the text told before it means a change was missed: the mirror is
// never written until it is taken again from the text itself.
struct LostCase {
    const char *name;
    void (*edit)(AutosaveWriter &writer);
};

using testsupport::PrintTo;

const LostCase lostCases[] = {
    {"insertion past the end", [](AutosaveWriter &w) { w.insertIntoMirror(9, "x", 1); }},
    {"erasure past the end", [](AutosaveWriter &w) { w.eraseFromMirror(5, 4); }},
};

class AutosaveWriterLost : public ::testing::TestWithParam<LostCase> {};

TEST_P(AutosaveWriterLost, AMirrorThatLostTheTextIsNotWrittenUntilRebuilt)
{
    NoteFolder folder;
    const QString path = folder.writeFile("a.txt", "old");
    AutosaveWriter writer;
    EditedText text(writer, "abcdefg");
    GetParam().edit(writer);
    EXPECT_FALSE(writer.mirrorFollows(text.length()));

    const AutosaveWriter::Outcome lost = writeNow(writer, path, LineBreak::Unix);
    EXPECT_TRUE(lost.mirrorLost);
    EXPECT_EQ(readBytes(path), "old");

    writer.rebuildMirror(text);
    EXPECT_TRUE(writer.mirrorFollows(text.length()));
    const AutosaveWriter::Outcome written = writeNow(writer, path, LineBreak::Unix);
    EXPECT_FALSE(written.mirrorLost);
    EXPECT_TRUE(written.write.written.ok());
    EXPECT_EQ(readBytes(path), ByteOrderMark + "abcdefg");
}

INSTANTIATE_TEST_SUITE_P(Cases, AutosaveWriterLost, ::testing::ValuesIn(lostCases), testsupport::RowName());

TEST(AutosaveWriter, AFailedWriteKeepsTheNoteAndCarriesTheReason)
{
    NoteFolder folder;
    const QString path = folder.writeFile("locked.txt", hex("EF BB BF 6F 6C 64"));
    ASSERT_TRUE(QFile::setPermissions(path, QFile::ReadOwner | QFile::ReadGroup | QFile::ReadOther));
    AutosaveWriter writer;
    const EditedText text(writer, "new text");

    const AutosaveWriter::Outcome outcome = writeNow(writer, path, LineBreak::Dos);

    EXPECT_FALSE(outcome.write.written.ok());
    EXPECT_FALSE(outcome.mirrorLost);
    EXPECT_EQ(outcome.write.change, OutsideChange::None);
    EXPECT_TRUE(outcome.write.written.error().startsWith(QStringLiteral("Cannot create file \"%1\". ").arg(path)))
        << outcome.write.written.error().toStdString();
    EXPECT_EQ(readBytes(path), hex("EF BB BF 6F 6C 64"));
    EXPECT_EQ(folder.entries(), QStringList{"locked.txt"});
}

TEST(AutosaveWriter, ANoteChangedBeforeTheWriteIsLeftAsTheOtherProgramWroteIt)
{
    NoteFolder folder;
    const QString path = folder.writeFile("a.txt", hex("EF BB BF 6F 6C 64"));
    const FileIdentity seen = FileIdentity::of(path);
    folder.writeFile("a.txt", hex("74 68 65 69 72 73 21"));
    AutosaveWriter writer;
    const EditedText text(writer, "new");
    writer.start(path, LineBreak::Dos, seen);

    const AutosaveWriter::Outcome outcome = writer.wait();

    EXPECT_FALSE(outcome.write.written.ok());
    EXPECT_EQ(outcome.write.change, OutsideChange::Changed);
    EXPECT_EQ(readBytes(path), hex("74 68 65 69 72 73 21"));
    EXPECT_EQ(folder.entries(), QStringList{"a.txt"});
}

TEST(AutosaveWriter, AnOutcomeIsTakenOnce)
{
    NoteFolder folder;
    const QString path = folder.path("b.txt");
    AutosaveWriter writer;
    const EditedText text(writer, "xyz");
    EXPECT_FALSE(writer.takeIfFinished().has_value()) << "nothing started";
    writer.start(path, LineBreak::Unix, FileIdentity::of(path));
    while (!writer.takeIfFinished())
        std::this_thread::yield();
    EXPECT_FALSE(writer.isBusy());
    EXPECT_FALSE(writer.takeIfFinished().has_value());
    EXPECT_EQ(readBytes(path), hex("EF BB BF 78 79 7A"));
}

} // namespace
} // namespace notes::test
