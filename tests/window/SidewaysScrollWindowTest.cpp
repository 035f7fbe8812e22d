#include "WindowFixture.h"

#include <QScrollBar>

namespace {

using Sci = QsciScintillaBase;

class SidewaysScrollWindowTest : public WindowTest {
protected:
    long scrollWidth() const { return editor()->SendScintilla(Sci::SCI_GETSCROLLWIDTH); }
    QScrollBar *sideways() const { return editor()->horizontalScrollBar(); }

    void clickAndWaitForText(const QString &note, const QString &start)
    {
        clickNode(note);
        ASSERT_TRUE(QTest::qWaitFor([&] { return editor()->text().startsWith(start); })) << note.toStdString();
    }
};

// A click on a wide note shows it with its sideways scroll bar at once: painting it widens nothing, so no
// second paint follows 50 ms later. A short note clicked next has no sideways range at all.
TEST_F(SidewaysScrollWindowTest, AWideNoteShowsItsRangeWithItsFirstPaintAndAShortOneNone)
{
    writeFile("wide.txt", QByteArray("中文的笔记，").repeated(80) + "\nshort\n");
    writeFile("short.txt", "short\n");
    openWindow();

    clickAndWaitForText("wide.txt", QStringLiteral("中文"));
    const long shown = scrollWidth();
    EXPECT_GT(sideways()->maximum(), 0);
    editor()->viewport()->repaint();
    EXPECT_EQ(scrollWidth(), shown) << "the first paint widened the range";

    clickAndWaitForText("short.txt", QStringLiteral("short"));
    editor()->viewport()->repaint();
    QCoreApplication::processEvents();
    EXPECT_EQ(sideways()->maximum(), 0);
}

} // namespace
