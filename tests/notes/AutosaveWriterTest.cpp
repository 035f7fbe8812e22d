#include "notes/NoteFixture.h"

#include "notes/AutosaveWriter.h"
#include "notes/FileIdentity.h"

#include <gtest/gtest.h>

#include <QFile>

#include <cstring>
#include <thread>

// The writer needs no application object: it is driven here the way the note session drives it, by filling the
// snapshot buffer, starting the write and waiting for its outcome.
namespace notes::test {
namespace {

void startWrite(AutosaveWriter &writer, const QString &path, const QByteArray &text, LineBreak form)
{
    char *buffer = writer.prepareBuffer(std::size_t(text.size()));
    std::memcpy(buffer, text.constData(), std::size_t(text.size()));
    writer.start(path, std::size_t(text.size()), form);
}

TEST(AutosaveWriter, WritesTheSnapshotInTheNotesFormAndReportsTheWrittenFile)
{
    NoteFolder folder;
    const QString path = folder.writeFile("a.txt", hex("EF BB BF 6F 6C 64"));
    AutosaveWriter writer;
    startWrite(writer, path, QByteArray("one\ntwo"), LineBreak::Mac);
    ASSERT_TRUE(writer.isBusy());

    const AutosaveWriter::Outcome outcome = writer.wait();

    EXPECT_FALSE(writer.isBusy());
    ASSERT_TRUE(outcome.result.ok()) << outcome.result.error().toStdString();
    EXPECT_EQ(readBytes(path), hex("EF BB BF 6F 6E 65 0D 74 77 6F"));
    EXPECT_EQ(outcome.identity, FileIdentity::of(path));
    EXPECT_TRUE(outcome.identity.exists);
}

TEST(AutosaveWriter, AFailedWriteKeepsTheNoteAndCarriesTheReason)
{
    NoteFolder folder;
    const QString path = folder.writeFile("locked.txt", hex("EF BB BF 6F 6C 64"));
    ASSERT_TRUE(QFile::setPermissions(path, QFile::ReadOwner | QFile::ReadGroup | QFile::ReadOther));
    AutosaveWriter writer;
    startWrite(writer, path, QByteArray("new"), LineBreak::Dos);

    const AutosaveWriter::Outcome outcome = writer.wait();

    EXPECT_FALSE(outcome.result.ok());
    EXPECT_TRUE(outcome.result.error().startsWith(QStringLiteral("Cannot create file \"%1\". ").arg(path)))
        << outcome.result.error().toStdString();
    EXPECT_EQ(readBytes(path), hex("EF BB BF 6F 6C 64"));
}

TEST(AutosaveWriter, AnOutcomeIsTakenOnce)
{
    NoteFolder folder;
    const QString path = folder.path("b.txt");
    AutosaveWriter writer;
    startWrite(writer, path, QByteArray("x"), LineBreak::Unix);
    while (!writer.takeIfFinished())
        std::this_thread::yield();
    EXPECT_FALSE(writer.isBusy());
    EXPECT_FALSE(writer.takeIfFinished().has_value());
    EXPECT_EQ(readBytes(path), hex("EF BB BF 78"));
}

} // namespace
} // namespace notes::test
