#include "notes/NoteFixture.h"

#include "notes/AutosaveWriter.h"
#include "notes/FileIdentity.h"

#include <gtest/gtest.h>

#include <QFile>

#include <algorithm>
#include <chrono>
#include <functional>
#include <thread>

// The writer needs no application object: it is driven here the way the note session drives it, by starting
// a write, staging it step by step while the text is edited, and taking its outcome.
namespace notes::test {
namespace {

using testsupport::PrintTo;

// A text as an editor keeps it: handed out in short runs (as around an editor's gap), and telling the writer
// before each edit where the text starts to change, as the editor does.
class EditedText : public TextSource {
public:
    explicit EditedText(QByteArray text)
        : m_text(std::move(text))
    {}

    void tell(AutosaveWriter &writer) { m_writer = &writer; }

    void replace(std::size_t position, std::size_t removed, const QByteArray &inserted)
    {
        if (m_writer)
            m_writer->textChangesFrom(position);
        m_text.replace(qsizetype(position), qsizetype(removed), inserted);
    }

    const QByteArray &bytes() const { return m_text; }
    std::size_t length() const override { return std::size_t(m_text.size()); }
    std::string_view runAt(std::size_t position, std::size_t most) const override
    {
        return {m_text.constData() + position, std::min({most, RunBytes, length() - position})};
    }

