#include "ShownEditorTest.h"
#include "support/Bytes.h"
#include "support/DurableFault.h"
#include "support/Printers.h"

#include "ui/editor/NoteEditor.h"
#include "ui/editor/NoteEditorLoader.h"
#include "ui/editor/NoteSession.h"

#include "notes/AtomicReplace.h"

#include <gtest/gtest.h>

#include <QClipboard>
#include <QDir>
#include <QGuiApplication>
#include <QScrollBar>
#include <QSemaphore>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <functional>
#include <sys/time.h>
#include <thread>

namespace {

using testsupport::ByteOrderMark;
using testsupport::PrintTo;
using testsupport::readBytes;
using testsupport::RowName;
using testsupport::sameBytes;
using testsupport::writeBytes;
using ui::NoteEditor;
using ui::NoteSession;

// A note large enough that its text lies in the editor's buffer in two runs around the gap, and whose copy in
// the writer grows in steps.
constexpr std::size_t LargeNoteBytes = std::size_t(1024) * 1024;

// As sync tools and most editors save: a new file beside the note, renamed over it.
void replaceByRename(const QString &note, const QByteArray &bytes)
{
    const QString temporary = QFileInfo(note).dir().filePath(QStringLiteral("sync.tmp"));
    writeBytes(temporary, bytes);
    ASSERT_EQ(::rename(QFile::encodeName(temporary).constData(), QFile::encodeName(note).constData()), 0);
}

class NoteSessionTest : public ShownEditorTest {
protected:
    QString path(const QString &name) const { return dir.filePath(name); }

    QString noteWith(const QString &name, const QByteArray &bytes)
    {
        writeBytes(path(name), bytes);
        return path(name);
    }

    void open(const QString &notePath)
    {
        ASSERT_TRUE(session.openNode(notePath, NoteSession::NodeContent::Note)) << qPrintable(notePath);
    }

    void typeAtEnd(const char *text)
    {
        QTest::keyClick(&editor, Qt::Key_End, Qt::ControlModifier);
        QTest::keyClicks(&editor, text);
    }

    void clickText()
    {
        QTest::mouseClick(editor.viewport(), Qt::LeftButton, {}, QPoint(editor.marginWidth(0) + 30, 5));
    }

