// The note watcher must see every way another program changes the open note, whatever bytes its name or its
// folder's name hold and however deep it lies: a change it misses leaves the editor showing an old text, and
// the next key then takes the conflict path for a note nobody edited.
#include "ui/editor/NoteWatcher.h"

#include "support/DeepFolder.h"
#include "support/Printers.h"

#include "base/FileNames.h"
#include "base/ParentFolder.h"

#include <gtest/gtest.h>

#include <QSignalSpy>
#include <QStringList>
#include <QTemporaryDir>

#include <optional>

#include <fcntl.h>
#include <unistd.h>

namespace {

using ui::NoteWatcher;

// Writes through the folder's descriptor, as the note's path may be too long or not UTF-8 for QFile.
void writeAt(const QString &path, const QByteArray &bytes, int flags)
{
    const base::ParentFolder parent = base::openParentFolder(base::encodeFileName(path));
    ASSERT_TRUE(parent.folder.valid()) << parent.error;
    const int fd = ::openat(parent.folder.get(), parent.name.constData(), flags | O_WRONLY | O_CLOEXEC, 0644);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(::write(fd, bytes.constData(), size_t(bytes.size())), bytes.size());
    ::close(fd);
}

void rewriteInPlace(const QString &note)
{
    writeAt(note, "rewritten in place", O_TRUNC);
}

void renameOver(const QString &note)
{
    const QString temporary = note.left(note.lastIndexOf(u'/') + 1) + QStringLiteral(".incoming.tmp");
    writeAt(temporary, "put in place by a rename", O_CREAT | O_EXCL);
    const base::ParentFolder from = base::openParentFolder(base::encodeFileName(temporary));
    const base::ParentFolder to = base::openParentFolder(base::encodeFileName(note));
    ASSERT_EQ(::renameat(from.folder.get(), from.name.constData(), to.folder.get(), to.name.constData()), 0);
}

void deleteAndCreateAgain(const QString &note)
{
    const base::ParentFolder parent = base::openParentFolder(base::encodeFileName(note));
    ASSERT_EQ(::unlinkat(parent.folder.get(), parent.name.constData(), 0), 0);
    writeAt(note, "created again", O_CREAT | O_EXCL);
}

// Removes the note and the folders the case made, through descriptors: QTemporaryDir cannot remove names
// that are not UTF-8.
struct RemovedAtEnd {
    QStringList paths; // deepest first
    ~RemovedAtEnd()
    {
        for (const QString &path : paths) {
            const base::ParentFolder parent = base::openParentFolder(base::encodeFileName(path));
            if (parent.folder.valid() && ::unlinkat(parent.folder.get(), parent.name.constData(), 0) != 0)
                (void)::unlinkat(parent.folder.get(), parent.name.constData(), AT_REMOVEDIR); // best effort
        }
    }
};

struct WatchCase {
    const char *name;
    QByteArray folder; // below the test's folder; empty for the folder itself
    QByteArray note;
    void (*change)(const QString &note);
};

void PrintTo(const WatchCase &c, std::ostream *out)
{
    *out << c.name;
}

class NoteWatcherTest : public ::testing::TestWithParam<WatchCase> {
protected:
    QTemporaryDir dir;
};

TEST_P(NoteWatcherTest, SeesTheChange)
{
    const WatchCase &c = GetParam();
    ASSERT_TRUE(dir.isValid());
    // Deep enough that the note's path is longer than PATH_MAX (4,096 bytes).
    std::optional<DeepFolder> deep;
    QString folder = dir.path() + u'/';
    if (c.folder == "deep") {
        deep.emplace(dir.path() + u'/', 20);
        folder += deep->relative() + u'/';
    } else if (!c.folder.isEmpty()) {
        folder += base::decodeFileName(c.folder) + u'/';
        ASSERT_EQ(::mkdir(base::encodeFileName(folder).constData(), 0755), 0);
    }
    const QString note = folder + base::decodeFileName(c.note);
    RemovedAtEnd removed{{note, folder.chopped(1)}};
    writeAt(note, "first text", O_CREAT | O_EXCL);
    NoteWatcher watcher;
    watcher.watch(note);
    QSignalSpy changed(&watcher, &NoteWatcher::changed);

    c.change(note);

    ASSERT_TRUE(changed.wait(5000)) << "no change seen at " << base::shownFileName(note).toStdString();
    EXPECT_TRUE(changed.last().at(0).value<notes::FileIdentity>().exists);

    // The watch follows the file now at the name: a later in-place rewrite is seen as well.
    changed.clear();
    rewriteInPlace(note);
    EXPECT_TRUE(changed.wait(5000));
}

INSTANTIATE_TEST_SUITE_P(
    Notes, NoteWatcherTest,
    ::testing::Values(WatchCase{"plain_rewritten_in_place", "", "n.txt", rewriteInPlace},
                      WatchCase{"plain_renamed_over", "", "n.txt", renameOver},
                      WatchCase{"plain_deleted_and_created_again", "", "n.txt", deleteAndCreateAgain},
                      WatchCase{"raw_name_rewritten_in_place", "", "tw\xff.txt", rewriteInPlace},
                      WatchCase{"raw_name_renamed_over", "", "tw\xff.txt", renameOver},
                      WatchCase{"raw_folder_rewritten_in_place", "bad\xff", "n.txt", rewriteInPlace},
                      WatchCase{"raw_folder_deleted_and_created_again", "bad\xff", "n.txt", deleteAndCreateAgain},
                      WatchCase{"deep_rewritten_in_place", "deep", "n.txt", rewriteInPlace},
                      WatchCase{"deep_renamed_over", "deep", "n.txt", renameOver}),
    testsupport::RowName());

// A note deleted outside: the check says so, and nothing is watched at the name until a file stands there.
TEST(NoteWatcherRemovedTest, TellsTheNoteIsGoneAndSeesItComeBack)
{
    QTemporaryDir dir;
    const QString note = dir.filePath(QStringLiteral("n.txt"));
    writeAt(note, "first", O_CREAT | O_EXCL);
    NoteWatcher watcher;
    watcher.watch(note);
    QSignalSpy changed(&watcher, &NoteWatcher::changed);

    ASSERT_EQ(::unlink(base::encodeFileName(note).constData()), 0);
    ASSERT_TRUE(changed.wait(5000));
    EXPECT_FALSE(changed.last().at(0).value<notes::FileIdentity>().exists);

    changed.clear();
    writeAt(note, "back", O_CREAT | O_EXCL);
    ASSERT_TRUE(changed.wait(5000));
    EXPECT_TRUE(changed.last().at(0).value<notes::FileIdentity>().exists);
}

} // namespace
