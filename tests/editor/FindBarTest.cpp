/*
 * Drives the find and replace bar with key presses and mouse clicks in a shown window, then checks
 * the editor's selection, the bar's messages and the note's bytes on disk. openNote() writes a
 * note, loads it through the session and waits for the focus, because press() and type() send keys
 * to whichever widget has it. Replacements reach the disk through the session's autosave, so a
 * test that reads the file after one first calls waitForWrites(). The large-note tests rely on a
 * search staying unfinished between turns of the event loop: they stop it, edit under it, or wait
 * for isSearching() to turn false.
 */
#include "support/Bytes.h"
#include "support/Printers.h"

#include "ui/editor/FindBar.h"
#include "ui/editor/NoteEditor.h"
#include "ui/editor/NoteSearch.h"
#include "ui/editor/NoteSession.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QVBoxLayout>

#include <sys/inotify.h>
#include <unistd.h>

namespace {

using testsupport::ByteOrderMark;
using testsupport::PrintTo;
using testsupport::readBytes;
using testsupport::RowName;
using testsupport::writeBytes;
using ui::FindBar;
using ui::NoteEditor;
using ui::NoteSession;

// Texts expected through the bar's message(). They are compared whole, so a new wording in the bar
// has to be copied here.
const QString Wrapped = QStringLiteral("已从头开始查找");
const QString NotFound = QStringLiteral("找不到要查找的内容");
const QString Stopped = QStringLiteral("已停止查找");

// Counts the notes put in place in a folder: every write puts a finished copy in its note's place, by a rename
// or an exchange, so one arrival under a note's (not hidden) name is one write.
class WriteCounter {
public:
    // Watching starts here, so a test makes the counter after openNote() and counts what arrives
    // from then on. Non-blocking mode is what lets writes() stop at an empty queue.
    explicit WriteCounter(const QString &folder)
        : m_fd(inotify_init1(IN_NONBLOCK | IN_CLOEXEC))
    {
        inotify_add_watch(m_fd, folder.toLocal8Bit().constData(), IN_MOVED_TO);
    }
    ~WriteCounter() { close(m_fd); }

