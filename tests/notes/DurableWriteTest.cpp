#include "NoteFixture.h"

#include "notes/ConflictCopy.h"

#include "support/DurableFault.h"

#include <gtest/gtest.h>

#include <QDateTime>

#include <cerrno>
#include <tuple>

namespace notes::test {
namespace {

using testsupport::DurableStepRow;
using testsupport::PrintTo;

struct Writer {
    const char *name;
    base::Result<> (*write)(const QString &path, const QByteArray &text);
};

base::Result<> plainWrite(const QString &path, const QByteArray &text)
{
    return writeNote(path, text, LineBreak::Dos);
}

// As autosave writes: guarded by what the note was, which goes through the exchange of the two files.
base::Result<> guardedWrite(const QString &path, const QByteArray &text)
{
    const GuardedWrite written =
        writeNoteIfUnchanged(path, text.constData(), std::size_t(text.size()), LineBreak::Dos, FileIdentity::of(path));
    if (!written.written)
        return base::failure(written.written.error());
    return {};
}

const Writer Writers[] = {{"plain", plainWrite}, {"guarded", guardedWrite}};

class FailedDurableStep : public testing::TestWithParam<std::tuple<Writer, DurableStepRow>> {};

// A write whose bytes or name may not have reached the disk is reported as failed, so the editor keeps the
// text and tries again; the note then holds the old bytes or the new ones, never a mixture.
TEST_P(FailedDurableStep, FailsTheWrite)
{
    const auto &[writer, row] = GetParam();
    const NoteFolder folder;
    const QString path = folder.writeFile(QStringLiteral("note.txt"), ByteOrderMark + "old");
    const testsupport::DurableFault fault(row.step, EIO);

    const base::Result<> written = writer.write(path, "new\ntext");

    ASSERT_FALSE(written.ok());
    EXPECT_EQ(written.error(), QStringLiteral("Cannot create file \"%1\". Input/output error").arg(path));
    const bool beforeTheRename = row.step == base::DurableStep::FlushData;
    EXPECT_TRUE(sameBytes(ByteOrderMark + (beforeTheRename ? "old" : "new\r\ntext"), readBytes(path)));
    EXPECT_EQ(folder.entries(), QStringList{QStringLiteral("note.txt")}); // no temporary file left
}

INSTANTIATE_TEST_SUITE_P(Steps, FailedDurableStep,
                         testing::Combine(testing::ValuesIn(Writers), testing::ValuesIn(testsupport::DurableSteps)),
                         [](const auto &test) {
                             return std::string(std::get<0>(test.param).name) + "_" + std::get<1>(test.param).name;
                         });

// A conflict copy whose close or folder flush fails stands at its name all the same: the failure is
// reported once, and no further numbered copies are made as if another program had taken the name.
class LateFailedConflictCopy : public testing::TestWithParam<DurableStepRow> {};

TEST_P(LateFailedConflictCopy, LeavesOneCopyAndSaysSo)
{
    const NoteFolder folder;
    const QString note = folder.writeFile(QStringLiteral("note.txt"), ByteOrderMark + "theirs");
    const testsupport::DurableFault fault(GetParam().step, EIO);

    const base::Result<QString> copied =
        writeConflictCopy(note, QString(), "mine", 4, LineBreak::Dos, QDateTime(QDate(2027, 1, 2), QTime(9, 30)));

    EXPECT_FALSE(copied.ok());
    EXPECT_EQ(folder.entries().size(), 2) << folder.entries().join(u", ").toStdString();
}

INSTANTIATE_TEST_SUITE_P(Steps, LateFailedConflictCopy,
                         testing::Values(testsupport::DurableSteps[1], testsupport::DurableSteps[2]),
                         [](const auto &test) { return std::string(test.param.name); });

} // namespace
} // namespace notes::test
