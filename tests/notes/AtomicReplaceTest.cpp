/*
 * Checks on a real file system how a note's bytes are put on disk: under long, very deep and
 * undecodable names, through symbolic links, and while another program changes the same file. The
 * tests share one pattern: a NoteFolder sets the scene, one of the write functions runs, and the
 * resulting bytes and, in many tests, the folder's entries are compared. The guarded tests take a
 * FileIdentity first, then run the outside change from a hook inside the write, so the change
 * lands between those two steps. POSIX calls set up states that Qt's file classes cannot make or
 * reach.
 */
#include "NoteFixture.h"

#include "notes/AtomicReplace.h"
#include "notes/NoteFile.h"
#include "notes/TemporaryFile.h"

#include "base/FileNames.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <functional>
#include <string>
#include <vector>

namespace notes::test {
namespace {

// The UTF-8 byte order mark. Written notes are expected to start with it even where the file they
// replace had none.
const QByteArray Mark("\xEF\xBB\xBF");

// A length is counted in UTF-8 bytes, not characters, because that is what a folder limits: "中"
// takes three bytes, so a 255-byte name of it has far fewer than 255 characters.
struct NameCase {
    std::string name;
    int bytes;
    QString character;
};

// GoogleTest finds this overload by argument-dependent lookup, so it must stay in the namespace of
// NameCase. Without it a failing row is printed as raw bytes.
void PrintTo(const NameCase &row, std::ostream *out)
{
    *out << row.name;
}

class NoteNameLength : public ::testing::TestWithParam<NameCase> {
protected:
    // GoogleTest builds a new fixture object for each row, so no row sees another's files.
    NoteFolder m_folder;
};

// The temporary name does not grow with the note's: a 255-byte name, the longest a folder takes, is written
// like any other, and nothing but the note is left beside it.
TEST_P(NoteNameLength, IsWrittenTwiceAndLeavesOnlyTheNote)
{
    const QString name = nameOfBytes(GetParam().bytes, GetParam().character);
    ASSERT_EQ(name.toUtf8().size(), GetParam().bytes);
    const QString path = m_folder.path(name);

    // The error text is compared, rather than a plain success flag, so that a failure prints its
    // reason.
    ASSERT_EQ(writeNote(path, QByteArray("one"), LineBreak::Dos).errorOr({}), QString());
    // The first write creates the note and this one has to replace it, so each name goes through
    // both cases.
    ASSERT_EQ(writeNote(path, QByteArray("two\nlines"), LineBreak::Dos).errorOr({}), QString());

    EXPECT_EQ(readBytes(path), Mark + "two\r\nlines");
    EXPECT_EQ(m_folder.entries(), QStringList{name});
}

// The row's name becomes part of the test's name, so it must be unique and hold only letters,
// digits and underscores.
INSTANTIATE_TEST_SUITE_P(Names, NoteNameLength,
                         ::testing::Values(NameCase{"ascii1", 5, "a"}, NameCase{"ascii100", 100, "a"},
                                           NameCase{"ascii248", 248, "a"}, NameCase{"ascii249", 249, "a"},
                                           NameCase{"ascii255", 255, "a"}, NameCase{"cjk100", 100, "中"},
                                           NameCase{"cjk248", 248, "中"}, NameCase{"cjk249", 249, "中"},
                                           NameCase{"cjk255", 255, "中"}),
                         [](const auto &row) { return row.param.name; });

TEST(TemporaryName, IsHiddenShortOfFixedLengthAndOwnPerNoteAndSlot)
{
    const QByteArray first = TemporaryFile::name("a.txt", 0);
    // 251 bytes and ".txt" make a 255-byte note name, paired with the highest slot. An equal size
    // therefore shows that neither the note's length nor the slot's number lengthens the result.
    const QByteArray longName = TemporaryFile::name(QByteArray(251, 'x') + ".txt", TemporaryFile::Slots - 1);
    EXPECT_TRUE(first.startsWith('.'));
    EXPECT_EQ(first.size(), longName.size());
    EXPECT_LE(first.size(), 32);
    EXPECT_EQ(TemporaryFile::name("a.txt", 0), first) << "the same note finds its leftovers again";
    EXPECT_NE(TemporaryFile::name("b.txt", 0), first);
    EXPECT_NE(TemporaryFile::name("a.txt", 1), first) << "a second writer of the note needs a name of its own";
}

// The folder's path with its trailing "/".
QString folderPrefix(const NoteFolder &folder)
{
    return folder.path(QStringLiteral("x")).chopped(1);
}

// Folders nested until the note's full path is far beyond PATH_MAX; made relative to a descriptor, as
// nothing else can reach them.
QString deepFolder(const NoteFolder &folder)
{
    QString path = folderPrefix(folder);
    int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_DIRECTORY);
    const QByteArray component(200, 'd');
    // Each level adds 200 bytes and a slash, so 25 levels add 5025 bytes, past the 4096 the test
    // asks for, while each single name stays below the 255-byte limit.
    for (int level = 0; level < 25; ++level) {
        EXPECT_EQ(::mkdirat(fd, component.constData(), 0755), 0);
        // The child is opened before its parent is closed because openat resolves the name against
        // the parent's descriptor. Only one level is held open from one round to the next.
        const int next = ::openat(fd, component.constData(), O_RDONLY | O_DIRECTORY);
        ::close(fd);
        fd = next;
        path += QString::fromLatin1(component) + u'/';
    }
    ::close(fd);
    return path;
}

// Removes a file or folder by descriptor: the temporary folder's own removal cannot reach beyond PATH_MAX.
void removeDeep(const QString &path, int flags)
{
    const base::ParentFolder parent = base::openParentFolder(base::encodeFileName(path));
    // A parent that cannot be opened, as when the chain was not fully built, is passed over
    // without a failure.
    if (parent.folder.valid()) {
        // Only the last name is handed to the system, so the length of the full path does not
        // matter. The flags are 0 for a file and AT_REMOVEDIR for a folder.
        EXPECT_EQ(::unlinkat(parent.folder.get(), parent.name.constData(), flags), 0);
    }
}

// Empties the deep chain, deepest first, however the test ended.
struct DeepCleanup {
    QString note;
    ~DeepCleanup()
    {
        // The note goes first, since a folder can be removed only once it is empty.
        removeDeep(note, 0);
        // Starts at the folder holding the note and cuts one component per round. The trailing d's
        // tell the chain from the temporary folder above it, where the loop has to stop.
        for (QString folder = note.left(note.lastIndexOf(u'/')); folder.endsWith(QStringLiteral("ddddd"));
             folder = folder.left(folder.lastIndexOf(u'/')))
            removeDeep(folder, AT_REMOVEDIR);
    }
};

TEST(AtomicReplace, NoteDeeperThanPathMaxIsWrittenAndReadBack)
{
    const NoteFolder folder;
    const QString path = deepFolder(folder) + QStringLiteral("深.txt");
    // Declared after the folder, so it is destroyed before it and the chain is gone when the
    // folder removes itself.
    const DeepCleanup cleanup{path};
    ASSERT_GT(path.toUtf8().size(), 4096);

    ASSERT_EQ(writeNote(path, QByteArray("first"), LineBreak::Dos).errorOr({}), QString());
    // Uses another line break than the first write, so the form read back must come from this one.
    ASSERT_EQ(writeNote(path, QByteArray("deep\nnote"), LineBreak::Unix).errorOr({}), QString());
    NoteText note;
    ASSERT_EQ(readNote(path, note).errorOr({}), QString());

    EXPECT_EQ(note.text, "deep\nnote");
    EXPECT_EQ(note.form, LineBreak::Unix);
}

TEST(AtomicReplace, RawByteNameIsWrittenToItselfNotToItsLookAlike)
{
    const NoteFolder folder;
    // The byte 0xFF is not valid UTF-8, and an ordinary decoding would turn it into U+FFFD, the
    // very name of the twin below. The hex escape ends at the dot, which is no hex digit.
    const QString raw = folderPrefix(folder) + base::decodeFileName("bad\xff.txt");
    const QString lookAlike = folder.writeFile(QStringLiteral("bad\uFFFD.txt"), Mark + "twin");

    ASSERT_EQ(writeNote(raw, QByteArray("raw"), LineBreak::Dos).errorOr({}), QString());

    EXPECT_EQ(readBytes(lookAlike), Mark + "twin");
    NoteText note;
    EXPECT_EQ(readNote(raw, note).errorOr({}), QString());
    EXPECT_EQ(note.text, "raw");
    // Success here also proves that the note stands on disk under the raw byte.
    EXPECT_EQ(::unlink(base::encodeFileName(raw).constData()), 0); // Qt's own removal cannot name it
}

TEST(AtomicReplace, LinkChainWithRelativeTargetsStaysAndTheFinalTargetGetsTheText)
{
    const NoteFolder folder;
    ASSERT_TRUE(QDir(folder.path(QString())).mkdir("sub"));
    const QString target = folder.writeFile("sub/target.txt", "old");
    // A relative target is resolved from the folder holding the link, not from the process's
    // working directory, so the writer has to do the same at every hop.
    ASSERT_EQ(::symlink("sub/target.txt", QFile::encodeName(folder.path("middle.txt")).constData()), 0);
    ASSERT_EQ(::symlink("middle.txt", QFile::encodeName(folder.path("link.txt")).constData()), 0);

    ASSERT_EQ(writeNote(folder.path("link.txt"), QByteArray("new"), LineBreak::Dos).errorOr({}), QString());

    // Renaming a new file onto the link's own path would have turned the link into a regular file.
    EXPECT_EQ(QFileInfo(folder.path("link.txt")).symLinkTarget(), folder.path("middle.txt"));
    EXPECT_TRUE(QFileInfo(folder.path("middle.txt")).isSymLink());
    EXPECT_EQ(readBytes(target), Mark + "new");
    // Hidden files are listed too, because temporary names start with a dot.
    EXPECT_EQ(QDir(folder.path("sub")).entryList(QDir::Files | QDir::Hidden), QStringList{"target.txt"});
}

TEST(AtomicReplace, RootKeepsTheOwnerOfAnotherUsersNote)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "only root can give a file to another user";
    const NoteFolder folder;
    const QString path = folder.writeFile("theirs.txt", "old");
    const QByteArray native = QFile::encodeName(path);
    // The ids need no matching account. A replacement made by root would belong to root unless the
    // owner, group and mode were carried over to it.
    ASSERT_EQ(::chown(native.constData(), 4321, 8765), 0);
    ASSERT_EQ(::chmod(native.constData(), 0640), 0);

