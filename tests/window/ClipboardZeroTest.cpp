#include "WindowFixture.h"

#include <QApplication>
#include <QClipboard>

// Both copy commands end the clipboard's text at the note's first U+0000, as every program that reads the
// clipboard ends it there.
namespace {

using ::PrintTo; // rows print by name

struct ZeroCopy {
    const char *name;
    QByteArray note; // after the byte-order mark
    bool selectAll;  // the copy button selects all itself; the menu item copies the user's selection
    QString clipboard;
};

class CopyUpToZero : public WindowTest, public ::testing::WithParamInterface<ZeroCopy> {
protected:
    void SetUp() override
    {
        writeFile(QStringLiteral("zero.txt"), QByteArray("\xEF\xBB\xBF") + GetParam().note);
        openWindow();
    }
};

TEST_P(CopyUpToZero, EndsTheClipboardTextAtTheFirstZero)
{
    QGuiApplication::clipboard()->setText(QStringLiteral("old"));
    clickNode(QStringLiteral("zero.txt"));
    if (GetParam().selectAll) {
        QTest::mouseClick(find<QWidget>("ToolButton5"), Qt::LeftButton);
    } else {
        editor()->selectAll();
        item("N11")->trigger();
    }
    EXPECT_EQ(QGuiApplication::clipboard()->text(), GetParam().clipboard);
}

INSTANTIATE_TEST_SUITE_P(
    Window, CopyUpToZero,
    ::testing::Values(ZeroCopy{"CopyAllAsciiAroundZero", QByteArray("a\0bc", 4), true, QStringLiteral("a")},
                      ZeroCopy{"CopySelectionAsciiAroundZero", QByteArray("a\0bc", 4), false, QStringLiteral("a")},
                      ZeroCopy{"CopySelectionCjkBeforeZero", QByteArray("\xE4\xB8\xAD\0\xE6\x96\x87", 7), false,
                               QStringLiteral("中")},
                      ZeroCopy{"CopyAllZeroFirst", QByteArray("\0abc", 4), true, QString()},
                      ZeroCopy{"CopyAllNoZeroKeepsLines", QByteArray("a\r\nb"), true, QStringLiteral("a\nb")}),
    testsupport::RowName());

} // namespace
