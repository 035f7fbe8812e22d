/*
 * Checks which keys put text into a NoteEditor and which only act, both in the editor and in the
 * note on disk. A key goes to the focused widget as a click; its release makes the editor emit
 * keyReleased, which runs the session's autosave, which writes the file. Tests that expect a write
 * poll the file, since it may land after the key has been handled. Most cases are table rows run
 * through one fixture, which starts each of them with a fresh folder, editor and session.
 */
#include "support/Bytes.h"
#include "support/Eventually.h"
#include "support/Printers.h"

#include "ui/editor/NoteEditor.h"
#include "ui/editor/NoteSession.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QInputMethodEvent>
#include <QTemporaryDir>
#include <QTest>

namespace {

using testsupport::ByteOrderMark;
using testsupport::PrintTo;
using testsupport::readBytes;
using testsupport::RowName;
using testsupport::writeBytes;
using ui::NoteEditor;
using ui::NoteSession;

// CR LF in the file reads as a plain line feed in the editor, and there is no final line break.
// Text typed at the end thus follows "beta" directly, and the expected file is these bytes plus
// the UTF-8 of that text.
const QByteArray NoteBytes = ByteOrderMark + "alpha\r\nbeta";

// A shown editor holding a note, wired to its session as the window wires them (every release autosaves),
// with the keyboard focus in it.
class EditorKeys : public ::testing::Test {
protected:
    void SetUp() override
    {
        editor.resize(640, 400);
        editor.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&editor));
        // Connected as in the window, so a key that wrongly typed something would also reach the
        // disk through its release.
        QObject::connect(&editor, &NoteEditor::keyReleased, &session, &NoteSession::autosave);
        writeBytes(notePath(), NoteBytes);
        session.setCurrentPath(notePath());
        ASSERT_TRUE(session.loadCurrentNote());
        editor.activateWindow();
        editor.setFocus();
        // Window activation is asynchronous. The tests send keys to QApplication::focusWidget(),
        // which could still be null or another widget without this wait.
        ASSERT_TRUE(QTest::qWaitFor([this] { return QApplication::focusWidget() == &editor; }));
        // Loading does not have to leave the caret at the end, and the expected texts all append
        // there.
        editor.SendScintilla(QsciScintillaBase::SCI_DOCUMENTEND);
    }

    QString notePath() const { return dir.filePath("a.txt"); }

    // A key as the keyboard gives it: the key, its modifiers and the text the layout made of it.
    void press(Qt::Key key, Qt::KeyboardModifiers modifiers, const QString &text)
    {
        // Click sends the press and the release; without the release no autosave would run. The
        // text is passed explicitly, so a row can pair any key with any text.
        QTest::sendKeyEvent(QTest::Click, QApplication::focusWidget(), key, text, modifiers);
    }

    int zoom() const { return int(editor.SendScintilla(QsciScintillaBase::SCI_GETZOOM)); }

    // The session works on the editor, so it is declared after it and destroyed first. The folder
    // goes last, when neither of them is left to use it.
    QTemporaryDir dir;
    NoteEditor editor;
    NoteSession session{editor};
};

struct KeyRow {
    const char *name;
    Qt::Key key;
    Qt::KeyboardModifiers modifiers;
    QString text;
};

class ShortcutKey : public EditorKeys, public ::testing::WithParamInterface<KeyRow> {};

// Ctrl alone or Alt alone, with or without Shift, marks a shortcut: the text that comes with the
// key must not be inserted. Some rows also have a command, such as the zoom keys, and that must
// not count as a change either.
TEST_P(ShortcutKey, TypesNothingAndWritesNothing)
{
    press(GetParam().key, GetParam().modifiers, GetParam().text);

    EXPECT_EQ(editor.text(), "alpha\nbeta");
    EXPECT_FALSE(editor.changedSinceSaved());
    EXPECT_EQ(readBytes(notePath()), NoteBytes);
}

const KeyRow shortcutKeys[] = {
    {"ctrl_equal", Qt::Key_Equal, Qt::ControlModifier, "="},
    {"ctrl_zero", Qt::Key_0, Qt::ControlModifier, "0"},
    {"ctrl_one", Qt::Key_1, Qt::ControlModifier, "1"},
    {"ctrl_period", Qt::Key_Period, Qt::ControlModifier, "."},
    {"ctrl_semicolon", Qt::Key_Semicolon, Qt::ControlModifier, ";"},
    {"ctrl_apostrophe", Qt::Key_Apostrophe, Qt::ControlModifier, "'"},
    {"ctrl_space", Qt::Key_Space, Qt::ControlModifier, " "},
    {"ctrl_shift_plus", Qt::Key_Plus, Qt::ControlModifier | Qt::ShiftModifier, "+"},
    {"ctrl_keypad_digit", Qt::Key_5, Qt::ControlModifier | Qt::KeypadModifier, "5"},
    {"alt_letter", Qt::Key_X, Qt::AltModifier, "x"},
    {"alt_digit", Qt::Key_1, Qt::AltModifier, "1"},
    {"alt_shift_letter", Qt::Key_A, Qt::AltModifier | Qt::ShiftModifier, "A"},
    {"alt_cjk_text", Qt::Key_unknown, Qt::AltModifier, "中"},
};

INSTANTIATE_TEST_SUITE_P(Table, ShortcutKey, ::testing::ValuesIn(shortcutKeys), RowName());

class TypingKey : public EditorKeys, public ::testing::WithParamInterface<KeyRow> {};