    // Drains the queued events into a running total, so a later call returns the earlier arrivals
    // plus the new ones. It does not wait for a write: call session.waitForWrites() first where
    // one may be under way.
    int writes()
    {
        // The kernel fills the buffer with inotify_event records, so it needs their alignment for
        // the cast below.
        alignas(inotify_event) char buffer[4096];
        // One read can return several events. With nothing queued the read fails with -1, which
        // ends the loop.
        for (ssize_t got; (got = read(m_fd, buffer, sizeof buffer)) > 0;)
            for (char *at = buffer; at < buffer + got;) {
                const auto *event = reinterpret_cast<inotify_event *>(at);
                // A replace by exchange also moves the old note to the hidden temporary name: count the note only.
                if (event->len > 0 && event->name[0] != '.')
                    ++m_count;
                // Records differ in size: len counts the name with its padding, and the next
                // header follows directly.
                at += sizeof(inotify_event) + event->len;
            }
        return m_count;
    }

private:
    int m_fd;
    int m_count = 0;
};

// The editor with the bar under it in one shown window, holding a note, wired as the window wires them:
// key releases in the editor and replacements autosave, the bar's texts go to "panel 0".
class FindBarTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        auto *column = new QVBoxLayout(&window);
        column->addWidget(&editor);
        column->addWidget(&bar);
        bar.installShortcuts(window);
        QObject::connect(&editor, &NoteEditor::keyReleased, &session, &NoteSession::autosave);
        QObject::connect(&bar, &FindBar::textReplaced, &session, &NoteSession::autosave);
        // Holds the latest message alone, so an empty text from the bar clears it.
        QObject::connect(&bar, &FindBar::message, &bar, [this](const QString &text) { panel0 = text; });
        window.resize(800, 400);
        window.show();
        // Keyboard focus needs an exposed and active window, so both states are awaited before a
        // test sends its first key.
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
        window.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    }

    QString notePath() const { return dir.filePath("note.txt"); }

    void openNote(const QByteArray &text)
    {
        // The mark is in the file but not in the editor's text, so byte positions in these tests
        // count from the first character after it.
        writeBytes(notePath(), ByteOrderMark + text);
        session.setCurrentPath(notePath());
        ASSERT_TRUE(session.loadCurrentNote());
        editor.setFocus();
        ASSERT_TRUE(QTest::qWaitFor([this] { return QApplication::focusWidget() == &editor; }));
    }

    // The release goes where the focus is once the key has acted, as the keyboard's would.
    void press(Qt::Key key, Qt::KeyboardModifiers modifiers = {})
    {
        ASSERT_NE(QApplication::focusWidget(), nullptr);
        QTest::keyPress(QApplication::focusWidget(), key, modifiers);
        QTest::keyRelease(QApplication::focusWidget(), key, modifiers);
    }
    // QTest::keyClicks drops characters outside Latin-1; these arrive as the keyboard gives them, as text.
    void type(const QString &text)
    {
        for (const QChar character : text) {
            // keyClick takes a char, so it serves ASCII; other characters travel as the event's
            // text with an unknown key.
            if (character.unicode() < 0x80)
                QTest::keyClick(QApplication::focusWidget(), char(character.unicode()));
            else
                QTest::sendKeyEvent(QTest::Click, QApplication::focusWidget(), Qt::Key_unknown, QString(character), {});
        }
    }
    void click(QAbstractButton *button) { QTest::mouseClick(button, Qt::LeftButton); }

    // Finds a button by its exact caption. A miss is recorded with ADD_FAILURE, since the fatal
    // ASSERT macros do not compile in a function that returns a value, and the caller gets null.
    QAbstractButton *button(const QString &caption) const
    {
        for (QAbstractButton *candidate : bar.findChildren<QAbstractButton *>())
            if (candidate->text() == caption)
                return candidate;
        ADD_FAILURE() << "no button " << caption.toStdString();
        return nullptr;
    }
    QLineEdit *findField() const { return bar.findChild<QLineEdit *>("FindField"); }

    // The selection as [start, end) in bytes.
    std::pair<long, long> selection() const
    {
        return {editor.SendScintilla(QsciScintillaBase::SCI_GETSELECTIONSTART),
                editor.SendScintilla(QsciScintillaBase::SCI_GETSELECTIONEND)};
    }
    // GOTOPOS also drops the selection, so a search that follows starts from a bare caret.
    void placeCaret(long position) { editor.SendScintilla(QsciScintillaBase::SCI_GOTOPOS, position); }

    // Members are destroyed in reverse order: session and bar go before the editor they refer to,
    // both widgets go before window, which then no longer has them as children to delete, and dir
    // goes last.
    QTemporaryDir dir;
    QWidget window;
    NoteEditor editor{&window};
    FindBar bar{editor, &window};
    NoteSession session{editor};
    QString panel0;
};

// Ctrl+F must leave the replace field hidden; Ctrl+H, used by the replace tests, shows it.
TEST_F(FindBarTest, CtrlFOpensTheBarWithTheSelectedWord)
{
    openNote("one two three");
    editor.SendScintilla(QsciScintillaBase::SCI_SETSEL, 4UL, 7L);
    press(Qt::Key_F, Qt::ControlModifier);

    EXPECT_TRUE(bar.isVisible());
    EXPECT_EQ(QApplication::focusWidget(), findField());
    EXPECT_EQ(findField()->text(), "two");
    EXPECT_EQ(findField()->selectedText(), "two") << "typing replaces the seeded word";
    EXPECT_FALSE(bar.findChild<QLineEdit *>("ReplaceField")->isVisible());
}

// Caret 2 lies inside the "alpha" at 0, so the first match from there is "alphabet" at 11: "alp"
// selects 11 to 14 and "alphab" 11 to 17. One "x" more matches nothing, and the backspace restores
// "alphab".
TEST_F(FindBarTest, FindsAsYouTypeFromTheCaret)
{
    openNote("alpha beta alphabet gamma alpha");
    placeCaret(2);
    press(Qt::Key_F, Qt::ControlModifier);

    type("alp");
    EXPECT_EQ(selection(), std::make_pair(11L, 14L)) << "from the caret, not the top";
    type("hab");
    EXPECT_EQ(selection(), std::make_pair(11L, 17L)) << "grows where it stands";
    type("x");
    EXPECT_EQ(selection(), std::make_pair(11L, 17L)) << "no match keeps the selection";
    EXPECT_EQ(panel0, NotFound);
    EXPECT_TRUE(findField()->property("noMatch").toBool());

    press(Qt::Key_Backspace);
    EXPECT_EQ(panel0, "") << "the note taken back once found again";
    EXPECT_FALSE(findField()->property("noMatch").toBool());
}