    ASSERT_EQ(writeNote(path, QByteArray("new"), LineBreak::Dos).errorOr({}), QString());

    struct stat status {};
    ASSERT_EQ(::stat(native.constData(), &status), 0);
    EXPECT_EQ(status.st_uid, 4321u);
    EXPECT_EQ(status.st_gid, 8765u);
    // The mask drops the file type bits that st_mode also holds.
    EXPECT_EQ(status.st_mode & 07777, 0640u);
    EXPECT_EQ(readBytes(path), Mark + "new");
}

struct OutsideCase {
    std::string name;
    std::function<void(const NoteFolder &, const QString &)> change; // what the other program does
    OutsideChange expected;
    QByteArray left; // the note's bytes afterwards
};

void PrintTo(const OutsideCase &row, std::ostream *out)
{
    *out << row.name;
}

// Changes the note in place and puts its modification time back, as `cp -p` or `rsync -t --inplace` do:
// only the change time, which no program can set, still shows it.
void rewriteKeepingSizeAndTime(const QString &path, const QByteArray &bytes)
{
    const QByteArray native = QFile::encodeName(path);
    struct stat before {};
    ::stat(native.constData(), &before);
    // File times advance in coarse steps, so a rewrite within the same step could leave the change
    // time equal to the old one and go unnoticed.
    waitForTimestampTick(before.st_ctim);
    // Opened without O_TRUNC: the file stays the same one, and its size is kept as long as the new
    // bytes are as many as the old.
    const int fd = ::open(native.constData(), O_WRONLY);
    (void)!::pwrite(fd, bytes.constData(), std::size_t(bytes.size()), 0);
    const timespec times[2] = {before.st_atim, before.st_mtim};
    // Must come after the write, which itself moves the modification time.
    EXPECT_EQ(::futimens(fd, times), 0);
    ::close(fd);
}

