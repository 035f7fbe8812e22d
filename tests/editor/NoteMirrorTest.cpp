#include "ShownEditorTest.h"
#include "support/Bytes.h"
#include "support/Printers.h"

#include "ui/editor/NoteEditor.h"
#include "ui/editor/NoteSearch.h"
#include "ui/editor/NoteSession.h"

#include <gtest/gtest.h>

#include <QClipboard>
#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>
#include <QSignalBlocker>
#include <QSignalSpy>
#include <QTest>

#include <cstdio>
#include <cstdlib>
#include <random>

// The writer keeps its own copy of the note's text and follows the editor through the changes it tells. Here
// the real editor goes through long random runs of what changes its text (keys at random places, multi-byte
// characters, selections typed over, paste, undo and redo, replace-all, another program's save that the
// editor follows, and the idle move of the editor's gap far from the last edit), with writes landing now and
// then; after each write, and at the end, the note on disk must hold exactly the editor's text in the note's
// own form. The copy is never taken again from the editor on the way: a missed change shows as a failure.
namespace {

using Sci = QsciScintillaBase;
using testsupport::ByteOrderMark;
using testsupport::PrintTo;
using testsupport::readBytes;
using testsupport::sameBytes;
using testsupport::writeBytes;
using ui::NoteSession;

// Nearer the caret than this the editor leaves its gap where it is.
constexpr std::size_t GapStaysBytes = std::size_t(256) * 1024;

int takenAgain = 0; // the session's warnings that it copied the editor's text again

void countTakingAgain(QtMsgType type, const QMessageLogContext &, const QString &message)
{
    if (type == QtWarningMsg && message.contains(QStringLiteral("no longer matched")))
        ++takenAgain;
    std::fprintf(stderr, "%s\n", qPrintable(message));
}

struct RandomEdits {
    const char *name;
    unsigned seed;
    const char *separator; // the note's line break on disk
    int lines;             // of the note at the start
    int steps;
};

// The editor's text (LF breaks) as the note holds it.
QByteArray asNote(QByteArray text, const char *separator)
{
    return ByteOrderMark + text.replace('\n', separator);
}

// Counts the session's warnings that it took the editor's text again.
class CountedTakingAgain {
public:
    CountedTakingAgain()
        : m_previousHandler(qInstallMessageHandler(countTakingAgain))
    {
        takenAgain = 0;
    }
    ~CountedTakingAgain() { qInstallMessageHandler(m_previousHandler); }
    CountedTakingAgain(const CountedTakingAgain &) = delete;
    CountedTakingAgain &operator=(const CountedTakingAgain &) = delete;

private:
    QtMessageHandler m_previousHandler;
};

class MirrorTest : public ShownEditorTest {
protected:
    QByteArray editorBytes() { return QByteArray(editor.characterPointer(), qsizetype(editor.textLength())); }

    CountedTakingAgain m_counted;
};

class NoteMirrorTest : public MirrorTest, public ::testing::WithParamInterface<RandomEdits> {
protected:
    NoteMirrorTest()
        : m_random(GetParam().seed)
    {}

    std::size_t pick(std::size_t most) { return std::uniform_int_distribution<std::size_t>(0, most)(m_random); }

    // A random place in text at the start of a character.
    std::size_t somePlace() { return somePlaceIn(editorBytes()); }
    std::size_t somePlaceIn(const QByteArray &text)
    {
        std::size_t position = pick(std::size_t(text.size()));
        while (position > 0 && position < std::size_t(text.size()) && (uchar(text[qsizetype(position)]) & 0xC0) == 0x80)
            --position;
        return position;
    }

    void caretTo(std::size_t position) { editor.SendScintilla(Sci::SCI_GOTOPOS, static_cast<unsigned long>(position)); }

    // As a keyboard types characters outside ASCII: a key that carries its text. A pair of surrogates is one
    // key.
    void typeKeys(const QString &text)
    {
        for (qsizetype at = 0; at < text.size();) {
            const qsizetype length = text.at(at).isHighSurrogate() ? 2 : 1;
            QTest::sendKeyEvent(QTest::Click, &editor, Qt::Key_unknown, text.mid(at, length), {});
            at += length;
        }
    }

