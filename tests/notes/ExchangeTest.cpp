#include "NoteFixture.h"

#include "notes/AtomicReplace.h"
#include "notes/NoteFile.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>

#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <string>
#include <tuple>

#include <unistd.h>

// A guarded write compares the note with what it expects and replaces it in one exchange: another program
// that renames its file over the note, or removes it, at any moment of the write keeps its change, and the
// write reports it instead of a success.
namespace notes::test {
namespace {

const QByteArray Mark("\xEF\xBB\xBF");

struct NotePaths {
    QString written; // the path the editor writes to
    QString target;  // where the note's bytes live: the same, or a link's target
};

struct NoteKind {
    const char *name;
    std::function<NotePaths(const NoteFolder &)> make; // the note, holding Mark + "old"
};

struct OutsideAction {
    const char *name;
    std::optional<AtomicReplace::Moment> moment; // none: nobody else acts
    bool removes;                                // else another program saves by renaming its file over the note
};

void PrintTo(const NoteKind &row, std::ostream *out)
{
    *out << row.name;
}

void PrintTo(const OutsideAction &row, std::ostream *out)
{
    *out << row.name;
}

// Every hidden entry under the folder, links' folders included.
QStringList hiddenEntries(const NoteFolder &folder)
{
    QStringList hidden;
    QDirIterator entries(folder.path(QString()), QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                         QDirIterator::Subdirectories);
    while (entries.hasNext()) {
        const QString name = QFileInfo(entries.next()).fileName();
        if (name.startsWith(u'.'))
            hidden += name;
    }
    return hidden;
}

class Exchange : public ::testing::TestWithParam<std::tuple<NoteKind, OutsideAction>> {
protected:
    NoteFolder m_folder;
};

TEST_P(Exchange, KeepsAnOutsideChangeAtAnyMomentAndReportsIt)
{
    const auto &[kind, action] = GetParam();
    const NotePaths note = kind.make(m_folder);
    const FileIdentity seen = FileIdentity::of(note.written);
    const auto outside = [&, removes = action.removes] { // clang 14 cannot capture a structured binding
        if (removes) {
            ASSERT_EQ(::unlink(QFile::encodeName(note.target).constData()), 0);
        } else {
            const QString theirs = m_folder.writeFile("sync.tmp", "theirs");
            ASSERT_EQ(::rename(QFile::encodeName(theirs).constData(), QFile::encodeName(note.target).constData()), 0);
        }
    };
    std::optional<AtMoment> hook;
    if (action.moment)
        hook.emplace(*action.moment, outside);

    const GuardedWrite written = writeNoteIfUnchanged(note.written, "mine", 4, LineBreak::Dos, seen);

    if (!action.moment) {
        ASSERT_EQ(written.written.errorOr({}), QString());
        EXPECT_EQ(readBytes(note.target), Mark + "mine");
        EXPECT_EQ(*written.written, FileIdentity::of(note.written)) << "the next write expects what this one wrote";
    } else if (action.removes) {
        EXPECT_EQ(written.change, OutsideChange::Removed);
        EXPECT_FALSE(QFileInfo::exists(note.target)) << "a removed note is not brought back";
    } else {
        EXPECT_EQ(written.change, OutsideChange::Changed);
        EXPECT_EQ(readBytes(note.target), "theirs");
    }
    EXPECT_EQ(QFileInfo(note.written).isSymLink(), note.written != note.target) << "a link stays a link";
    EXPECT_EQ(hiddenEntries(m_folder), QStringList()) << "no temporary file left";
}

const NoteKind noteKinds[] = {
    {"plain",
     [](const NoteFolder &f) {
         return NotePaths{f.writeFile("note.txt", Mark + "old"), f.path("note.txt")};
     }},
    {"name_of_255_bytes",
     [](const NoteFolder &f) {
         const QString path = f.writeFile(nameOfBytes(255, QStringLiteral("中")), Mark + "old");
         return NotePaths{path, path};
     }},
    {"linked_from_another_folder",
     [](const NoteFolder &f) {
         QDir(f.path(QString())).mkdir("sub");
         const QString target = f.writeFile("sub/target.txt", Mark + "old");
         ::symlink("sub/target.txt", QFile::encodeName(f.path("link.txt")).constData());
         return NotePaths{f.path("link.txt"), target};
     }},
};

const OutsideAction outsideActions[] = {
    {"nobody_else", std::nullopt, false},
    {"renamed_over_after_the_check", AtomicReplace::Moment::AfterCheck, false},
    {"renamed_over_after_the_replace", AtomicReplace::Moment::AfterReplace, false},
    {"removed_after_the_check", AtomicReplace::Moment::AfterCheck, true},
    {"removed_after_the_replace", AtomicReplace::Moment::AfterReplace, true},
};

INSTANTIATE_TEST_SUITE_P(Table, Exchange,
                         ::testing::Combine(::testing::ValuesIn(noteKinds), ::testing::ValuesIn(outsideActions)),
                         [](const auto &row) {
                             return std::string(std::get<0>(row.param).name) + "_" + std::get<1>(row.param).name;
                         });

// Another program saves over the note after our check, then removes what it finds at the note's name, which
// by then is ours: its own bytes came out of our exchange and go back to the note instead of staying hidden
// under our temporary name, where the next write would clean them up.
TEST(ExchangeBack, TheirFileReturnsAloneWhenOursWasRemovedMeanwhile)
{
    const NoteFolder folder;
    const QString path = folder.writeFile("note.txt", Mark + "old");
    const FileIdentity seen = FileIdentity::of(path);
    const AtMoment afterCheck(AtomicReplace::Moment::AfterCheck, [&] {
        const QString theirs = folder.writeFile("sync.tmp", "theirs");
        EXPECT_EQ(::rename(QFile::encodeName(theirs).constData(), QFile::encodeName(path).constData()), 0);
    });
    const AtMoment afterReplace(AtomicReplace::Moment::AfterReplace, [&] { QFile::remove(path); });

    const GuardedWrite written = writeNoteIfUnchanged(path, "mine", 4, LineBreak::Dos, seen);

    EXPECT_EQ(written.change, OutsideChange::Changed);
    EXPECT_EQ(readBytes(path), "theirs");
    EXPECT_EQ(folder.entries(), QStringList{"note.txt"});
}

// A note that was missing when last seen is written only while it is still missing.
TEST(MissingNote, ANoteCreatedRightBeforeTheGuardedWriteIsKept)
{
    const NoteFolder folder;
    const QString path = folder.path("note.txt");
    const FileIdentity seen = FileIdentity::of(path);
    ASSERT_FALSE(seen.exists);
    const AtMoment afterCheck(AtomicReplace::Moment::AfterCheck, [&] { folder.writeFile("note.txt", "theirs"); });

    const GuardedWrite written = writeNoteIfUnchanged(path, "mine", 4, LineBreak::Dos, seen);

    EXPECT_EQ(written.change, OutsideChange::Changed);
    EXPECT_EQ(readBytes(path), "theirs");
    EXPECT_EQ(folder.entries(), QStringList{"note.txt"});
}

// A new note never replaces a file that another program put at its name while it was being written.
TEST(NewNote, ANameTakenWhileItIsWrittenIsRefusedAndKept)
{
    const NoteFolder folder;
    const QString path = folder.path("new.txt");
    const AtMoment beforeCheck(AtomicReplace::Moment::BeforeCheck, [&] { folder.writeFile("new.txt", "theirs"); });

    const base::Result<FileIdentity> written = writeNewNote(path, "mine", 4, LineBreak::Dos).written;

    EXPECT_EQ(written.error(), QStringLiteral("Cannot create file \"%1\". File exists").arg(path));
    EXPECT_EQ(readBytes(path), "theirs");
    EXPECT_EQ(folder.entries(), QStringList{"new.txt"});
}

} // namespace
} // namespace notes::test
