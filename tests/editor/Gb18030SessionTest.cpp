/*
 * Checks what a note session does with bytes in different encodings: UTF-8 opens for editing,
 * GB18030 text is shown read-only, and other bytes leave the editor empty and read-only. The
 * fixture writes raw bytes to a file and loads it by path; the tests then compare the session's
 * state, the editor's text and the file.
 */
#include "ShownEditorTest.h"
#include "support/Bytes.h"
#include "support/Printers.h"

#include "ui/editor/NoteEditor.h"
#include "ui/editor/NoteSession.h"

#include <gtest/gtest.h>

#include <QClipboard>
#include <QGuiApplication>
#include <QTemporaryDir>
#include <QTest>

namespace {

using testsupport::ByteOrderMark;
using testsupport::PrintTo;
using testsupport::readBytes;
using testsupport::writeBytes;
using ui::NoteEditor;
using ui::NoteSession;

class LegacyNoteSession : public ShownEditorTest {
protected:
    QString note(const QString &name, const QByteArray &bytes)
    {
        writeBytes(dir.filePath(name), bytes);
        return dir.filePath(name);
    }
    // Returns false for a GB18030 note too, although its text is shown; showsGb18030Note() tells
    // it from a refused one.
    bool load(const QString &path)
    {
        session.setCurrentPath(path);
        return session.loadCurrentNote();
    }
};

struct OpenCase {
    const char *name;
    QByteArray onDisk;
    bool read;    // the UTF-8 read succeeded: the editor holds the note
    bool gb18030; // shown read-only as a legacy Chinese note
    QString editorText;
};

class NoteBytesOpen : public LegacyNoteSession, public ::testing::WithParamInterface<OpenCase> {};

TEST_P(NoteBytesOpen, AsUtf8AsGb18030OrNotAtAll)
{
    const OpenCase &row = GetParam();
    EXPECT_EQ(load(note("n.txt", row.onDisk)), row.read);
    EXPECT_EQ(session.holdsNote(), row.read);
    EXPECT_EQ(session.showsGb18030Note(), row.gb18030);
    EXPECT_EQ(editor.text(), row.editorText);
    EXPECT_EQ(editor.isReadOnly(), !row.read);
}

// The second row ends in the lone first byte of a two-byte character. The third passes its length,
// 5, because a plain literal would be cut at the zero byte.
const OpenCase openCases[] = {
    {"gb18030_chinese", "\xD6\xD0\xCE\xC4\r\nab", false, true, QStringLiteral("中文\nab")},
    {"invalid_gb18030", "\xD6\xD0\xCE", false, false, QString()},
    {"gbk_with_nul", QByteArray("\xD6\xD0\x00\xCE\xC4", 5), false, false, QString()},
    {"utf8_with_mark", ByteOrderMark + "\xE4\xB8\xAD\xE6\x96\x87", true, false, QStringLiteral("中文")},
    {"utf8_without_mark", "\xE4\xB8\xAD\xE6\x96\x87", true, false, QStringLiteral("中文")},
};

INSTANTIATE_TEST_SUITE_P(Table, NoteBytesOpen, ::testing::ValuesIn(openCases), testsupport::RowName());

TEST_F(LegacyNoteSession, KeysPasteAndTheEndWriteNothingToAGb18030Note)
{
    const QByteArray legacy = "\xC4\xE3\xBA\xC3\r\n";
    const QString path = note("legacy.txt", legacy);
    ASSERT_FALSE(load(path));
    ASSERT_TRUE(session.showsGb18030Note());

    editor.setFocus();
    QTest::keyClicks(&editor, "typed");
    QTest::keyClick(&editor, Qt::Key_Delete);
    // 20 pixels right of the margin's width, so the click lands in the text and not in the margin.
    QTest::mouseClick(editor.viewport(), Qt::LeftButton, {}, QPoint(editor.marginWidth(0) + 20, 5));
    QGuiApplication::clipboard()->setText("pasted");
    editor.paste();
    session.autosave();
    // Comes before the file is read, so a write started by the autosave would show there.
    session.finishWrites();

    EXPECT_EQ(editor.text(), QStringLiteral("你好\n"));
    EXPECT_EQ(readBytes(path), legacy);
}

TEST_F(LegacyNoteSession, TheNextNoteIsEditableAgain)
{
    ASSERT_FALSE(load(note("legacy.txt", "\xD6\xD0")));
    ASSERT_TRUE(session.showsGb18030Note());
    // The read-only state belongs to one note: forgetting it must clear the state, and the next
    // load must make the editor writable.
    session.forgetNote();
    EXPECT_FALSE(session.showsGb18030Note());

    const QString utf8 = note("plain.txt", ByteOrderMark + "plain");
    ASSERT_TRUE(load(utf8));
    EXPECT_FALSE(session.showsGb18030Note());
    EXPECT_FALSE(editor.isReadOnly());
    QTest::keyClicks(&editor, "x");
    settle();
    EXPECT_EQ(readBytes(utf8), ByteOrderMark + "xplain");
}

} // namespace