    QSignalSpy failures{&session, &NoteSession::writeFailed};
    QSignalSpy refusals{&session, &NoteSession::editRefused};
};

TEST_F(NoteSessionTest, LoadReplacesTextResetsCaretUndoAndScroll)
{
    open(noteWith("long.txt", QByteArray("x\r\n").repeated(500)));
    editor.setCursorPosition(400, 0);
    editor.setFirstVisibleLine(380);
    QTest::keyClicks(&editor, "typed");

    open(noteWith("a.txt", ByteOrderMark + "first\r\nsecond"));

    EXPECT_EQ(editor.text(), "first\nsecond");
    int line = -1, index = -1;
    editor.getCursorPosition(&line, &index);
    EXPECT_EQ(line, 0);
    EXPECT_EQ(index, 0);
    EXPECT_EQ(editor.firstVisibleLine(), 0);
    EXPECT_FALSE(editor.isUndoAvailable());
    EXPECT_FALSE(editor.isReadOnly());
    EXPECT_TRUE(session.holdsNote());
    EXPECT_EQ(session.currentPath(), path("a.txt"));
}

// The sideways scroll range follows the note shown: a short note after a wide one offers no scrolling into
// empty space, and a wide note gets its range back as it is painted.
TEST_F(NoteSessionTest, TheSidewaysScrollRangeBelongsToTheNoteShown)
{
    QScrollBar *sideways = editor.horizontalScrollBar();
    open(noteWith("wide.txt", QByteArray("wide ").repeated(300)));
    editor.viewport()->repaint();
    ASSERT_TRUE(QTest::qWaitFor([&] { return sideways->maximum() > 0; })) << "a wide line widens the range";

    open(noteWith("narrow.txt", "short"));
    editor.viewport()->repaint();
    QCoreApplication::processEvents();

    EXPECT_EQ(sideways->maximum(), 0);
    EXPECT_EQ(sideways->value(), 0);
}

TEST_F(NoteSessionTest, LoadedDocumentKeepsEditorSettings)
{
    open(noteWith("a.txt", "begin\n  x"));
    EXPECT_TRUE(editor.isUtf8());
    EXPECT_EQ(editor.eolMode(), QsciScintilla::EolUnix);
    EXPECT_EQ(editor.tabWidth(), 8);
    EXPECT_FALSE(editor.indentationsUseTabs());

    editor.setCursorPosition(1, 3);
    QTest::keyClick(&editor, Qt::Key_Return);
    QTest::keyClicks(&editor, "y");
    EXPECT_EQ(editor.text(), "begin\n  x\n  y") << "auto-indent still on";
    editor.SendScintilla(QsciScintillaBase::SCI_COLOURISE, 0UL, -1L);
    EXPECT_EQ(editor.SendScintilla(QsciScintillaBase::SCI_GETSTYLEAT, 0UL), 2) << "reserved word still coloured";
}

TEST_F(NoteSessionTest, FailedLoadEmptiesEditorAndNeverWritesThatNote)
{
    open(noteWith("good.txt", "good text"));
    const QByteArray utf16("\xFF\xFE\x61\x00", 4);
    const QString bad = noteWith("bad.txt", utf16);

    session.setCurrentPath(bad);
    EXPECT_FALSE(session.loadCurrentNote());
    EXPECT_EQ(editor.text(), "");
    EXPECT_TRUE(editor.isReadOnly());
    EXPECT_FALSE(session.holdsNote());

    QTest::keyClicks(&editor, "typed");
    clickText();
    session.autosave();
    session.waitForWrites();
    EXPECT_EQ(readBytes(bad), utf16);
    EXPECT_EQ(readBytes(path("good.txt")), "good text");
    EXPECT_GE(refusals.count(), 1);
    EXPECT_EQ(failures.count(), 0);
}

// The window says what it reads before a large note's read keeps it busy: by then the click has taken effect
// (the new path, the old text read-only) and nothing of the new note is in the editor yet.
TEST_F(NoteSessionTest, OpeningIsSaidBetweenTheNewPathAndTheRead)
{
    open(noteWith("a.txt", "old note"));
    const QString next = noteWith("b.txt", "new note");
    QStringList seen;
    QObject::connect(&session, &NoteSession::opening, &session, [&](const QString &opened) {
        seen << opened << session.currentPath() << editor.text() << (editor.isReadOnly() ? "read-only" : "writable");
    });

    EXPECT_TRUE(session.openNode(next, NoteSession::NodeContent::Note));

    EXPECT_EQ(seen, (QStringList{next, next, "old note", "read-only"}));
    EXPECT_EQ(editor.text(), "new note");
}

// A full-text result leads into a note only while the editor holds it.
TEST_F(NoteSessionTest, ASpanIsSelectedOnlyInANoteTheEditorHolds)
{
    open(noteWith("a.txt", "alpha beta"));
    EXPECT_TRUE(session.selectSpan({1, 6, 4}));
    EXPECT_EQ(editor.selectedText(), "beta");

    ASSERT_TRUE(QDir(dir.path()).mkdir("Folder"));
    session.openNode(path("Folder"), NoteSession::NodeContent::Folder);
    EXPECT_FALSE(session.selectSpan({1, 0, 5}));
    EXPECT_EQ(editor.selectedText(), "beta");
}

TEST_F(NoteSessionTest, FolderClickKeepsTextAndWritesNothing)
{
    open(noteWith("a.txt", ByteOrderMark + "note"));
    ASSERT_TRUE(QDir(dir.path()).mkdir("Folder"));

    EXPECT_TRUE(session.openNode(path("Folder"), NoteSession::NodeContent::Folder));
    EXPECT_EQ(editor.text(), "note");
    EXPECT_TRUE(editor.isReadOnly());
    typeAtEnd("x");
    clickText();

    EXPECT_EQ(editor.text(), "note");
    EXPECT_EQ(readBytes(path("a.txt")), ByteOrderMark + "note");
    EXPECT_TRUE(QFileInfo(path("Folder")).isDir());
    EXPECT_GE(refusals.count(), 1);
}

struct FormCase {
    const char *name;
    QByteArray separator;
};

class NoteSessionFormTest : public NoteSessionTest, public ::testing::WithParamInterface<FormCase> {};

TEST_P(NoteSessionFormTest, TypingWritesMarkAndTheNotesOwnBreaks)
{
    const QByteArray sep = GetParam().separator;
    const QString note = noteWith("n.txt", "one" + sep + "two");
    open(note);

    typeAtEnd("X");
    QTest::keyClick(&editor, Qt::Key_Return);
    QTest::keyClicks(&editor, "three");
    settle();

    EXPECT_EQ(readBytes(note), ByteOrderMark + "one" + sep + "twoX" + sep + "three");
    EXPECT_EQ(failures.count(), 0);
}

INSTANTIATE_TEST_SUITE_P(Forms, NoteSessionFormTest,
                         ::testing::Values(FormCase{"Lf", "\n"}, FormCase{"Cr", "\r"}, FormCase{"CrLf", "\r\n"},
                                           FormCase{"LineSeparator", "\xE2\x80\xA8"}),
                         RowName());

struct RewriteCase {
    const char *name;
    QByteArray before;
    QByteArray after; // once "X" is typed at the start
};

class NoteSessionRewriteTest : public NoteSessionTest, public ::testing::WithParamInterface<RewriteCase> {};

TEST_P(NoteSessionRewriteTest, AnEditRewritesTheWholeNote)
{
    const QString note = noteWith("n.txt", GetParam().before);
    open(note);
    QTest::keyClicks(&editor, "X");
    settle();
    EXPECT_EQ(readBytes(note), GetParam().after);
}

INSTANTIATE_TEST_SUITE_P(
    Rewrites, NoteSessionRewriteTest,
    ::testing::Values(RewriteCase{"MarkAdded", "a\nb", ByteOrderMark + "Xa\nb"},
                      RewriteCase{"MixedBreaksBecomeCrLf", "a\nb\r\nc", ByteOrderMark + "Xa\r\nb\r\nc"},
                      RewriteCase{"NulSurvives", QByteArray("a\0b", 3), ByteOrderMark + QByteArray("Xa\0b", 4)}),
    RowName());

// What a backup or sync tool looks at: any write, even of the same bytes, gives a new inode and a new time.
struct FileStamp {
    ino_t inode = 0;
    std::int64_t modifiedNs = 0;
    bool operator==(const FileStamp &) const = default;
};

void PrintTo(const FileStamp &stamp, std::ostream *out)
{
    *out << "inode " << stamp.inode << ", modified " << stamp.modifiedNs << " ns";
}

FileStamp stampOf(const QString &file)
{
    struct stat status {};
    if (::stat(QFile::encodeName(file).constData(), &status) != 0)
        return {};
    return {status.st_ino, std::int64_t(status.st_mtim.tv_sec) * 1'000'000'000 + status.st_mtim.tv_nsec};
}

struct IdleCase {
    const char *name;
    void (*act)(NoteEditor &editor, NoteSession &session);
};

class NoteSessionIdleTest : public NoteSessionTest, public ::testing::WithParamInterface<IdleCase> {};

// The note has no mark and mixed breaks, so any write would show in its bytes as well as in its stamp.
TEST_P(NoteSessionIdleTest, LeavesAnUnchangedNoteAlone)
{
    const QByteArray bytes("a\nb\r\nc");
    const QString note = noteWith("n.txt", bytes);
    open(note);
    const FileStamp before = stampOf(note);
    testsupport::waitForFileClockPast(note); // a write now would get a later time

    GetParam().act(editor, session);
    session.waitForWrites();

    EXPECT_EQ(readBytes(note), bytes);
    EXPECT_EQ(stampOf(note), before);
    EXPECT_EQ(failures.count(), 0);
}

INSTANTIATE_TEST_SUITE_P(NoChange, NoteSessionIdleTest,
                         ::testing::Values(IdleCase{"Click",
                                                    [](NoteEditor &editor, NoteSession &) {
                                                        QTest::mouseClick(editor.viewport(), Qt::LeftButton, {},
                                                                          QPoint(editor.marginWidth(0) + 30, 5));
                                                    }},
                                           IdleCase{"ArrowKeys",
                                                    [](NoteEditor &editor, NoteSession &) {
                                                        QTest::keyClick(&editor, Qt::Key_Down);
                                                        QTest::keyClick(&editor, Qt::Key_Right, Qt::ShiftModifier);
                                                    }},
                                           IdleCase{"SelectAll",
                                                    [](NoteEditor &editor, NoteSession &) {
                                                        QTest::keyClick(&editor, Qt::Key_A, Qt::ControlModifier);
                                                    }},
                                           IdleCase{"PasteOfNothing",
                                                    [](NoteEditor &editor, NoteSession &session) {
                                                        QGuiApplication::clipboard()->clear();
                                                        editor.paste();
                                                        session.autosave();
                                                    }},
                                           IdleCase{"TypedAndUndoneBeforeTheRelease",
                                                    [](NoteEditor &editor, NoteSession &) {
                                                        QTest::keyPress(&editor, Qt::Key_X);
                                                        QTest::keyClick(&editor, Qt::Key_Z, Qt::ControlModifier);
                                                        QTest::keyRelease(&editor, Qt::Key_X);
                                                    }},
                                           IdleCase{"Closing", [](NoteEditor &,
                                                                  NoteSession &session) { session.finishWrites(); }}),
                         RowName());

TEST_F(NoteSessionTest, EmptiedEditorWritesTheMarkAlone)
{
    const QString note = noteWith("n.txt", ByteOrderMark + "text\r\nmore");
    open(note);
    QTest::keyClick(&editor, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClick(&editor, Qt::Key_Delete);
    settle();
    EXPECT_EQ(readBytes(note), ByteOrderMark);
}

TEST_F(NoteSessionTest, ReadOnlyNoteFailsEveryReleaseAndKeepsItsBytes)
{
    const QString note = noteWith("n.txt", ByteOrderMark + "locked");
    open(note);
    ASSERT_EQ(::chmod(QFile::encodeName(note).constData(), 0444), 0);

    QTest::keyClick(&editor, Qt::Key_X);
    settle();
    ASSERT_EQ(failures.count(), 1);
    const QString message = failures.at(0).at(0).toString();
    EXPECT_TRUE(message.startsWith(QStringLiteral("Cannot create file \"%1\". ").arg(note))) << qPrintable(message);
    EXPECT_EQ(readBytes(note), ByteOrderMark + "locked");

    QTest::keyClick(&editor, Qt::Key_Y);
    settle();
    EXPECT_EQ(failures.count(), 2);
    EXPECT_FALSE(editor.isReadOnly());

    // Giving the write permission back changes the note's change time, as any other program's change would:
    // the next write keeps the text in a copy rather than guess that only the permissions changed.
    testsupport::waitForFileClockPast(note);
    ASSERT_EQ(::chmod(QFile::encodeName(note).constData(), 0644), 0);
    QTest::keyClick(&editor, Qt::Key_Z);
    settle();
    EXPECT_EQ(readBytes(note), ByteOrderMark + "locked");
    ASSERT_EQ(failures.count(), 3);
    EXPECT_TRUE(failures.at(2).at(0).toString().startsWith(QStringLiteral("该笔记已被其他程序修改")))
        << qPrintable(failures.at(2).at(0).toString());
    session.setCurrentPath(note);
    ASSERT_TRUE(session.loadCurrentNote());
    QTest::keyClick(&editor, Qt::Key_Z);
    settle();
    EXPECT_EQ(readBytes(note), ByteOrderMark + "zlocked") << "read again, the note is written again";
}

// A write whose close or folder flush failed has put our bytes at the note's name all the same: it is
// reported and tried again, and the next write takes them for ours, not for another program's change.
class NoteSessionLateFailureTest : public NoteSessionTest,
                                   public ::testing::WithParamInterface<testsupport::DurableStepRow> {};

TEST_P(NoteSessionLateFailureTest, IsTriedAgainWithoutAConflictCopy)
{
    const QString note = noteWith("n.txt", ByteOrderMark + "text");
    open(note);
    {
        const testsupport::DurableFault fault(GetParam().step, EIO);
        typeAtEnd("x");
        settle();
    }
    ASSERT_EQ(failures.count(), 1);

    typeAtEnd("y");
    settle();

    EXPECT_EQ(failures.count(), 1) << qPrintable(failures.last().at(0).toString());
    EXPECT_TRUE(sameBytes(ByteOrderMark + "textxy", readBytes(note)));
    EXPECT_EQ(QDir(dir.path()).entryList({QStringLiteral("*冲突副本*")}, QDir::Files), QStringList());
}

INSTANTIATE_TEST_SUITE_P(Steps, NoteSessionLateFailureTest,
                         ::testing::Values(testsupport::DurableSteps[1], testsupport::DurableSteps[2]),
                         [](const auto &test) { return std::string(test.param.name); });

// Another program rewrote the note: its text is kept, the editor's text goes to a conflict copy, and the editor
// then shows their text and takes keys again (one undo brings the editor's own text back).
TEST_F(NoteSessionTest, ExternalChangeIsNotOverwritten)
{
    const QString note = noteWith("n.txt", ByteOrderMark + "mine");
    open(note);
    writeBytes(note, ByteOrderMark + "theirs");
    struct timeval later[2] = {{2000000000, 0}, {2000000000, 0}};
    ASSERT_EQ(::utimes(QFile::encodeName(note).constData(), later), 0);

    QTest::keyClick(&editor, Qt::Key_X);
    settle();

    EXPECT_EQ(readBytes(note), ByteOrderMark + "theirs");
    ASSERT_EQ(failures.count(), 1);
    EXPECT_TRUE(failures.at(0).at(0).toString().contains(QStringLiteral("其他程序修改")));
    const QStringList copies = QDir(dir.path()).entryList({QStringLiteral("n (冲突副本 *).txt")}, QDir::Files);
    ASSERT_EQ(copies.size(), 1);
    EXPECT_EQ(readBytes(path(copies.first())), ByteOrderMark + "xmine");
    EXPECT_EQ(editor.text(), "theirs") << "the editor shows the note as the other program left it";
    EXPECT_FALSE(editor.isReadOnly());

    editor.SendScintilla(QsciScintillaBase::SCI_DOCUMENTEND);
    QTest::keyClick(&editor, Qt::Key_Y);
    settle();
    EXPECT_EQ(readBytes(note), ByteOrderMark + "theirsy") << "a key after it edits their text";
    editor.undo();
    editor.undo();
    EXPECT_EQ(editor.text(), "xmine") << "one undo step before the key brings the editor's text back";
}

TEST_F(NoteSessionTest, DeletedNoteIsNotCreatedAgain)
{
    const QString note = noteWith("n.txt", ByteOrderMark + "gone soon");
    open(note);
    ASSERT_TRUE(QFile::remove(note));

    QTest::keyClick(&editor, Qt::Key_X);
    clickText();
    settle();

    EXPECT_FALSE(QFile::exists(note));
    EXPECT_EQ(failures.count(), 1);
    EXPECT_TRUE(editor.isReadOnly());
}

TEST_F(NoteSessionTest, ForgetNoteStopsWriting)
{
    const QString note = noteWith("n.txt", ByteOrderMark + "kept");
    open(note);
    session.forgetNote();

    EXPECT_TRUE(session.currentPath().isEmpty());
    EXPECT_EQ(editor.text(), "kept");
    typeAtEnd("x");
    clickText();
    EXPECT_EQ(readBytes(note), ByteOrderMark + "kept");
}

TEST_F(NoteSessionTest, ClearEditorEmptiesAndStopsWriting)
{
    const QString note = noteWith("n.txt", ByteOrderMark + "kept");
    open(note);
    session.clearEditor();

    EXPECT_EQ(editor.text(), "");
    EXPECT_FALSE(editor.isUndoAvailable());
    EXPECT_TRUE(editor.isReadOnly());
    session.autosave();
    EXPECT_EQ(readBytes(note), ByteOrderMark + "kept");
}

TEST_F(NoteSessionTest, PasteIntoReadOnlyEditorIsRefused)
{
    open(noteWith("n.txt", "kept"));
    session.forgetNote();
    QGuiApplication::clipboard()->setText("pasted");

    editor.paste();

    EXPECT_EQ(editor.text(), "kept");
    EXPECT_GE(refusals.count(), 1);
}

// Rapid typing in a large note: writes run in the background and the last one carries the newest text.
TEST_F(NoteSessionTest, LargeNoteEndsWithLatestTextAfterRapidTyping)
{
    QByteArray body;
    for (int i = 0; body.size() < qsizetype(3) * 1024 * 1024; ++i)
        body += "line " + QByteArray::number(i) + " of a large note\n";
    const QString note = noteWith("big.txt", ByteOrderMark + body);
    open(note);

    QTest::keyClicks(&editor, "hello world");
    const QByteArray expected = ByteOrderMark + "hello world" + body;
    (void)QTest::qWaitFor([&] { return readBytes(note) == expected; }, 30000);
    EXPECT_TRUE(sameBytes(expected, readBytes(note)));
    EXPECT_EQ(failures.count(), 0);

    QTest::keyClicks(&editor, "!");
    session.waitForWrites();
    EXPECT_TRUE(sameBytes(ByteOrderMark + "hello world!" + body, readBytes(note)));
}

// A large note is written by the worker while keys keep coming, at its end, at its start and deleting there:
// each key reaches the note, and the last write leaves nothing unsaved.
TEST_F(NoteSessionTest, LargeNoteTakesKeysTypedWhileItIsWritten)
{
    QByteArray body;
    for (int i = 0; body.size() < int(8 * LargeNoteBytes + 1000); ++i)
        body += "line " + QByteArray::number(i) + " of a large note\n";
    const QString note = noteWith("big.txt", ByteOrderMark + body);
    open(note);

    QTest::keyClick(&editor, Qt::Key_End, Qt::ControlModifier);
    QTest::keyClicks(&editor, "a");
    QCoreApplication::processEvents(); // a write starts
    QTest::keyClick(&editor, Qt::Key_Home, Qt::ControlModifier);
    QTest::keyClicks(&editor, "b");
    QTest::keyClick(&editor, Qt::Key_Delete); // deletes the "l" of the first line
    session.waitForWrites();

    EXPECT_TRUE(sameBytes(ByteOrderMark + "b" + body.mid(1) + "a", readBytes(note)));
    EXPECT_FALSE(editor.changedSinceSaved());
    EXPECT_EQ(failures.count(), 0);
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{"big.txt"});
}

TEST_F(NoteSessionTest, SwitchingNotesWritesPendingTextToTheOldNote)
{
    QByteArray body = QByteArray("0123456789abcdef\n").repeated(qsizetype(128) * 1024); // 2 MiB
    const QString big = noteWith("big.txt", body);
    const QString small = noteWith("small.txt", "small");
    open(big);

    QTest::keyClicks(&editor, "abc");
    open(small);

    EXPECT_TRUE(sameBytes(ByteOrderMark + "abc" + body, readBytes(big)));
    EXPECT_EQ(readBytes(small), "small");
    EXPECT_EQ(editor.text(), "small");
}

// Another program acts on the note at the moment a write has flushed its new bytes and is about to rename
// them over it: the latest moment the writer can still notice.
class WhileWriting {
public:
    explicit WhileWriting(const std::function<void()> &change)
    {
        notes::AtomicReplace::setBeforeRenameHookForTesting([change](const QByteArray &) { change(); });
    }
    ~WhileWriting() { notes::AtomicReplace::setBeforeRenameHookForTesting({}); }
    WhileWriting(const WhileWriting &) = delete;
    WhileWriting &operator=(const WhileWriting &) = delete;
};

// A disk that keeps each write waiting right before its rename until the test lets it go, as a disk busy with
// another program's flushes keeps a write's flush waiting: what the keys typed meanwhile wait for shows. Every
// write must have ended before this goes (the hook is not swapped under a running write).
class HeldWrites {
public:
    // Blocks until a write has reached the disk's hold (false after a few seconds without one).
    bool waitForAWrite() { return m_arrived.tryAcquire(1, MostMs); }
    void letOneGo() { m_go.release(); }
    int reached() const { return m_reached.load(); }

private:
    static constexpr int MostMs = 5000;

    QSemaphore m_arrived;
    QSemaphore m_go;
    std::atomic<int> m_reached{0};
    WhileWriting m_hook{[this] {
        ++m_reached;
        m_arrived.release();
        if (!m_go.tryAcquire(1, MostMs))
            ADD_FAILURE() << "a write was held for good";
    }};
};

const QString ChangedBox =
    QStringLiteral("该笔记已被其他程序修改,为免覆盖未保存。编辑器中的内容已另存为 \"%1\"。请刷新目录树后查看");
const QString RemovedBox =
    QStringLiteral("该笔记已被其他程序删除,为免重新创建未保存。编辑器中的内容已另存为 \"%1\"。请刷新目录树后查看");

enum class NoteSize { Small, Large };

struct RaceCase {
    const char *name;
    NoteSize size;
    bool removes; // else another program's save replaces the note
};

class NoteSessionRaceTest : public NoteSessionTest, public ::testing::WithParamInterface<RaceCase> {
protected:
    // The conflict copies in folder.
    QStringList copiesIn(const QString &folder) const
    {
        return QDir(folder).entryList({QStringLiteral("*冲突副本*")}, QDir::Files);
    }
};

TEST_P(NoteSessionRaceTest, OtherProgramsTextSurvivesAndTheCopyHoldsTheEditorsText)
{
    const QByteArray body = GetParam().size == NoteSize::Large
                                ? QByteArray("a large note\r\n").repeated(int(LargeNoteBytes / 10))
                                : QByteArray("a small note\r\n");
    const QString note = noteWith("n.txt", ByteOrderMark + body);
    session.setLibraryRoot(dir.path() + u'/');
    open(note);
    const QByteArray theirs = ByteOrderMark + "their save";
    const WhileWriting other([&] {
        if (GetParam().removes)
            QFile::remove(note);
        else
            replaceByRename(note, theirs);
    });

    QTest::keyClick(&editor, Qt::Key_X);
    session.waitForWrites();

    EXPECT_EQ(readBytes(note), GetParam().removes ? QByteArray("<missing>") : theirs);
    const QStringList copies = copiesIn(dir.path());
    ASSERT_EQ(copies.size(), 1);
    EXPECT_TRUE(copies.first().startsWith(QStringLiteral("n (冲突副本 "))) << qPrintable(copies.first());
    EXPECT_EQ(readBytes(path(copies.first())), ByteOrderMark + "x" + body) << "the copy keeps the note's own breaks";
    ASSERT_EQ(failures.count(), 1);
    EXPECT_EQ(failures.at(0).at(0).toString(), (GetParam().removes ? RemovedBox : ChangedBox).arg(copies.first()));
    if (GetParam().removes) {
        EXPECT_TRUE(editor.isReadOnly());
        EXPECT_TRUE(editor.text().startsWith(QStringLiteral("xa "))) << "the editor keeps its text";
    } else {
        EXPECT_FALSE(editor.isReadOnly());
        EXPECT_EQ(editor.text(), "their save") << "the editor shows the note once the copy holds its text";
    }
}

INSTANTIATE_TEST_SUITE_P(Races, NoteSessionRaceTest,
                         ::testing::Values(RaceCase{"SmallReplaced", NoteSize::Small, false},
                                           RaceCase{"SmallRemoved", NoteSize::Small, true},
                                           RaceCase{"LargeReplaced", NoteSize::Large, false},
                                           RaceCase{"LargeRemoved", NoteSize::Large, true}),
                         RowName());

// The disk holds the first write: the keys typed meanwhile are taken at once, none of them reaches the note
// before that write ends, and their releases fold into one more write, which carries every key. A note of
// many MiB reaches the writer's copy in several pieces while it is read, and the keys' edits must still land
// in order behind them.
struct FoldCase {
    const char *name;
    QByteArray rest; // the note's text after "note"
};

class NoteSessionFoldTest : public NoteSessionTest, public ::testing::WithParamInterface<FoldCase> {};

TEST_P(NoteSessionFoldTest, KeysTypedWhileTheDiskHoldsAWriteAreFoldedIntoOneMoreWrite)
{
    const QByteArray &rest = GetParam().rest;
    const QString note = noteWith("n.txt", ByteOrderMark + "note" + rest);
    open(note);
    HeldWrites disk;

    QTest::keyClicks(&editor, "a");
    ASSERT_TRUE(disk.waitForAWrite());
    QTest::keyClicks(&editor, "bc");

    EXPECT_TRUE(editor.text().startsWith(QStringLiteral("abcnote"))) << "the keys did not wait for the disk";
    EXPECT_TRUE(sameBytes(ByteOrderMark + "note" + rest, readBytes(note))) << "the held write has not landed";
    disk.letOneGo();
    ASSERT_TRUE(QTest::qWaitFor([&disk] { return disk.reached() == 2; })) << "the folded write started";
    EXPECT_TRUE(sameBytes(ByteOrderMark + "anote" + rest, readBytes(note))) << "the first write carried its text";
    disk.letOneGo();
    settle();
    EXPECT_TRUE(sameBytes(ByteOrderMark + "abcnote" + rest, readBytes(note)));
    EXPECT_EQ(disk.reached(), 2) << "two releases during the first write, one more write";
    EXPECT_EQ(failures.count(), 0);
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{"n.txt"});
}

INSTANTIATE_TEST_SUITE_P(Held, NoteSessionFoldTest,
                         ::testing::Values(FoldCase{"small_note", {}},
                                           FoldCase{
                                               "note_of_40_mib",
                                               QByteArray(" of many lines\n").repeated(int(40 * LargeNoteBytes / 15))}),
                         RowName());

// Closing (what the window's close and a shutdown signal call) and switching notes wait for the write the disk
// holds and for the one the keys after it fold into.
struct HeldCase {
    const char *name;
    void (*leave)(NoteSession &session, const QString &other);
};

class NoteSessionHeldTest : public NoteSessionTest, public ::testing::WithParamInterface<HeldCase> {};

TEST_P(NoteSessionHeldTest, LeavingTheNoteWaitsForTheHeldWriteAndTheKeysAfterIt)
{
    const QString note = noteWith("n.txt", ByteOrderMark + "note");
    const QString other = noteWith("other.txt", "other");
    open(note);
    HeldWrites disk;
    QTest::keyClicks(&editor, "a");
    ASSERT_TRUE(disk.waitForAWrite());
    QTest::keyClicks(&editor, "bc");
    std::thread letGo([&disk] {
        disk.letOneGo();
        if (disk.waitForAWrite())
            disk.letOneGo();
    });

    GetParam().leave(session, other);
    letGo.join();

    EXPECT_FALSE(session.isWriting());
    EXPECT_EQ(readBytes(note), ByteOrderMark + "abcnote");
    EXPECT_EQ(disk.reached(), 2);
    EXPECT_EQ(failures.count(), 0);
    EXPECT_EQ(readBytes(other), "other");
}

INSTANTIATE_TEST_SUITE_P(Held, NoteSessionHeldTest,
                         ::testing::Values(HeldCase{"Closing", [](NoteSession &session,
                                                                  const QString &) { session.finishWrites(); }},
                                           HeldCase{"SwitchingNotes",
                                                    [](NoteSession &session, const QString &other) {
                                                        session.setCurrentPath(other);
                                                        ASSERT_TRUE(session.loadCurrentNote());
                                                    }}),
                         RowName());

// The write fails on the writer's thread while more keys are typed: its message comes once it ends, the keys
// after it fold into a write that is refused the same way, and the text stays unsaved: once another program has
// touched the note (here: its write permission given back), the text goes whole to a conflict copy.
TEST_F(NoteSessionTest, AWriteThatFailsOffTheUiThreadIsToldAndLeavesTheTextUnsaved)
{
    const QString note = noteWith("n.txt", ByteOrderMark + "locked");
    session.setLibraryRoot(dir.path() + u'/');
    open(note);
    ASSERT_EQ(::chmod(QFile::encodeName(note).constData(), 0444), 0);

    QTest::keyClicks(&editor, "xy");
    settle();

    ASSERT_GE(failures.count(), 1);
    for (const QList<QVariant> &failure : failures)
        EXPECT_EQ(failure.at(0).toString(), QStringLiteral("Cannot create file \"%1\". Permission denied").arg(note));
    EXPECT_EQ(readBytes(note), ByteOrderMark + "locked");
    EXPECT_FALSE(editor.isReadOnly());
    testsupport::waitForFileClockPast(note);
    ASSERT_EQ(::chmod(QFile::encodeName(note).constData(), 0644), 0);
    clickText(); // no change since the failed write: it is written all the same
    settle();
    const QStringList copies = QDir(dir.path()).entryList({QStringLiteral("n (冲突副本 *).txt")}, QDir::Files);
    ASSERT_EQ(copies.size(), 1);
    EXPECT_EQ(readBytes(path(copies.first())), ByteOrderMark + "xylocked");
    EXPECT_EQ(readBytes(note), ByteOrderMark + "locked");
}

// `cp -p` over the note keeps its size and modification time; the change time still tells.
TEST_F(NoteSessionTest, InPlaceRewriteKeepingSizeAndTimeIsNotOverwritten)
{
    const QString note = noteWith("n.txt", ByteOrderMark + "mine");
    session.setLibraryRoot(dir.path() + u'/');
    open(note);
    const QByteArray native = QFile::encodeName(note);
    struct stat before {};
    ASSERT_EQ(::stat(native.constData(), &before), 0);
    testsupport::waitForFileClockPast(note);
    const int fd = ::open(native.constData(), O_WRONLY);
    ASSERT_EQ(::pwrite(fd, "MINE", 4, 3), 4);
    const timespec times[2] = {before.st_atim, before.st_mtim};
    ASSERT_EQ(::futimens(fd, times), 0);
    ::close(fd);

    QTest::keyClick(&editor, Qt::Key_X);
    settle();

    EXPECT_EQ(readBytes(note), ByteOrderMark + "MINE");
    ASSERT_EQ(failures.count(), 1);
    EXPECT_TRUE(failures.at(0).at(0).toString().startsWith(QStringLiteral("该笔记已被其他程序修改")));
}

TEST_F(NoteSessionTest, CopyGoesToTheLibraryRootWhenTheNotesFolderIsGone)
{
    ASSERT_TRUE(QDir(dir.path()).mkdir("Work"));
    const QString note = noteWith("Work/plan.txt", ByteOrderMark + "plan");
    session.setLibraryRoot(dir.path() + u'/');
    open(note);
    ASSERT_TRUE(QDir(path("Work")).removeRecursively());

    QTest::keyClick(&editor, Qt::Key_X);
    settle();

    const QStringList copies = QDir(dir.path()).entryList({QStringLiteral("plan (冲突副本 *).txt")}, QDir::Files);
    ASSERT_EQ(copies.size(), 1);
    EXPECT_EQ(readBytes(path(copies.first())), ByteOrderMark + "xplan");
    ASSERT_EQ(failures.count(), 1);
    EXPECT_EQ(failures.at(0).at(0).toString(), RemovedBox.arg(copies.first()));
}

TEST_F(NoteSessionTest, CopyThatCannotBeWrittenSaysSoAndTheEditorKeepsTheText)
{
    ASSERT_TRUE(QDir(dir.path()).mkdir("Work"));
    const QString note = noteWith("Work/plan.txt", ByteOrderMark + "plan");
    const QString missingRoot = path("GoneRoot") + u'/';
    session.setLibraryRoot(missingRoot);
    open(note);
    ASSERT_TRUE(QDir(path("Work")).removeRecursively());

    QTest::keyClick(&editor, Qt::Key_X);
    settle();

    ASSERT_EQ(failures.count(), 1);
    const QString message = failures.at(0).at(0).toString();
    EXPECT_TRUE(message.startsWith(
        QStringLiteral("该笔记已被其他程序删除,为免重新创建未保存。编辑器中的内容另存失败: Cannot create file \"%1")
            .arg(missingRoot)))
        << qPrintable(message);
    EXPECT_TRUE(message.endsWith(QStringLiteral("No such file or directory。请先用\"复制\"保存编辑器中的内容")))
        << qPrintable(message);
    EXPECT_EQ(editor.text(), "xplan");
    EXPECT_TRUE(editor.isReadOnly());
}

// Shift+A on a note that cannot be written: the release of A and the release of Shift both write, and both
// fail the same way; the user pressed once and hears of it once. The next key press is told again.
TEST_F(NoteSessionTest, OneErrorBoxPerKeyPress)
{
    const QString note = noteWith("n.txt", ByteOrderMark + "locked");
    open(note);
    ASSERT_EQ(::chmod(QFile::encodeName(note).constData(), 0444), 0);

    QTest::keyPress(&editor, Qt::Key_Shift);
    QTest::keyClick(&editor, Qt::Key_A, Qt::ShiftModifier);
    QTest::keyRelease(&editor, Qt::Key_Shift);
    settle();
    EXPECT_EQ(failures.count(), 1);

    QTest::keyClick(&editor, Qt::Key_B);
    settle();
    EXPECT_EQ(failures.count(), 2);
    clickText();
    settle();
    EXPECT_EQ(failures.count(), 3) << "a mouse press is a press too";
    EXPECT_EQ(readBytes(note), ByteOrderMark + "locked");
}

TEST_F(NoteSessionTest, NoteLargerThanTheEditorHoldsIsRefusedWithAReasonBeforeItIsRead)
{
    open(noteWith("small.txt", "small"));
    const QString huge = path("huge.txt");
    const int fd = ::open(QFile::encodeName(huge).constData(), O_WRONLY | O_CREAT, 0644);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(::ftruncate(fd, off_t(ui::NoteEditorLoader::LargestNote) + 1), 0); // holes: only its size is big
    ::close(fd);
    QSignalSpy refused{&session, &NoteSession::readRefused};

    session.setCurrentPath(huge);
    EXPECT_FALSE(session.loadCurrentNote());

    ASSERT_EQ(refused.count(), 1);
    EXPECT_EQ(refused.at(0).at(0).toString(), QStringLiteral("Cannot open file \"%1\". File too large").arg(huge));
    EXPECT_EQ(editor.text(), "");
    EXPECT_TRUE(editor.isReadOnly());
}

} // namespace