    void typeSomething()
    {
        static const char *const typed[] = {"a", "笔记", "é", "😀", "xyz ", "ü\n"};
        const char *text = typed[pick(std::size(typed) - 1)];
        if (std::string_view(text).back() == '\n') {
            typeKeys(QString::fromUtf8(text).chopped(1));
            QTest::keyClick(&editor, Qt::Key_Return);
        } else {
            typeKeys(QString::fromUtf8(text));
        }
    }

    void deleteSome(Qt::Key key)
    {
        for (std::size_t n = pick(2) + 1; n > 0; --n)
            QTest::keyClick(&editor, key);
    }

    void typeOverASelection()
    {
        const std::size_t from = somePlace();
        caretTo(from);
        for (std::size_t n = pick(5) + 1; n > 0; --n)
            QTest::keyClick(&editor, Qt::Key_Right, Qt::ShiftModifier);
        typeKeys(QStringLiteral("替"));
    }

    void paste()
    {
        static const char *const pasted[] = {"粘贴的文字", "two\r\nlines\r\n", "x", "line\nnext 😀\n"};
        QGuiApplication::clipboard()->setText(QString::fromUtf8(pasted[pick(std::size(pasted) - 1)]));
        caretTo(somePlace());
        QTest::keyClick(&editor, Qt::Key_V, Qt::ControlModifier);
    }

    void undoOrRedo()
    {
        const Qt::Key key = pick(1) == 0 ? Qt::Key_Z : Qt::Key_Y;
        for (std::size_t n = pick(2) + 1; n > 0; --n)
            QTest::keyClick(&editor, key, Qt::ControlModifier);
    }

    void replaceAll()
    {
        static const char *const pairs[][2] = {{"a", "ää"}, {"\n", "\n\n"}, {"笔", ""}, {"ne", "NE"}};
        const auto &pair = pairs[pick(std::size(pairs) - 1)];
        ui::replaceEveryMatch(editor, {QByteArray(pair[0]), 0}, QByteArray(pair[1]));
        session.autosave();
    }

    // Another program saves the note, by a rename as sync tools do; the editor follows it.
    void theirSave()
    {
        session.waitForWrites();
        QByteArray theirs = editorBytes();
        theirs.insert(qsizetype(somePlaceIn(theirs)), "他们的\n");
        const std::size_t from = somePlaceIn(theirs);
        theirs.remove(qsizetype(from), qsizetype(std::max(from, somePlaceIn(theirs)) - from));
        const QString temporary = QFileInfo(m_note).dir().filePath(QStringLiteral("sync.tmp"));
        writeBytes(temporary, asNote(theirs, GetParam().separator));
        ASSERT_EQ(std::rename(QFile::encodeName(temporary).constData(), QFile::encodeName(m_note).constData()), 0);
        QSignalSpy followed(&session, &NoteSession::followedDisk);
        session.checkDisk();
        ASSERT_EQ(followed.count(), 1);
        ASSERT_TRUE(sameBytes(theirs, editorBytes()));
    }

    // Far from the last edit, as a click would: the editor moves its gap there while idle, unheard.
    void jumpAndIdle()
    {
        const std::size_t to = somePlace();
        caretTo(to);
        (void)QTest::qWaitFor(
            [&] {
                const auto gap = std::size_t(editor.SendScintilla(Sci::SCI_GETGAPPOSITION));
                return std::max(gap, to) - std::min(gap, to) < GapStaysBytes;
            },
            2000);
    }

    void expectTheNoteHoldsTheEditorsText(int step)
    {
        session.waitForWrites();
        ASSERT_TRUE(sameBytes(asNote(editorBytes(), GetParam().separator), readBytes(m_note))) << "after step " << step;
    }