std::vector<OutsideCase> outsideCases()
{
    return {
        {"untouched", [](const NoteFolder &, const QString &) {}, OutsideChange::None, Mark + "mine"},
        {"replacedByRename",
         [](const NoteFolder &folder, const QString &path) {
             const QString other = folder.writeFile("sync.tmp", "theirs");
             // The path now names a different file, where the next case keeps the file and changes
             // its content.
             EXPECT_EQ(::rename(QFile::encodeName(other).constData(), QFile::encodeName(path).constData()), 0);
         },
         OutsideChange::Changed, "theirs"},
        {"rewrittenInPlaceKeepingSizeAndTime",
         [](const NoteFolder &, const QString &path) { rewriteKeepingSizeAndTime(path, Mark + "XYZ"); },
         OutsideChange::Changed, Mark + "XYZ"},
        {"removed", [](const NoteFolder &, const QString &path) { QFile::remove(path); }, OutsideChange::Removed,
         "<missing>"},
    };
}

class GuardedReplace : public ::testing::TestWithParam<OutsideCase> {
protected:
    NoteFolder m_folder;
};

TEST_P(GuardedReplace, ReplacesOnlyANoteThatIsStillAsExpectedRightBeforeTheRename)
{
    const QString path = m_folder.writeFile("note.txt", Mark + "old");
    // Taken before the hook is set, so it describes the note as it was before the outside change.
    const FileIdentity seen = FileIdentity::of(path);
    // The change runs from inside the write below, which is why the hook must still be alive then.
    // It holds references to the locals and the fixture.
    const AtMoment beforeCheck(AtomicReplace::Moment::BeforeCheck, [&] { GetParam().change(m_folder, path); });

    const GuardedWrite written = writeNoteIfUnchanged(path, "mine", 4, LineBreak::Dos, seen);

    EXPECT_EQ(written.change, GetParam().expected);
    EXPECT_EQ(written.written.ok(), GetParam().expected == OutsideChange::None);
    EXPECT_EQ(readBytes(path), GetParam().left);
    QStringList entries = m_folder.entries();
    // The note itself is taken out first because the "removed" row has none, which lets one
    // comparison serve all rows.
    entries.removeAll("note.txt");
    EXPECT_EQ(entries, QStringList()) << "no temporary file left";
    if (written.written) {
        EXPECT_EQ(*written.written, FileIdentity::of(path)) << "the next write expects what this one wrote";
    }
}