namespace {

// At the end of the program a key still held down has changed the text without a release to save it.
TEST_F(NoteSessionTest, FinishingWritesTheChangeNoReleaseSaved)
{
    const QString note = noteWith("n.txt", ByteOrderMark + "text");
    open(note);
    QTest::keyClicks(&editor, "ab");
    settle();
    QTest::keyPress(&editor, Qt::Key_C);
    ASSERT_EQ(readBytes(note), ByteOrderMark + "abtext");

    session.finishWrites();
    EXPECT_EQ(readBytes(note), ByteOrderMark + "abctext");
    EXPECT_EQ(failures.count(), 0);
}

// Ending the program rewrites nothing that is already saved: a note read and left alone keeps its bytes
// (no mark added), and a note changed by another program since our last write is not touched or reported.
TEST_F(NoteSessionTest, FinishingLeavesSavedNotesAlone)
{
    const QString untouched = noteWith("plain.txt", "no mark\nhere");
    open(untouched);
    session.finishWrites();
    EXPECT_EQ(readBytes(untouched), "no mark\nhere");

    const QString note = noteWith("n.txt", ByteOrderMark + "mine");
    open(note);
    QTest::keyClicks(&editor, "x");
    settle();
    writeBytes(note, ByteOrderMark + "theirs");
    session.finishWrites();
    EXPECT_EQ(readBytes(note), ByteOrderMark + "theirs");
    EXPECT_EQ(failures.count(), 0);
}

} // namespace

