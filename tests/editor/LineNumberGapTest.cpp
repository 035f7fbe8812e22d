#include "ui/editor/NoteEditor.h"

#include <gtest/gtest.h>

#include <QTest>

// The line numbers must not touch the text: a blank gap separates the number margin from the first column.
TEST(LineNumbers, StandApartFromTheText)
{
    ui::NoteEditor editor;
    editor.resize(400, 200);
    editor.setText(QStringLiteral("program demo;\nbegin\nend."));
    editor.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&editor));
    const int marginRight = editor.marginWidth(0);
    ASSERT_GT(marginRight, 0);
    for (const int line : {0, 1, 2}) {
        const long position = editor.positionFromLineIndex(line, 0);
        const int textLeft =
            static_cast<int>(editor.SendScintilla(QsciScintillaBase::SCI_POINTXFROMPOSITION, 0UL, position));
        EXPECT_GE(textLeft - marginRight, 4) << "line " << line + 1;
    }
}
