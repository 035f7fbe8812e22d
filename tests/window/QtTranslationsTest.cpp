#include "WindowFixture.h"

#include "ui/window/QtTranslations.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDockWidget>
#include <QMessageBox>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTranslator>

// Qt's own texts in the window's language (the standard buttons and the line edits' menu are checked after
// the whole start-up preparation, in packaging_tests); without the catalogue, Qt's English and one line
// on standard error.
namespace {

// Removes what a test installed, so that the tests after it see Qt's English again.
void removeTranslators()
{
    for (QTranslator *translator : qApp->findChildren<QTranslator *>(QString(), Qt::FindDirectChildrenOnly)) {
        QCoreApplication::removeTranslator(translator);
        delete translator;
    }
}

class QtChinese : public WindowTest {
protected:
    void TearDown() override { removeTranslators(); }
};

TEST_F(QtChinese, TheFullTextDocksButtonsSpeakChinese)
{
    ASSERT_TRUE(ui::installQtChineseTranslations(*qApp));
    openWindow();
    auto *dock = m_form->findChild<QDockWidget *>();
    ASSERT_NE(dock, nullptr);
    QStringList names;
    for (QAbstractButton *button : dock->findChildren<QAbstractButton *>(QString(), Qt::FindDirectChildrenOnly))
        names << button->accessibleName() + u'|' + button->toolTip();
    EXPECT_FALSE(names.isEmpty());
    for (const QString &name : names) {
        EXPECT_FALSE(name.contains(QStringLiteral("Close"))) << name.toStdString();
        EXPECT_FALSE(name.contains(QStringLiteral("Float"))) << name.toStdString();
    }
}

// Where Debian's qt6-translations-l10n is not installed the program starts in Qt's English and says why, once.
TEST_F(QtChinese, WithoutTheCatalogueQtStaysEnglishAndSaysSoOnce)
{
    QTemporaryDir empty;
    ASSERT_TRUE(empty.isValid());
    testing::internal::CaptureStderr();
    EXPECT_FALSE(ui::installQtChineseTranslations(*qApp, empty.path()));
    const QString said = QString::fromStdString(testing::internal::GetCapturedStderr());
    EXPECT_EQ(said.count(u'\n'), 1) << said.toStdString();
    EXPECT_TRUE(said.contains(QStringLiteral("qtbase_zh_CN"))) << said.toStdString();
    EXPECT_TRUE(qApp->findChildren<QTranslator *>().isEmpty());
    QMessageBox box(QMessageBox::NoIcon, QStringLiteral("Quillmere"), QStringLiteral("x"), QMessageBox::Ok);
    EXPECT_EQ(box.button(QMessageBox::Ok)->text().remove(u'&'), QStringLiteral("OK"));
}

} // namespace