namespace {

using DiskChange = NoteSession::DiskChange;

// The write had failed, so the text was never on disk: closing tries again, and the note that another program
// has touched meanwhile (here: its write permission given back) keeps its bytes while the text goes to a copy.
TEST_F(NoteSessionTest, ClosingTriesAFailedWriteAgain)
{
    const QString note = noteWith("n.txt", ByteOrderMark + "locked");
    session.setLibraryRoot(dir.path() + u'/');
    open(note);
    ASSERT_EQ(::chmod(QFile::encodeName(note).constData(), 0444), 0);
    QTest::keyClick(&editor, Qt::Key_X);
    settle();
    ASSERT_EQ(failures.count(), 1);
    testsupport::waitForFileClockPast(note);
    ASSERT_EQ(::chmod(QFile::encodeName(note).constData(), 0644), 0);

    session.finishWrites();

    EXPECT_EQ(readBytes(note), ByteOrderMark + "locked");
    const QStringList copies = QDir(dir.path()).entryList({QStringLiteral("n (冲突副本 *).txt")}, QDir::Files);
    ASSERT_EQ(copies.size(), 1);
    EXPECT_EQ(readBytes(path(copies.first())), ByteOrderMark + "xlocked");
}

// `cp -p` or `rsync -t --inplace`: the same file, the same size, the old modification time.
void rewriteKeepingSizeAndTime(const QString &note, const QByteArray &bytes)
{
    const QByteArray native = QFile::encodeName(note);
    struct stat before {};
    ASSERT_EQ(::stat(native.constData(), &before), 0);
    ASSERT_EQ(before.st_size, bytes.size());
    const int fd = ::open(native.constData(), O_WRONLY);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(::pwrite(fd, bytes.constData(), size_t(bytes.size()), 0), bytes.size());
    const timespec times[2] = {before.st_atim, before.st_mtim};
    ASSERT_EQ(::futimens(fd, times), 0);
    ::close(fd);
}

DiskChange lastChange(const QSignalSpy &followed)
{
    return followed.isEmpty() ? DiskChange{-1} : followed.last().at(0).value<DiskChange>();
}

struct OutsideCase {
    const char *name;
    void (*change)(const QString &note, const QByteArray &bytes);
};

class NoteSessionOutsideTest : public NoteSessionTest, public ::testing::WithParamInterface<OutsideCase> {};

// Their text has no mark and other breaks than ours: a write of ours would show. Writing afterwards neither
// raises a false conflict nor goes back to the old breaks.
TEST_P(NoteSessionOutsideTest, TheEditorShowsTheNewTextAndWritesNothing)
{
    const QString note = noteWith("n.txt", "mine\nline two!");
    open(note);
    QSignalSpy followed(&session, &NoteSession::followedDisk);
    const QByteArray theirs("MINE\r\nline TWO");
    testsupport::waitForFileClockPast(note);

    GetParam().change(note, theirs);

    ASSERT_TRUE(followed.wait());
    EXPECT_EQ(lastChange(followed), DiskChange::Reloaded);
    EXPECT_EQ(editor.text(), "MINE\nline TWO");
    EXPECT_FALSE(editor.isReadOnly());
    EXPECT_EQ(readBytes(note), theirs);

    typeAtEnd("!");
    settle();
    EXPECT_EQ(readBytes(note), ByteOrderMark + "MINE\r\nline TWO!");
    EXPECT_EQ(failures.count(), 0);
}

INSTANTIATE_TEST_SUITE_P(Follows, NoteSessionOutsideTest,
                         ::testing::Values(OutsideCase{"RenamedOver", replaceByRename},
                                           OutsideCase{"RewrittenInPlace",
                                                       [](const QString &note, const QByteArray &bytes) {
                                                           writeBytes(note, bytes);
                                                       }},
                                           OutsideCase{"RewrittenKeepingSizeAndTime", rewriteKeepingSizeAndTime},
                                           OutsideCase{"DeletedAndCreatedAgain",
                                                       [](const QString &note, const QByteArray &bytes) {
                                                           ASSERT_TRUE(QFile::remove(note));
                                                           writeBytes(note, bytes);
                                                       }}),
                         RowName());

// A rename leaves the watch on the file that was replaced; the one now at the name is watched from then on.
TEST_F(NoteSessionTest, AnInPlaceRewriteAfterAReplaceIsSeen)
{
    const QString note = noteWith("n.txt", "first");
    open(note);
    QSignalSpy followed(&session, &NoteSession::followedDisk);
    replaceByRename(note, "second");
    ASSERT_TRUE(followed.wait());
    ASSERT_EQ(editor.text(), "second");

    testsupport::waitForFileClockPast(note);
    writeBytes(note, "third");

    EXPECT_TRUE(followed.wait());
    EXPECT_EQ(editor.text(), "third");
}

TEST_F(NoteSessionTest, UndoOfAReloadBringsTheOldTextBackAndWritesIt)
{
    const QString note = noteWith("n.txt", ByteOrderMark + "first line\r\nsecond");
    open(note);
    QSignalSpy followed(&session, &NoteSession::followedDisk);
    replaceByRename(note, ByteOrderMark + "first line\r\nchanged\r\nthird");
    ASSERT_TRUE(followed.wait());
    ASSERT_EQ(editor.text(), "first line\nchanged\nthird");

    QTest::keyClick(&editor, Qt::Key_Z, Qt::ControlModifier);
    settle();

    EXPECT_EQ(editor.text(), "first line\nsecond");
    EXPECT_FALSE(editor.isUndoAvailable()) << "the reload is one step";
    EXPECT_EQ(readBytes(note), ByteOrderMark + "first line\r\nsecond");
    QTest::keyClick(&editor, Qt::Key_Y, Qt::ControlModifier);
    settle();
    EXPECT_EQ(readBytes(note), ByteOrderMark + "first line\r\nchanged\r\nthird");
}

QByteArray numberedLines(int count)
{
    QByteArray text;
    for (int i = 0; i < count; ++i)
        text += "line " + QByteArray::number(i) + "\n";
    return text;
}

struct ViewCase {
    const char *name;
    QByteArray theirs;
    int caretLine; // the caret starts at line 400, column 3, with line 380 at the top
    int caretColumn;
    int firstVisibleLine; // -1: any line of the new text
};

class NoteSessionViewTest : public NoteSessionTest, public ::testing::WithParamInterface<ViewCase> {};

TEST_P(NoteSessionViewTest, CaretAndViewStayAsNearAsTheNewTextAllows)
{
    const QString note = noteWith("n.txt", numberedLines(500));
    open(note);
    editor.setCursorPosition(400, 3);
    editor.setFirstVisibleLine(380);
    QSignalSpy followed(&session, &NoteSession::followedDisk);

    replaceByRename(note, GetParam().theirs);
    ASSERT_TRUE(followed.wait());
    ASSERT_EQ(editor.text().toUtf8(), GetParam().theirs);

    int line = -1, column = -1;
    editor.getCursorPosition(&line, &column);
    EXPECT_EQ(line, GetParam().caretLine);
    EXPECT_EQ(column, GetParam().caretColumn);
    if (GetParam().firstVisibleLine >= 0) {
        EXPECT_EQ(editor.firstVisibleLine(), GetParam().firstVisibleLine);
    }
    EXPECT_LE(editor.firstVisibleLine(), editor.lines() - 1);
}

INSTANTIATE_TEST_SUITE_P(
    Follows, NoteSessionViewTest,
    ::testing::Values(
        ViewCase{"ChangedAboveAndBelow",
                 numberedLines(500).replace("line 10\n", "LINE TEN\n").replace("line 450\n", "450\n") + "more\n", 400,
                 3, 380},
        ViewCase{"LinesAddedAbove", "new\nlines\n" + numberedLines(500), 402, 3, 382},
        ViewCase{"CaretLineRewritten", numberedLines(500).replace("line 400\n", "changed 400\n"), 400, 3, 380},
        ViewCase{"CutShort", numberedLines(100), 100, 0, -1}),
    RowName());

TEST_F(NoteSessionTest, OutsideDeleteKeepsTheTextReadOnlyUntilTheNoteComesBack)
{
    const QString note = noteWith("n.txt", ByteOrderMark + "kept text");
    session.setLibraryRoot(dir.path() + u'/');
    open(note);
    QSignalSpy followed(&session, &NoteSession::followedDisk);

    ASSERT_TRUE(QFile::remove(note));
    ASSERT_TRUE(followed.wait());

    EXPECT_EQ(lastChange(followed), DiskChange::Removed);
    EXPECT_EQ(editor.text(), "kept text");
    EXPECT_TRUE(editor.isReadOnly());
    EXPECT_EQ(session.currentPath(), note);
    typeAtEnd("x");
    clickText();
    session.finishWrites();
    EXPECT_EQ(editor.text(), "kept text");
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList()) << "nothing created, no copy";
    EXPECT_EQ(failures.count(), 0);

