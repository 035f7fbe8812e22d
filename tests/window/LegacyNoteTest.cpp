/*
 * Opens the window over notes in different encodings and checks what a click on each one shows,
 * what the status bar says and whether typing can reach the file. The fixture writes the notes
 * before it opens the window, so the first listing already holds them. Results are judged by the
 * bytes on disk as well as by the text in the editor.
 */
#include "WindowFixture.h"
#include "support/Eventually.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QToolButton>

namespace {

using testsupport::ByteOrderMark;

const QString Gb18030Hint = QStringLiteral("GB18030编码,只读");
const QString Unreadable = QStringLiteral("无法以UTF-8读取该笔记,只读");
// The line end is CRLF, which the editor shows as a single \n. Saving the editor's text as it
// stands would therefore change the bytes even if the encoding were kept.
const QByteArray Legacy = "\xD6\xD0\xCE\xC4\r\n\xC4\xE3\xBA\xC3"; // 中文, 你好 in GBK

class LegacyNoteWindow : public WindowTest {
protected:
    void SetUp() override
    {
        writeFile(QStringLiteral("legacy.txt"), Legacy);
        writeFile(QStringLiteral("broken.txt"), "\xD6\xD0\xCE"); // GBK cut short: neither UTF-8 nor GB18030
        writeFile(QStringLiteral("plain.txt"), ByteOrderMark + "plain");
        openWindow();
    }
};

// Shown, said so in the status bar, and never written: not by keys, the paste button or the window's end.
TEST_F(LegacyNoteWindow, AGb18030NoteIsShownReadOnlyAndNeverWritten)
{
    clickNode(QStringLiteral("legacy.txt"));
    EXPECT_EQ(m_form->currentPath(), root() + QStringLiteral("legacy.txt"));
    EXPECT_EQ(status(0), Gb18030Hint);
    EXPECT_EQ(editor()->text(), QStringLiteral("中文\n你好"));
    EXPECT_TRUE(editor()->isReadOnly());
    EXPECT_TRUE(item("N2")->isEnabled()); // a note still: it can be renamed, located, deleted

    typeInEditor(QStringLiteral("typed"));
    QTest::keyClick(editor(), Qt::Key_Return);
    EXPECT_EQ(status(0), Gb18030Hint);
    // The clipboard must hold text first, or the click on the paste button would prove nothing.
    QGuiApplication::clipboard()->setText(QStringLiteral("pasted"));
    QToolButton *paste = find<QToolButton>("ToolButton6");
    QTest::mouseClick(paste, Qt::LeftButton, {}, paste->rect().center());
    EXPECT_EQ(editor()->text(), QStringLiteral("中文\n你好"));
    m_form.reset();

    EXPECT_EQ(readFile(QStringLiteral("legacy.txt")), Legacy);
    EXPECT_TRUE(m_log.isEmpty()) << m_log.join('\n').toStdString();
}

TEST_F(LegacyNoteWindow, OtherFailedReadsAndTheNextNoteAreAsBefore)
{
    clickNode(QStringLiteral("legacy.txt"));
    clickNode(QStringLiteral("broken.txt"));
    EXPECT_EQ(status(0), Unreadable);
    EXPECT_EQ(editor()->text(), QString());
    typeInEditor(QStringLiteral("x"));
    EXPECT_EQ(status(0), Unreadable);
    EXPECT_EQ(readFile(QStringLiteral("broken.txt")), QByteArray("\xD6\xD0\xCE"));

    clickNode(QStringLiteral("plain.txt"));
    EXPECT_EQ(status(0), QStringLiteral("加载完成..."));
    typeInEditor(QStringLiteral("x"));
    // The save comes some time after the key, hence the wait. The x lands before the text but
    // after the mark.
    EXPECT_EVENTUALLY_EQ(readFile(QStringLiteral("plain.txt")), ByteOrderMark + "xplain");
}

} // namespace