struct StepRow {
    const char *name;
    Qt::Key key;
    Qt::KeyboardModifiers modifiers;
};

class FindStep : public FindBarTest, public ::testing::WithParamInterface<StepRow> {};

// Four matches of "cat" at 2, 8, 14 and 20; the search starts on the second.
TEST_P(FindStep, GoesToTheNextOrPreviousMatchRoundTheNote)
{
    openNote("x cat y cat z cat w cat");
    WriteCounter written(dir.path());
    placeCaret(6);
    press(Qt::Key_F, Qt::ControlModifier);
    type("cat");
    ASSERT_EQ(selection(), std::make_pair(8L, 11L));

    const bool backward = GetParam().modifiers & Qt::ShiftModifier;
    // From the match at 8, going down visits 14 and 20, wraps to 2 and returns to 8; going up
    // visits 2, wraps to 20, then 14 and 8.
    const std::vector<long> starts = backward ? std::vector<long>{2, 20, 14, 8} : std::vector<long>{14, 20, 2, 8};
    for (std::size_t step = 0; step < starts.size(); ++step) {
        press(GetParam().key, GetParam().modifiers);
        EXPECT_EQ(selection(), std::make_pair(starts[step], starts[step] + 3)) << "step " << step;
        // The message must appear at the step that wraps and be gone at the next: step 2 going
        // down (20 to 2), step 1 going up (2 to 20).
        const bool wrapsHere = backward ? step == 1 : step == 2;
        EXPECT_EQ(panel0, wrapsHere ? Wrapped : QString()) << "step " << step;
    }
    EXPECT_EQ(written.writes(), 0) << "finding writes nothing";
    EXPECT_EQ(readBytes(notePath()), ByteOrderMark + "x cat y cat z cat w cat");
}

const StepRow stepRows[] = {
    {"enter", Qt::Key_Return, {}},
    {"f3", Qt::Key_F3, {}},
    {"shift_enter", Qt::Key_Return, Qt::ShiftModifier},
    {"shift_f3", Qt::Key_F3, Qt::ShiftModifier},
};

INSTANTIATE_TEST_SUITE_P(Keys, FindStep, ::testing::ValuesIn(stepRows), RowName());

// Closing the bar must keep the search text: F3 goes from the match at 0 to the one at 8 and
// Shift+F3 goes back, with the focus in the editor throughout.
TEST_F(FindBarTest, F3FromTheEditorFindsAgainWithTheBarClosed)
{
    openNote("cat dog cat");
    press(Qt::Key_F, Qt::ControlModifier);
    type("cat");
    press(Qt::Key_Escape);
    ASSERT_FALSE(bar.isVisible());
    ASSERT_EQ(QApplication::focusWidget(), &editor);

    press(Qt::Key_F3);
    EXPECT_EQ(selection(), std::make_pair(8L, 11L));
    press(Qt::Key_F3, Qt::ShiftModifier);
    EXPECT_EQ(selection(), std::make_pair(0L, 3L));
}

TEST_F(FindBarTest, EscapeClosesTheBarAndGivesTheFocusBack)
{
    openNote("text");
    press(Qt::Key_F, Qt::ControlModifier);
    ASSERT_EQ(QApplication::focusWidget(), findField());

    press(Qt::Key_Escape);
    EXPECT_FALSE(bar.isVisible());
    EXPECT_EQ(QApplication::focusWidget(), &editor);
    // Nothing was searched for, so the caret is still at 0 and the "!" lands before the text.
    type("!");
    EXPECT_EQ(editor.text(), "!text") << "keys go to the note again";
}

// One note and one search in it. start is a byte position, not a character index: in "甲乙丙 丁戊"
// three characters of 3 bytes and a space put the match at 10.
struct OptionRow {
    const char *name;
    QByteArray note;
    QString find;
    bool matchCase;
    bool wholeWord;
    long start; // -1: none
};

class FindOptions : public FindBarTest, public ::testing::WithParamInterface<OptionRow> {};