    static constexpr std::size_t RunBytes = 3;

private:
    QByteArray m_text;
    AutosaveWriter *m_writer = nullptr;
};

// The bytes a note holds for text (LF breaks) in form.
QByteArray noteBytes(QByteArray text, LineBreak form)
{
    const char *separator = form == LineBreak::Dos    ? "\r\n"
                            : form == LineBreak::Mac  ? "\r"
                            : form == LineBreak::Unix ? "\n"
                                                      : "\xE2\x80\xA8";
    return ByteOrderMark + text.replace("\n", separator);
}

AutosaveWriter::Outcome writeWhole(AutosaveWriter &writer, const TextSource &text, const QString &path, LineBreak form)
{
    writer.start(text, path, form, FileIdentity::of(path));
    return writer.wait();
}

TEST(AutosaveWriter, WritesTheTextInTheNotesFormAndReportsTheWrittenFile)
{
    NoteFolder folder;
    const QString path = folder.writeFile("a.txt", hex("EF BB BF 6F 6C 64"));
    AutosaveWriter writer;
    const EditedText text("one\ntwo");
    writer.start(text, path, LineBreak::Mac, FileIdentity::of(path));
    ASSERT_TRUE(writer.isBusy());

    const AutosaveWriter::Outcome outcome = writer.wait();

    EXPECT_FALSE(writer.isBusy());
    ASSERT_TRUE(outcome.written.ok()) << outcome.written.error().toStdString();
    EXPECT_EQ(readBytes(path), hex("EF BB BF 6F 6E 65 0D 74 77 6F"));
    EXPECT_EQ(*outcome.written, FileIdentity::of(path));
    EXPECT_EQ(folder.entries(), QStringList{"a.txt"});
}

// Text edited while its write is staged, a few bytes per step: the note must receive the text as it was when
// the last byte was staged, whichever part the edits touched.
struct EditWhileStaging {
    const char *name;
    LineBreak form;
    std::function<void(EditedText &)> edit; // after 8 of the text's bytes are staged
};

const QByteArray EditedOriginal("first line\nsecond line\nthird line\n");

std::vector<EditWhileStaging> editsWhileStaging()
{
    return {
        {"append at the end", LineBreak::Unix, [](EditedText &t) { t.replace(t.length(), 0, "more\n"); }},
        {"insert after the staged part", LineBreak::Dos, [](EditedText &t) { t.replace(20, 0, "\nnew\n"); }},
        {"insert right at the staged end", LineBreak::Dos, [](EditedText &t) { t.replace(8, 0, "X\n"); }},
        {"insert at the start", LineBreak::Unix, [](EditedText &t) { t.replace(0, 0, "top\n"); }},
        {"insert at the start, long breaks", LineBreak::Dos, [](EditedText &t) { t.replace(0, 0, "top\n"); }},
        {"delete across the staged end", LineBreak::Dos, [](EditedText &t) { t.replace(5, 10, ""); }},
        {"delete a staged break", LineBreak::Dos, [](EditedText &t) { t.replace(4, 8, ""); }},
        {"delete everything", LineBreak::Dos, [](EditedText &t) { t.replace(0, t.length(), ""); }},
        {"several edits, earliest last", LineBreak::Unicode,
         [](EditedText &t) {
             t.replace(30, 0, "a\n");
             t.replace(7, 0, "b\n");
             t.replace(1, 3, "");
         }},
    };
}

class AutosaveWriterEdits : public ::testing::TestWithParam<EditWhileStaging> {};

TEST_P(AutosaveWriterEdits, TheNoteGetsTheTextAsItIsWhenStagingEnds)
{
    const EditWhileStaging &row = GetParam();
    NoteFolder folder;
    const QString path = folder.writeFile("a.txt", "old");
    AutosaveWriter writer(4);
    EditedText text(EditedOriginal);
    text.tell(writer);
    writer.start(text, path, row.form, FileIdentity::of(path));
    ASSERT_TRUE(writer.stageSome());
    ASSERT_TRUE(writer.stageSome());
    ASSERT_TRUE(writer.isStaging());

    row.edit(text);
    const AutosaveWriter::Outcome outcome = writer.wait();

    ASSERT_TRUE(outcome.written.ok()) << outcome.written.error().toStdString();
    EXPECT_TRUE(sameBytes(noteBytes(text.bytes(), row.form), readBytes(path)));
    EXPECT_EQ(folder.entries(), QStringList{"a.txt"});
}

INSTANTIATE_TEST_SUITE_P(Cases, AutosaveWriterEdits, ::testing::ValuesIn(editsWhileStaging()), testsupport::RowName());

TEST(AutosaveWriter, AnEditAfterTheWholeTextIsStagedIsLeftForTheNextWrite)
{
    NoteFolder folder;
    const QString path = folder.writeFile("a.txt", "old");
    AutosaveWriter writer(4);
    EditedText text("abcdefgh");
    text.tell(writer);
    writer.start(text, path, LineBreak::Unix, FileIdentity::of(path));
    while (writer.stageSome()) {}
    EXPECT_FALSE(writer.isStaging());

    text.replace(0, 0, "late ");
    EXPECT_TRUE(writer.wait().written.ok());
    EXPECT_EQ(readBytes(path), ByteOrderMark + "abcdefgh");

    EXPECT_TRUE(writeWhole(writer, text, path, LineBreak::Unix).written.ok());
    EXPECT_EQ(readBytes(path), ByteOrderMark + "late abcdefgh");
}

// A small note's write copies the text, from every run it is kept in, when it starts: edits from then on, even
// before the worker has run, are for the next write.
TEST(AutosaveWriter, ACopiedWriteHoldsTheTextAsItWasWhenItStarted)
{
    NoteFolder folder;
    const QString path = folder.writeFile("a.txt", "old");
    AutosaveWriter writer;
    EditedText text(EditedOriginal);
    text.tell(writer);
    writer.startCopy(text, path, LineBreak::Dos, FileIdentity::of(path));
    EXPECT_FALSE(writer.isStaging());

    text.replace(0, text.length(), "late");
    const AutosaveWriter::Outcome outcome = writer.wait();

    ASSERT_TRUE(outcome.written.ok()) << outcome.written.error().toStdString();
    EXPECT_TRUE(sameBytes(noteBytes(EditedOriginal, LineBreak::Dos), readBytes(path)));
    EXPECT_EQ(*outcome.written, FileIdentity::of(path));
    EXPECT_EQ(folder.entries(), QStringList{"a.txt"});
}

// A write of EditedOriginal over a note, started with 4-byte stages and the given staging limit, its text
// telling the writer of every edit.
struct StartedWrite {
    explicit StartedWrite(std::chrono::milliseconds stagingLimit)
        : writer(4, stagingLimit)
    {
        text.tell(writer);
        writer.start(text, path, LineBreak::Unix, FileIdentity::of(path));
    }