    writeBytes(note, "back again");
    ASSERT_TRUE(followed.wait());
    EXPECT_EQ(lastChange(followed), DiskChange::Reloaded);
    EXPECT_EQ(editor.text(), "back again");
    EXPECT_FALSE(editor.isReadOnly());
    typeAtEnd("!");
    settle();
    EXPECT_EQ(readBytes(note), ByteOrderMark + "back again!");
}

TEST_F(NoteSessionTest, NewBytesThatAreNotUtf8GiveTheFailedReadState)
{
    const QString note = noteWith("n.txt", ByteOrderMark + "mine");
    open(note);
    QSignalSpy followed(&session, &NoteSession::followedDisk);
    const QByteArray gbk("\xD6\xD0\xCE\xC4");

    replaceByRename(note, gbk);
    ASSERT_TRUE(followed.wait());

    EXPECT_EQ(lastChange(followed), DiskChange::Unreadable);
    EXPECT_EQ(editor.text(), "");
    EXPECT_TRUE(editor.isReadOnly());
    EXPECT_TRUE(session.readFailed());
    typeAtEnd("x");
    session.finishWrites();
    EXPECT_EQ(readBytes(note), gbk);

    replaceByRename(note, "readable again");
    ASSERT_TRUE(followed.wait());
    EXPECT_EQ(lastChange(followed), DiskChange::Reloaded);
    EXPECT_EQ(editor.text(), "readable again");
    EXPECT_FALSE(editor.isReadOnly());
}