// Options are set before the text is typed, so the search as you type already runs with them.
// type() sends to the focused widget, so the find field must still have the focus after a click on
// an option.
TEST_P(FindOptions, DecideWhatMatches)
{
    const OptionRow &row = GetParam();
    openNote(row.note);
    press(Qt::Key_F, Qt::ControlModifier);
    if (row.matchCase)
        click(button("区分大小写"));
    if (row.wholeWord)
        click(button("全字匹配"));
    type(row.find);

    if (row.start < 0) {
        EXPECT_EQ(panel0, NotFound);
        EXPECT_EQ(selection(), std::make_pair(0L, 0L));
    } else {
        EXPECT_EQ(selection().first, row.start);
        // The length is in bytes too: "记NOTE" found at 3 ends at 3 + 3 + 4 = 10.
        EXPECT_EQ(selection().second, row.start + row.find.toUtf8().size());
    }
}

const OptionRow optionRows[] = {
    {"any_case_by_default", "Apple apple", "APPLE", false, false, 0},
    {"match_case_skips_other_case", "Apple apple", "apple", true, false, 6},
    {"match_case_none", "Apple", "apple", true, false, -1},
    {"part_of_word_by_default", "catalog cat", "cat", false, false, 0},
    {"whole_word_skips_part", "catalog cat", "cat", false, true, 8},
    {"whole_word_none", "catalog concat", "cat", false, true, -1},
    {"cjk_text", "甲乙丙 丁戊", "丁戊", false, false, 10},
    {"cjk_any_case", "笔记Note", "记NOTE", false, false, 3},
};

INSTANTIATE_TEST_SUITE_P(Table, FindOptions, ::testing::ValuesIn(optionRows), RowName());

// Without the case option "Cat" at 0 matches; turning it on must move the selection to "cat" at 4
// with no further typing.
TEST_F(FindBarTest, OptionChangeSearchesAgain)
{
    openNote("Cat cat");
    press(Qt::Key_F, Qt::ControlModifier);
    type("cat");
    ASSERT_EQ(selection(), std::make_pair(0L, 3L));

    click(button("区分大小写"));
    EXPECT_EQ(selection(), std::make_pair(4L, 7L));
}

// The click replaces the match at 0 and selects the next one. "lion" is a byte longer than "cat",
// so that match moves from 8 to 9.
TEST_F(FindBarTest, ReplaceChangesTheSelectedMatchAndGoesOn)
{
    openNote("cat dog cat");
    press(Qt::Key_H, Qt::ControlModifier);
    type("cat");
    ASSERT_EQ(selection(), std::make_pair(0L, 3L));
    QLineEdit *replaceField = bar.findChild<QLineEdit *>("ReplaceField");
    ASSERT_TRUE(replaceField->isVisible());
    replaceField->setFocus();
    type("lion");

    click(button("替换"));
    EXPECT_EQ(editor.text(), "lion dog cat");
    EXPECT_EQ(selection(), std::make_pair(9L, 12L));
    session.waitForWrites();
    EXPECT_EQ(readBytes(notePath()), ByteOrderMark + "lion dog cat");

    press(Qt::Key_Return); // Enter in the replace field replaces too
    EXPECT_EQ(editor.text(), "lion dog lion");
}

// The selection is moved from the found "cat" to "dog", so the button must leave the text alone
// and select the match at 4. Replacing whatever is selected would overwrite a word nobody searched
// for.
TEST_F(FindBarTest, ReplaceOnlyFindsWhenTheSelectionIsNoMatch)
{
    openNote("dog cat");
    press(Qt::Key_H, Qt::ControlModifier);
    type("cat");
    editor.SendScintilla(QsciScintillaBase::SCI_SETSEL, 0UL, 3L);
    bar.findChild<QLineEdit *>("ReplaceField")->setText("lion");

    click(button("替换"));
    EXPECT_EQ(editor.text(), "dog cat");
    EXPECT_EQ(selection(), std::make_pair(4L, 7L));
}