    void step(int number)
    {
        switch (pick(10)) {
        case 0:
        case 1:
            caretTo(somePlace());
            typeSomething();
            break;
        case 2:
            caretTo(somePlace());
            deleteSome(pick(1) == 0 ? Qt::Key_Delete : Qt::Key_Backspace);
            break;
        case 3:
            typeOverASelection();
            break;
        case 4:
            paste();
            break;
        case 5:
            undoOrRedo();
            break;
        case 6:
            replaceAll();
            break;
        case 7:
            theirSave();
            break;
        case 8:
            jumpAndIdle();
            typeSomething();
            break;
        case 9:
            expectTheNoteHoldsTheEditorsText(number);
            break;
        default:
            typeSomething();
            break;
        }
    }

    QString m_note;

private:
    std::mt19937 m_random;
};

TEST_P(NoteMirrorTest, TheNoteAlwaysGetsTheEditorsText)
{
    QByteArray text;
    for (int line = 0; line < GetParam().lines; ++line)
        text += "第" + QByteArray::number(line) + "行 line of a note, ne ä\n";
    m_note = dir.filePath(QStringLiteral("n.txt"));
    writeBytes(m_note, asNote(text, GetParam().separator));
    ASSERT_TRUE(session.openNode(m_note, NoteSession::NodeContent::Note));
    editor.setFocus();

    for (int number = 0; number < GetParam().steps && !HasFatalFailure(); ++number)
        step(number);
    session.finishWrites();

    EXPECT_TRUE(sameBytes(asNote(editorBytes(), GetParam().separator), readBytes(m_note)));
    EXPECT_EQ(takenAgain, 0) << "the writer's copy lost track of the editor";
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{"n.txt"});
}

const RandomEdits randomEdits[] = {
    {"short_lf_note", 1, "\n", 3, 150},       {"short_crlf_note", 2, "\r\n", 5, 150},
    {"short_cr_note", 3, "\r", 4, 150},       {"short_u2028_note", 4, "\xE2\x80\xA8", 6, 150},
    {"empty_note", 5, "\r\n", 0, 150},        {"long_lf_note", 6, "\n", 40000, 60},
    {"long_crlf_note", 7, "\r\n", 40000, 60}, {"long_lf_note_other_seed", 8, "\n", 40000, 60},
};

INSTANTIATE_TEST_SUITE_P(Seeds, NoteMirrorTest, ::testing::ValuesIn(randomEdits), testsupport::RowName());

// A change the editor does not tell (made here with its signals blocked, which nothing in the program does to
// change the text) leaves the copy a different length from the editor: the next write must not write the
// copy, but take the editor's text again and write that, and say so in the log.
struct UntoldChange {
    const char *name;
    void (*change)(ui::NoteEditor &editor);
};

const UntoldChange untoldChanges[] = {
    {"insertion", [](ui::NoteEditor &e) { e.SendScintilla(Sci::SCI_INSERTTEXT, 2UL, "未告知的"); }},
    {"deletion", [](ui::NoteEditor &e) { e.SendScintilla(Sci::SCI_DELETERANGE, 1UL, 5L); }},
};

class UntoldChangeTest : public MirrorTest, public ::testing::WithParamInterface<UntoldChange> {};

TEST_P(UntoldChangeTest, TheNextWriteTakesTheEditorsTextAgain)
{
    const QString note = dir.filePath(QStringLiteral("n.txt"));
    writeBytes(note, ByteOrderMark + "first line\r\nsecond line\r\n");
    ASSERT_TRUE(session.openNode(note, NoteSession::NodeContent::Note));
    {
        const QSignalBlocker unheard(&editor);
        GetParam().change(editor);
    }

    QTest::keyClick(&editor, Qt::Key_End, Qt::ControlModifier);
    QTest::keyClicks(&editor, "x");
    session.waitForWrites();

    EXPECT_TRUE(sameBytes(asNote(editorBytes(), "\r\n"), readBytes(note)));
    EXPECT_EQ(takenAgain, 1);
    QTest::keyClicks(&editor, "y");
    session.waitForWrites();
    EXPECT_TRUE(sameBytes(asNote(editorBytes(), "\r\n"), readBytes(note)));
    EXPECT_EQ(takenAgain, 1) << "the copy follows again";
}

INSTANTIATE_TEST_SUITE_P(Changes, UntoldChangeTest, ::testing::ValuesIn(untoldChanges), testsupport::RowName());

} // namespace