struct OwnWriteCase {
    const char *name;
    NoteSize size;
};

class NoteSessionOwnWriteTest : public NoteSessionTest, public ::testing::WithParamInterface<OwnWriteCase> {};

// Our own writes replace the note too; what they leave on disk is what we compare with, so they are never
// taken for another program's change (a reload would cost a whole read per key and claim a change nobody made).
TEST_P(NoteSessionOwnWriteTest, OurOwnWritesAreNotFollowed)
{
    const QByteArray body = GetParam().size == NoteSize::Large
                                ? QByteArray("a large note\n").repeated(int(LargeNoteBytes / 6))
                                : QByteArray("a small note\n");
    const QString note = noteWith("n.txt", body);
    open(note);
    QSignalSpy followed(&session, &NoteSession::followedDisk);

    QTest::keyClicks(&editor, "a");
    session.checkDisk(); // a large note's write may still be running
    session.waitForWrites();
    session.checkDisk();

    EXPECT_TRUE(sameBytes(ByteOrderMark + "a" + body, readBytes(note)));
    EXPECT_EQ(followed.count(), 0);
    QTest::keyClick(&editor, Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(editor.text().toUtf8(), body) << "the typing is still the last step to undo";
}

INSTANTIATE_TEST_SUITE_P(Follows, NoteSessionOwnWriteTest,
                         ::testing::Values(OwnWriteCase{"Small", NoteSize::Small},
                                           OwnWriteCase{"Large", NoteSize::Large}),
                         RowName());

// Another program saves while our write of a large note is on its way (its text taken, its rename still to
// come): the editor holds nothing unwritten, yet it must not take their text before our write has told what
// became of it, or the conflict copy would keep their text instead of ours.
TEST_F(NoteSessionTest, AChangeDuringOurWriteWaitsForItsOutcome)
{
    const QByteArray body = QByteArray("a large note\n").repeated(int(LargeNoteBytes / 6));
    const QString note = noteWith("n.txt", body);
    session.setLibraryRoot(dir.path() + u'/');
    open(note);
    QSemaphore changed, resume;
    std::atomic<bool> once{false};
    const WhileWriting other([&] {
        if (once.exchange(true))
            return; // the conflict copy is written through the same hook
        replaceByRename(note, "theirs");
        changed.release();
        resume.acquire();
    });

    QTest::keyClicks(&editor, "a");
    ASSERT_TRUE(QTest::qWaitFor([&] { return changed.available() > 0; }));
    session.checkDisk();
    resume.release();
    session.waitForWrites();

    EXPECT_EQ(readBytes(note), "theirs");
    const QStringList copies = QDir(dir.path()).entryList({QStringLiteral("n (冲突副本 *).txt")}, QDir::Files);
    ASSERT_EQ(copies.size(), 1);
    EXPECT_TRUE(sameBytes(ByteOrderMark + "a" + body, readBytes(path(copies.first()))));
    EXPECT_EQ(editor.text(), "theirs") << "their text is shown once ours is safe in the copy";
}

// A key is down (the text changed, the release that writes it still to come) when another program saves: the
// editor's text is not replaced, and the release keeps it in a conflict copy while the note keeps theirs.
TEST_F(NoteSessionTest, UnwrittenTextIsNotReplacedAndGoesToAConflictCopy)
{
    const QString note = noteWith("n.txt", ByteOrderMark + "mine");
    session.setLibraryRoot(dir.path() + u'/');
    open(note);
    QTest::keyPress(&editor, Qt::Key_X);

    replaceByRename(note, ByteOrderMark + "theirs");
    session.checkDisk();
    EXPECT_EQ(editor.text(), "xmine");
    QTest::keyRelease(&editor, Qt::Key_X);
    settle();

    EXPECT_EQ(readBytes(note), ByteOrderMark + "theirs");
    const QStringList copies = QDir(dir.path()).entryList({QStringLiteral("n (冲突副本 *).txt")}, QDir::Files);
    ASSERT_EQ(copies.size(), 1);
    EXPECT_EQ(readBytes(path(copies.first())), ByteOrderMark + "xmine");
    ASSERT_EQ(failures.count(), 1);
    EXPECT_EQ(failures.at(0).at(0).toString(), ChangedBox.arg(copies.first()));
}

// The watch can miss a change; coming back to the window shows it before the first key lands in the old text.
TEST_F(NoteSessionTest, ComingBackToTheWindowChecksTheNoteAtOnce)
{
    const QString note = noteWith("n.txt", ByteOrderMark + "mine");
    open(note);
    replaceByRename(note, ByteOrderMark + "theirs");

    QEvent activation(QEvent::WindowActivate);
    QCoreApplication::sendEvent(&editor, &activation);

    EXPECT_EQ(editor.text(), "theirs");
}

} // namespace