// The whole-word search matches three words on the first line, "Cat" included, but not "catalog".
// The replacement contains the search word, so a pass that searched its own output would replace
// again. One undo must restore the old text and leave nothing more to undo.
TEST_F(FindBarTest, ReplaceAllIsOneUndoStepAndOneWrite)
{
    openNote("cat cat, Cat\ncatalog");
    WriteCounter written(dir.path());
    press(Qt::Key_H, Qt::ControlModifier);
    click(button("全字匹配"));
    type("cat");
    bar.findChild<QLineEdit *>("ReplaceField")->setText("lion cat");

    click(button("全部替换"));
    EXPECT_EQ(editor.text(), "lion cat lion cat, lion cat\ncatalog") << "the text put in is not replaced again";
    EXPECT_EQ(panel0, "已替换 3 处");
    session.waitForWrites();
    EXPECT_EQ(written.writes(), 1);
    EXPECT_EQ(readBytes(notePath()), ByteOrderMark + "lion cat lion cat, lion cat\ncatalog");

    editor.undo();
    EXPECT_EQ(editor.text(), "cat cat, Cat\ncatalog");
    EXPECT_FALSE(editor.isUndoAvailable());
}

// With no match there must be neither an undo step nor a new file. Waiting before the count gives
// a stray write the chance to show up.
TEST_F(FindBarTest, ReplaceAllWithNoMatchChangesAndWritesNothing)
{
    openNote("dog");
    WriteCounter written(dir.path());
    press(Qt::Key_H, Qt::ControlModifier);
    type("cat");
    click(button("全部替换"));

    EXPECT_EQ(panel0, NotFound);
    EXPECT_FALSE(editor.isUndoAvailable());
    session.waitForWrites();
    EXPECT_EQ(written.writes(), 0);
}

TEST_F(FindBarTest, ReadOnlyEditorRefusesReplacingButStillFinds)
{
    openNote("cat cat");
    session.forgetNote(); // as after a refresh: the text stays, read-only
    QSignalSpy refused(&session, &NoteSession::editRefused);
    press(Qt::Key_H, Qt::ControlModifier);
    type("cat");
    EXPECT_EQ(selection(), std::make_pair(0L, 3L));
    bar.findChild<QLineEdit *>("ReplaceField")->setText("dog");

    click(button("替换"));
    // One click may be refused more than once, so the count is kept as a base: replace-all has to
    // raise it further to show that it was refused as well.
    const qsizetype refusedByReplace = refused.count();
    EXPECT_GE(refusedByReplace, 1);
    click(button("全部替换"));
    EXPECT_GT(refused.count(), refusedByReplace);
    EXPECT_EQ(editor.text(), "cat cat");
    EXPECT_EQ(readBytes(notePath()), ByteOrderMark + "cat cat");
}

// A note larger than one slice is searched across several turns of the event loop.
class LargeNote : public FindBarTest {
protected:
    // Read from the search itself, so the notes below span two slices whatever the slice size is.
    static constexpr long Slice = long(ui::NoteSearch::SliceBytes);

    // Filler of `size` bytes with `word` placed at `at`.
    static QByteArray noteWith(long size, const QByteArray &word, long at)
    {
        // The line has 18 bytes, and one repeat beyond size / 18 covers the remainder: for 100
        // bytes, 6 repeats give 108, cut to 100.
        QByteArray text = QByteArray("lorem ipsum dolor\n").repeated(size / 18 + 1).left(size);
        // The word overwrites as many bytes as it has, so the note keeps its size; a negative
        // position leaves plain filler.
        if (at >= 0)
            text.replace(at, word.size(), word);
        return text;
    }
};

struct BorderRow {
    const char *name;
    long at;       // where the word lies, from the slice border
    bool backward; // searching up from the end
};

class SliceBorder : public LargeNote, public ::testing::WithParamInterface<BorderRow> {};

TEST_P(SliceBorder, MatchAcrossIsFound)
{
    const QByteArray word = "Needle中文";
    // Two slices: searching forward from the top or backward from the end, the border is in the middle.
    const long size = 2 * Slice;
    const long border = Slice;
    openNote(noteWith(size, word, border + GetParam().at));
    placeCaret(GetParam().backward ? size : 0);
    press(Qt::Key_F, Qt::ControlModifier);
    // Pasted whole: typed letter by letter, each search would start at the match the last one found.
    QApplication::clipboard()->setText(QString::fromUtf8(word).toLower());
    press(Qt::Key_V, Qt::ControlModifier);
    if (GetParam().backward) {
        // The paste has started a forward search of its own. It must end before Shift+F3 asks for
        // the backward one, which has to find the same word again, as the note holds it once.
        ASSERT_TRUE(QTest::qWaitFor([this] { return !bar.isSearching(); }, 20000));
        press(Qt::Key_F3, Qt::ShiftModifier);
    }

    ASSERT_TRUE(QTest::qWaitFor([this] { return !bar.isSearching(); }, 20000));
    EXPECT_EQ(selection(), std::make_pair(border + GetParam().at, border + GetParam().at + long(word.size())));
}

