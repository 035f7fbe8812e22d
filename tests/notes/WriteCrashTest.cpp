#include "NoteFixture.h"

#include "notes/NoteFile.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstdio>
#include <random>

#include <sys/wait.h>
#include <unistd.h>

// A process killed at any moment of a write leaves the note whole: the complete text of the last write that
// was renamed into place, or of the one before. The only trace of the killed write is one hidden temporary
// file, which the next write of that note removes; a guarded write, which exchanges its file with the note,
// may instead leave the old note under that hidden name.
namespace notes::test {
namespace {

const QByteArray Mark("\xEF\xBB\xBF");

// Version n of the note: big enough that a kill often lands inside the write, and every byte tells n.
QByteArray version(int n)
{
    const QByteArray line = "version " + QByteArray::number(n) + " of the note\n";
    return line.repeated(256 * 1024 / int(line.size()));
}

// The version the bytes on disk are a complete copy of, or -1.
int versionOnDisk(const QByteArray &bytes)
{
    if (!bytes.startsWith(Mark + "version "))
        return -1;
    const int n = bytes.mid(Mark.size() + 8, bytes.indexOf(' ', Mark.size() + 8) - Mark.size() - 8).toInt();
    return bytes == Mark + version(n) ? n : -1;
}

struct CrashCase {
    const char *name;
    bool guarded; // each write expects the note the previous one left, as autosave does
};

void PrintTo(const CrashCase &row, std::ostream *out)
{
    *out << row.name;
}

[[noreturn]] void writeForever(const QString &path, int first, bool guarded)
{
    FileIdentity expected = FileIdentity::of(path);
    for (int n = first;; ++n) {
        const QByteArray text = version(n);
        if (!guarded) {
            if (!writeNote(path, text, LineBreak::Unix))
                ::_exit(1);
            continue;
        }
        const GuardedWrite written =
            writeNoteIfUnchanged(path, text.constData(), std::size_t(text.size()), LineBreak::Unix, expected);
        if (!written.written)
            ::_exit(1);
        expected = *written.written;
    }
}

class WriteCrash : public ::testing::TestWithParam<CrashCase> {};

TEST_P(WriteCrash, KilledAtRandomMomentsTheNoteIsAlwaysAWholeVersion)
{
    const NoteFolder folder;
    const QString path = folder.path("note.txt");
    ASSERT_TRUE(writeNote(path, version(0), LineBreak::Unix));
    std::mt19937 random(20261216);
    int leftovers = 0;
    int newest = 0;
    for (int kill = 0; kill < 50; ++kill) {
        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0)
            writeForever(path, newest + 1, GetParam().guarded);
        ::usleep(std::uniform_int_distribution<useconds_t>(0, 20000)(random));
        ::kill(child, SIGKILL);
        int status = 0;
        ASSERT_EQ(::waitpid(child, &status, 0), child);
        ASSERT_TRUE(WIFSIGNALED(status)) << "the writer stopped on its own: a write failed";

        const int onDisk = versionOnDisk(readBytes(path));
        ASSERT_GE(onDisk, newest) << "kill " << kill << ": the note is not a whole version";
        newest = onDisk;
        QStringList entries = folder.entries();
        ASSERT_TRUE(entries.removeOne("note.txt"));
        ASSERT_LE(entries.size(), 1) << qPrintable(entries.join(", "));
        if (!entries.isEmpty()) {
            ASSERT_TRUE(entries.first().startsWith(u'.')) << "a leftover the tree would show";
            ++leftovers;
            ASSERT_TRUE(writeNote(path, version(newest), LineBreak::Unix));
            ASSERT_EQ(folder.entries(), QStringList{"note.txt"}) << "the next write removes the leftover";
        }
    }
    RecordProperty("killsLeavingALeftover", leftovers);
    std::printf("50 kills, %d left a hidden leftover, newest version %d\n", leftovers, newest);
}

const CrashCase crashCases[] = {{"unguarded", false}, {"guarded", true}};

INSTANTIATE_TEST_SUITE_P(Table, WriteCrash, ::testing::ValuesIn(crashCases),
                         [](const auto &row) { return std::string(row.param.name); });

} // namespace
} // namespace notes::test