INSTANTIATE_TEST_SUITE_P(Changes, GuardedReplace, ::testing::ValuesIn(outsideCases()),
                         [](const auto &row) { return row.param.name; });

// Each row puts something different at the same name, and all must be refused with the same
// message.
struct TakenCase {
    std::string name;
    std::function<QString(const NoteFolder &)> prepare; // makes what stands at the name, gives the path
};

void PrintTo(const TakenCase &row, std::ostream *out)
{
    *out << row.name;
}

class NewNoteOnTakenName : public ::testing::TestWithParam<TakenCase> {
protected:
    NoteFolder m_folder;
};

TEST_P(NewNoteOnTakenName, IsRefusedAndNothingChanges)
{
    const QString path = GetParam().prepare(m_folder);
    const QStringList before = m_folder.entries();

    const base::Result<FileIdentity> written = writeNewNote(path, "copy", 4, LineBreak::Dos).written;

    // The message ends with the system's text for EEXIST, so a refusal for another reason would
    // fail here.
    EXPECT_EQ(written.error(), QStringLiteral("Cannot create file \"%1\". File exists").arg(path));
    EXPECT_EQ(m_folder.entries(), before);
    EXPECT_FALSE(QFile::exists(m_folder.path("elsewhere.txt"))) << "nothing created through a link";
}

INSTANTIATE_TEST_SUITE_P(Taken, NewNoteOnTakenName,
                         ::testing::Values(TakenCase{"note",
                                                     [](const NoteFolder &f) { return f.writeFile("n.txt", "kept"); }},
                                           TakenCase{"danglingLink",
                                                     [](const NoteFolder &f) {
                                                         // The link's target does not exist, so QFile::exists
                                                         // would report this name as free although it is
                                                         // taken.
                                                         QFile::link(f.path("elsewhere.txt"), f.path("n.txt"));
                                                         return f.path("n.txt");
                                                     }},
                                           TakenCase{"folder",
                                                     [](const NoteFolder &f) {
                                                         QDir(f.path(QString())).mkdir("n.txt");
                                                         return f.path("n.txt");
                                                     }}),
                         [](const auto &row) { return row.param.name; });

TEST(AtomicReplace, NewNoteOnAFreeNameIsWritten)
{
    const NoteFolder folder;
    // The 3 is the length of "a\nb". The Mac form swaps one byte for one, so with the mark the
    // note holds six bytes.
    const base::Result<FileIdentity> written = writeNewNote(folder.path("n.txt"), "a\nb", 3, LineBreak::Mac).written;
    ASSERT_EQ(written.errorOr({}), QString());
    EXPECT_EQ(readBytes(folder.path("n.txt")), Mark + "a\rb");
    EXPECT_EQ(folder.entries(), QStringList{"n.txt"});
}

} // namespace
} // namespace notes::test