// The word has 12 bytes, 6 letters and two characters of 3 bytes. sizeof also counts the closing
// zero, so -13 + 1 = -12 makes the word end at the border; -3 puts 3 bytes before it and 9 after;
// 0 starts the word there.
const BorderRow borderRows[] = {
    {"forward_across", -3, false},     {"forward_ending_at", -long(sizeof("Needle中文")) + 1, false},
    {"forward_starting_at", 0, false}, {"backward_across", -3, true},
    {"backward_starting_at", 0, true}, {"backward_ending_at", -long(sizeof("Needle中文")) + 1, true},
};

INSTANTIATE_TEST_SUITE_P(Table, SliceBorder, ::testing::ValuesIn(borderRows), RowName());

// The word ends at 106, before the caret at 200, and the filler has no "n", so the search must run
// to the end of the note and go on from the top.
TEST_F(LargeNote, WrapsRoundInSlices)
{
    openNote(noteWith(2 * Slice, "needle", 100));
    placeCaret(200);
    press(Qt::Key_F, Qt::ControlModifier);
    type("needle");

    ASSERT_TRUE(QTest::qWaitFor([this] { return !bar.isSearching(); }, 20000));
    EXPECT_EQ(selection(), std::make_pair(100L, 106L));
    EXPECT_EQ(panel0, Wrapped);
}

// The filler holds no match, so the search is still unfinished when the last key returns. The
// first Escape is sent without letting the event loop turn in between.
TEST_F(LargeNote, EscapeStopsALongSearch)
{
    openNote(noteWith(2 * Slice, "", -1));
    press(Qt::Key_F, Qt::ControlModifier);
    type("absent");
    ASSERT_TRUE(bar.isSearching()) << "one slice per turn of the event loop";

    press(Qt::Key_Escape);
    EXPECT_FALSE(bar.isSearching());
    EXPECT_EQ(panel0, Stopped);
    EXPECT_TRUE(bar.isVisible()) << "the first Escape only stops";
    // Gives a slice that was still queued its chance to run, which a stopped search must not act
    // on.
    QCoreApplication::processEvents();
    EXPECT_EQ(panel0, Stopped) << "the search does not go on";
    EXPECT_EQ(selection(), std::make_pair(0L, 0L));

    press(Qt::Key_Escape);
    EXPECT_FALSE(bar.isVisible());
}

// The first Escape stops the search begun by typing and the second closes the bar and returns the
// focus, so F3 then starts the kept search from the editor.
TEST_F(LargeNote, EscapeInTheEditorStopsASearchStartedThere)
{
    openNote(noteWith(2 * Slice, "", -1));
    press(Qt::Key_F, Qt::ControlModifier);
    type("absent");
    press(Qt::Key_Escape);
    press(Qt::Key_Escape);
    ASSERT_EQ(QApplication::focusWidget(), &editor);

    press(Qt::Key_F3);
    ASSERT_TRUE(bar.isSearching());
    press(Qt::Key_Escape);
    EXPECT_FALSE(bar.isSearching());
    EXPECT_EQ(panel0, Stopped);
}

// The word lies 10 bytes before the end, in the second slice, so the search is still running when
// the edit comes. The inserted byte shifts the rest by one, so a position worked out earlier would
// select the wrong bytes.
TEST_F(LargeNote, TypingInTheNoteEndsARunningSearch)
{
    openNote(noteWith(2 * Slice, "needle", 2 * Slice - 10));
    press(Qt::Key_F, Qt::ControlModifier);
    type("needle");
    ASSERT_TRUE(bar.isSearching());

    editor.insertAt("x", 0, 0);
    EXPECT_FALSE(bar.isSearching());
    QCoreApplication::processEvents();
    EXPECT_EQ(selection(), std::make_pair(0L, 0L)) << "no match from before the edit is selected";
}

} // namespace