// Ctrl and Alt together are how AltGr arrives on Windows, so that pair must type although each of
// the two alone must not. For "€" the editor gains one character and the file three bytes.
TEST_P(TypingKey, TypesItsText)
{
    press(GetParam().key, GetParam().modifiers, GetParam().text);

    EXPECT_EQ(editor.text(), "alpha\nbeta" + GetParam().text);
    EXPECT_EVENTUALLY_EQ(readBytes(notePath()), NoteBytes + GetParam().text.toUtf8());
}

const KeyRow typingKeys[] = {
    {"letter", Qt::Key_A, {}, "a"},
    {"shift_letter", Qt::Key_A, Qt::ShiftModifier, "A"},
    {"keypad_digit", Qt::Key_5, Qt::KeypadModifier, "5"},
    {"altgr_as_group_switch", Qt::Key_At, Qt::GroupSwitchModifier, "@"},
    {"altgr_as_ctrl_alt", Qt::Key_E, Qt::ControlModifier | Qt::AltModifier, "€"},
    {"altgr_shift_as_ctrl_alt", Qt::Key_O, Qt::ControlModifier | Qt::AltModifier | Qt::ShiftModifier, "Ø"},
};

INSTANTIATE_TEST_SUITE_P(Table, TypingKey, ::testing::ValuesIn(typingKeys), RowName());

// The keyboard gives Ctrl+Backspace and Ctrl+Z a text too; taking it away must leave their commands.
TEST_F(EditorKeys, CommandKeysWithTextStillAct)
{
    QTest::keyClicks(QApplication::focusWidget(), " word");
    // Deletes back to the start of the word and leaves the space before it. Had the text "\b" been
    // inserted, the comparison would show it.
    press(Qt::Key_Backspace, Qt::ControlModifier, "\b");
    EXPECT_EQ(editor.text(), "alpha\nbeta ");

    press(Qt::Key_Z, Qt::ControlModifier, "z");
    EXPECT_EQ(editor.text(), "alpha\nbeta word");
}

TEST_F(EditorKeys, InputMethodCommitLands)
{
    // The text being composed is not yet part of the note; the commit replaces it, so "zhong" must
    // appear neither in the editor nor in the file.
    QInputMethodEvent composing(QStringLiteral("zhong"), {});
    QApplication::sendEvent(QApplication::focusWidget(), &composing);
    QInputMethodEvent committed;
    committed.setCommitString(QStringLiteral("中文"));
    QApplication::sendEvent(QApplication::focusWidget(), &committed);
    // The input method events bring no key release, so this key supplies the one that saves the
    // committed text along with the space.
    press(Qt::Key_Space, {}, " ");

    EXPECT_EQ(editor.text(), "alpha\nbeta中文 ");
    EXPECT_EVENTUALLY_EQ(readBytes(notePath()), NoteBytes + QStringLiteral("中文 ").toUtf8());
}

// The keys are pressed in order from an unzoomed editor, and zoom is the level expected after the
// last one, negative when smaller than normal.
struct ZoomRow {
    const char *name;
    std::vector<std::pair<Qt::Key, Qt::KeyboardModifiers>> keys;
    int zoom;
};

class ZoomKeys : public EditorKeys, public ::testing::WithParamInterface<ZoomRow> {};

TEST_P(ZoomKeys, ZoomTheTextAndItsMargin)
{
    // The width depends on the font in use, so it is measured first and later widths are only
    // compared with it.
    const int marginAtStart = editor.marginWidth(0);
    for (const auto &[key, modifiers] : GetParam().keys)
        QTest::keyClick(QApplication::focusWidget(), key, modifiers);

    EXPECT_EQ(zoom(), GetParam().zoom);
    const int margin = editor.marginWidth(0);
    if (GetParam().zoom > 0)
        EXPECT_GT(margin, marginAtStart);
    else if (GetParam().zoom < 0)
        EXPECT_LT(margin, marginAtStart);
    else
        EXPECT_EQ(margin, marginAtStart);
    // Zooming changes the view alone: the text stays, and so does the file, although each release
    // asked for an autosave.
    EXPECT_EQ(editor.text(), "alpha\nbeta");
    EXPECT_EQ(readBytes(notePath()), NoteBytes);
}

// Each step key moves the level by one, while Ctrl+0 returns to 0 at once: in_then_back goes 1, 2,
// 0, and out_then_back goes -1, 0. Plus is accepted both with Shift and from the keypad.
const ZoomRow zoomRows[] = {
    {"ctrl_equal_twice", {{Qt::Key_Equal, Qt::ControlModifier}, {Qt::Key_Equal, Qt::ControlModifier}}, 2},
    {"ctrl_plus", {{Qt::Key_Plus, Qt::ControlModifier | Qt::ShiftModifier}}, 1},
    {"ctrl_keypad_plus", {{Qt::Key_Plus, Qt::ControlModifier | Qt::KeypadModifier}}, 1},
    {"ctrl_minus_twice", {{Qt::Key_Minus, Qt::ControlModifier}, {Qt::Key_Minus, Qt::ControlModifier}}, -2},
    {"in_then_back",
     {{Qt::Key_Equal, Qt::ControlModifier}, {Qt::Key_Equal, Qt::ControlModifier}, {Qt::Key_0, Qt::ControlModifier}},
     0},
    {"out_then_back", {{Qt::Key_Minus, Qt::ControlModifier}, {Qt::Key_0, Qt::ControlModifier}}, 0},
};

INSTANTIATE_TEST_SUITE_P(Table, ZoomKeys, ::testing::ValuesIn(zoomRows), RowName());

} // namespace