    NoteFolder folder;
    const QString path = folder.writeFile("a.txt", "old");
    AutosaveWriter writer;
    EditedText text{EditedOriginal};
};

// Every key before the staged part takes the staging back: while the limit has not passed, steady typing near
// the start keeps the write staging, and what is written in the end is the text as it was last staged.
TEST(AutosaveWriter, KeysTypedBeforeTheStagedPartTakeTheStagingBack)
{
    StartedWrite write(std::chrono::hours(1));
    for (int key = 0; key < 3 * int(EditedOriginal.size()); ++key) {
        ASSERT_TRUE(write.writer.stageSome()) << "staged in full after " << key << " keys";
        write.text.replace(0, 0, "k");
    }
    while (write.writer.stageSome()) {}

    EXPECT_TRUE(write.writer.wait().written.ok());
    EXPECT_TRUE(sameBytes(noteBytes(write.text.bytes(), LineBreak::Unix), readBytes(write.path)));
}

// A write may not be put off for good that way: once it has staged for its limit, the next step stages the
// rest, keys or not.
TEST(AutosaveWriter, AWriteOverItsStagingLimitStagesTheRestAtOnce)
{
    StartedWrite write(std::chrono::milliseconds(0));
    write.text.replace(0, 0, "k");

    EXPECT_FALSE(write.writer.stageSome());
    write.text.replace(0, 0, "late ");
    EXPECT_TRUE(write.writer.wait().written.ok());
    EXPECT_TRUE(sameBytes(noteBytes("k" + EditedOriginal, LineBreak::Unix), readBytes(write.path)));
}

TEST(AutosaveWriter, AFailedWriteKeepsTheNoteAndCarriesTheReason)
{
    NoteFolder folder;
    const QString path = folder.writeFile("locked.txt", hex("EF BB BF 6F 6C 64"));
    ASSERT_TRUE(QFile::setPermissions(path, QFile::ReadOwner | QFile::ReadGroup | QFile::ReadOther));
    AutosaveWriter writer(4);
    const EditedText text("new text");

    const AutosaveWriter::Outcome outcome = writeWhole(writer, text, path, LineBreak::Dos);

    EXPECT_FALSE(outcome.written.ok());
    EXPECT_EQ(outcome.change, OutsideChange::None);
    EXPECT_TRUE(outcome.written.error().startsWith(QStringLiteral("Cannot create file \"%1\". ").arg(path)))
        << outcome.written.error().toStdString();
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
    const EditedText text("new");
    writer.start(text, path, LineBreak::Dos, seen);

    const AutosaveWriter::Outcome outcome = writer.wait();

    EXPECT_FALSE(outcome.written.ok());
    EXPECT_EQ(outcome.change, OutsideChange::Changed);
    EXPECT_EQ(readBytes(path), hex("74 68 65 69 72 73 21"));
    EXPECT_EQ(folder.entries(), QStringList{"a.txt"});
}

TEST(AutosaveWriter, AnOutcomeIsTakenOnceAndOnlyAfterStaging)
{
    NoteFolder folder;
    const QString path = folder.path("b.txt");
    AutosaveWriter writer(2);
    const EditedText text("xyz");
    writer.start(text, path, LineBreak::Unix, FileIdentity::of(path));
    EXPECT_FALSE(writer.takeIfFinished().has_value()) << "still staging";
    while (writer.stageSome()) {}
    while (!writer.takeIfFinished())
        std::this_thread::yield();
    EXPECT_FALSE(writer.isBusy());
    EXPECT_FALSE(writer.takeIfFinished().has_value());
    EXPECT_EQ(readBytes(path), hex("EF BB BF 78 79 7A"));
}

TEST(AutosaveWriter, AWriteAbandonedWhileStagingLeavesTheNoteAndNoTemporaryFile)
{
    NoteFolder folder;
    const QString path = folder.writeFile("a.txt", "old");
    const EditedText text("a longer new text");
    {
        AutosaveWriter writer(4);
        writer.start(text, path, LineBreak::Unix, FileIdentity::of(path));
        ASSERT_TRUE(writer.stageSome());
    }
    EXPECT_EQ(readBytes(path), "old");
    EXPECT_EQ(folder.entries(), QStringList{"a.txt"});
}

} // namespace
} // namespace notes::test
