/*
 * Checks the application's icons and its style sheet by drawing them off screen and measuring the
 * pixels. The picture tests render icons to images and compare coverage, edge softness, hue and
 * channel differences, partly against a direct drawing of the SVG. The style tests apply a sheet
 * to the running application through a shared fixture, which records a reported message box and
 * restores the look afterwards. They then grab widgets and sample colours, fonts and warnings. A
 * failing sheet must leave the look as it was.
 */
#include "ui/look/PictureEngine.h"
#include "ui/look/PictureRender.h"
#include "ui/look/Pictures.h"
#include "ui/look/Style.h"

#include "support/Bytes.h"
#include "support/Printers.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QFile>
#include <QInputDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QPushButton>
#include <QRegularExpression>
#include <QSplitter>
#include <QStandardItemModel>
#include <QStatusBar>
#include <QSvgRenderer>
#include <QTemporaryDir>
#include <QToolBar>
#include <QTreeView>
#include <Qsci/qsciscintilla.h>

#include <algorithm>
#include <cstdlib>
#include <functional>
#include <vector>

namespace {

using testsupport::PrintTo;

// The palette's highlight colour: the selection colour of menus and lists, and that of the editor's reserved
// words, which the style sets with its palette.
QColor menuHighlightColor()
{
    return QGuiApplication::palette().color(QPalette::Active, QPalette::Highlight);
}

// The icon is held as a function, so it is created inside the running test and not while the table
// is built.
struct PictureRow {
    const char *name;
    std::function<QIcon()> icon;
    // Most of the picture's coloured pixels have a hue in [hueFrom, hueTo] (degrees).
    int hueFrom;
    int hueTo;
};

std::vector<PictureRow> pictureRows()
{
    using library::NodeIcon;
    return {
        {"folder", [] { return ui::nodePicture(NodeIcon::Folder); }, 25, 50},
        {"note", [] { return ui::nodePicture(NodeIcon::Note); }, 200, 225},
        {"attachment", [] { return ui::nodePicture(NodeIcon::Attachment); }, 200, 225},
        {"refresh", [] { return ui::toolPicture(0); }, 15, 45},
        {"search", [] { return ui::toolPicture(1); }, 200, 225},
        {"expand", [] { return ui::toolPicture(2); }, 195, 220},
        {"collapse", [] { return ui::toolPicture(3); }, 195, 220},
        {"update", [] { return ui::toolPicture(4); }, 15, 130},
        {"copy", [] { return ui::toolPicture(5); }, 38, 55},
        {"paste", [] { return ui::toolPicture(6); }, 200, 225},
        {"program", [] { return ui::programIcon(); }, 195, 225},
    };
}

// An image without pixels gives 0.0 / 0.0, which is not a number and fails a greater-than check.
double visibleShare(const QImage &image)
{
    qsizetype visible = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            visible += qAlpha(image.pixel(x, y)) > 0;
    return double(visible) / double(image.width() * image.height());
}

// Of the pixels that show anything, the share that is only partly covered. A picture drawn at its size has
// soft pixels only along its outlines; a small bitmap blown up smears every outline over many pixels.
double softEdgeShare(const QImage &image)
{
    qsizetype visible = 0;
    qsizetype soft = 0;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            const int alpha = qAlpha(image.pixel(x, y));
            visible += alpha > 0;
            soft += alpha > 0 && alpha < 255;
        }
    }
    // A fully transparent image counts as entirely soft. As the large picture it then fails its
    // test, because the limit there is half of a share and so at most 0.5.
    return visible == 0 ? 1.0 : double(soft) / double(visible);
}

// The share of clearly coloured pixels whose hue lies in the range, both ends included. The range
// cannot wrap past 359 degrees, so hueFrom must not exceed hueTo.
double shareOfHue(const QImage &image, int hueFrom, int hueTo)
{
    qsizetype coloured = 0;
    qsizetype inRange = 0;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            const QColor colour = QColor::fromRgba(image.pixel(x, y));
            // Faint, greyish and very dark pixels have no dependable hue, and a pure grey reports
            // -1. They are left out of both counts, so outlines and shadows do not dilute the
            // share.
            if (colour.alpha() < 128 || colour.hsvSaturation() < 40 || colour.value() < 40)
                continue;
            ++coloured;
            const int hue = colour.hsvHue();
            inRange += hue >= hueFrom && hue <= hueTo;
        }
    }
    // A picture without any coloured pixel gets 0.0 and so fails the callers' check for more than
    // half.
    return coloured == 0 ? 0.0 : double(inRange) / double(coloured);
}

// One fixed pixel format lets two results be compared with == and read pixel by pixel. The size is
// in logical pixels: 16 at ratio 2.0 gives an image of 32 by 32.
QImage render(const QIcon &icon, int size, qreal ratio = 1.0)
{
    return icon.pixmap(QSize(size, size), ratio).toImage().convertToFormat(QImage::Format_ARGB32);
}

class PictureTest : public ::testing::TestWithParam<PictureRow> {};

TEST_P(PictureTest, RendersAtEverySizeAndScreenScale)
{
    const QIcon icon = GetParam().icon();
    ASSERT_FALSE(icon.isNull());
    for (const int size : {16, 48, 128}) {
        for (const qreal ratio : {1.0, 2.0}) {
            SCOPED_TRACE(testing::Message() << size << " px at " << ratio << "x");
            const QPixmap pixmap = icon.pixmap(QSize(size, size), ratio);
            // The pixmap must have the full device size, for example 96 by 96 for 48 px at 2x, and
            // not a smaller picture that is merely labelled with the ratio.
            EXPECT_EQ(pixmap.size(), QSize(size, size) * ratio);
            EXPECT_EQ(pixmap.devicePixelRatio(), ratio);
            EXPECT_GT(visibleShare(pixmap.toImage()), 0.2);
        }
    }
}

TEST_P(PictureTest, IsDrawnAnewWhenLargeInsteadOfBlownUp)
{
    const QIcon icon = GetParam().icon();
    // An icon made from bitmaps lists their sizes here; an empty list means that it offers no
    // fixed ones.
    EXPECT_TRUE(icon.availableSizes().isEmpty());
    const QImage large = render(icon, 256);
    ASSERT_EQ(large.size(), QSize(256, 256));
    // Enlarging 16 px to 256 stretches each pixel sixteenfold, which gives the softness of a
    // blown-up bitmap as a yardstick. The real drawing must stay below half of it, so the limit
    // adapts to each picture's own shape.
    const QImage blownUp = render(icon, 16).scaled(256, 256, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    EXPECT_LT(softEdgeShare(large), 0.5 * softEdgeShare(blownUp));
}

TEST_P(PictureTest, ShowsItsColour)
{
    const PictureRow &row = GetParam();
    EXPECT_GT(shareOfHue(render(row.icon(), 48), row.hueFrom, row.hueTo), 0.5);
}

INSTANTIATE_TEST_SUITE_P(Pictures, PictureTest, ::testing::ValuesIn(pictureRows()), testsupport::RowName());

// Each icon is rendered once and then compared with the later ones only, so the 11 rows give 55
// pairs and no picture meets itself.
TEST(Pictures, AreAllDifferent)
{
    const std::vector<PictureRow> rows = pictureRows();
    std::vector<QImage> images;
    images.reserve(rows.size());
    for (const PictureRow &row : rows)
        images.push_back(render(row.icon(), 48));
    for (std::size_t i = 0; i < images.size(); ++i)
        for (std::size_t j = i + 1; j < images.size(); ++j)
            EXPECT_NE(images[i], images[j]) << rows[i].name << " and " << rows[j].name;
}

// Valid tool indexes run from 0 to ToolPictureCount - 1, so both neighbours of that range are
// tried. The cast forces a node icon value that has no picture.
TEST(Pictures, ToolPictureOutsideTheListIsNull)
{
    EXPECT_TRUE(ui::toolPicture(-1).isNull());
    EXPECT_TRUE(ui::toolPicture(ui::ToolPictureCount).isNull());
    EXPECT_TRUE(ui::nodePicture(static_cast<library::NodeIcon>(3)).isNull());
}

// The largest difference of any colour channel between two premultiplied images of one size.
int largestDifference(const QImage &a, const QImage &b)
{
    // Both images are walked by the size of the first, so the caller has to make sure beforehand
    // that the sizes match.
    int largest = 0;
    for (int y = 0; y < a.height(); ++y) {
        for (int x = 0; x < a.width(); ++x) {
            const QRgb p = a.pixel(x, y);
            const QRgb q = b.pixel(x, y);
            largest = std::max({largest, std::abs(qRed(p) - qRed(q)), std::abs(qGreen(p) - qGreen(q)),
                                std::abs(qBlue(p) - qBlue(q)), std::abs(qAlpha(p) - qAlpha(q))});
        }
    }
    return largest;
}

// The sizes the build draws in advance must be the SVG's own drawing, so that whether a size comes from the
// build or is drawn at run time never shows (the PNG stores unpremultiplied colours: a step of rounding).
struct PreparedRow {
    // Besides labelling the test, this is the base name of the picture: "node-note" leads to
    // :/resources/node-note.svg and is also what the engine is given.
    const char *name;
    std::vector<int> sizes;
};

class PreparedPicture : public ::testing::TestWithParam<PreparedRow> {};

TEST_P(PreparedPicture, IsTheSvgDrawnAtThatSize)
{
    const QString name = QString::fromLatin1(GetParam().name);
    const ui::PictureEngine engine(name);
    QSvgRenderer svg(QStringLiteral(":/resources/%1.svg").arg(name));
    ASSERT_TRUE(svg.isValid());
    for (const int size : GetParam().sizes) {
        SCOPED_TRACE(testing::Message() << size << " px");
        // An empty path means that no file was prepared for this size. It has to be ruled out
        // first, or the comparison would run on an image that was not loaded.
        const QString prepared = engine.preparedFile(size);
        ASSERT_FALSE(prepared.isEmpty());
        const QImage image = QImage(prepared).convertToFormat(QImage::Format_ARGB32_Premultiplied);
        const QImage drawn = ui::renderPicture(svg, QSize(size, size));
        ASSERT_EQ(image.size(), drawn.size());
        EXPECT_LE(largestDifference(image, drawn), 1);
    }
    // No row lists 20 px, so the engine must report no prepared file instead of offering one of a
    // nearby size.
    EXPECT_TRUE(engine.preparedFile(20).isEmpty());
}

// Node and tool pictures come in a base size and its double, which serves a screen at 2x. A size
// added here must also be prepared by the build, or the path comes back empty.
INSTANTIATE_TEST_SUITE_P(Pictures, PreparedPicture,
                         ::testing::Values(PreparedRow{"node-folder", {16, 32}}, PreparedRow{"node-note", {16, 32}},
                                           PreparedRow{"node-note-attachment", {16, 32}},
                                           PreparedRow{"node-folder-attachment", {16, 32}},
                                           PreparedRow{"tool-refresh", {48, 96}}, PreparedRow{"tool-search", {48, 96}},
                                           PreparedRow{"tool-expand", {48, 96}}, PreparedRow{"tool-collapse", {48, 96}},
                                           PreparedRow{"tool-update", {48, 96}}, PreparedRow{"tool-copy", {48, 96}},
                                           PreparedRow{"tool-paste", {48, 96}},
                                           PreparedRow{"program-icon", {16, 24, 32, 48, 64, 128}}),
                         testsupport::RowName());

// The attachment marker keeps the node's kind readable: a folder with attachments still looks like a
// folder, a note like a note, and each differs from its plain picture by the paperclip.
struct MarkerRow {
    const char *name;
    library::NodeKind kind;
    library::NodeIcon plain; // the picture of the same kind without attachments
    int hueFrom;             // the kind's colour: manila for a folder, blue for a note
    int hueTo;
};

class AttachmentMarker : public ::testing::TestWithParam<MarkerRow> {};

TEST_P(AttachmentMarker, ShowsTheNodesKindWithAPaperclip)
{
    const MarkerRow &row = GetParam();
    const QIcon marker = ui::nodePicture(library::NodeIcon::Attachment, row.kind);
    ASSERT_FALSE(marker.isNull());
    const QImage image = render(marker, 48);
    // More than half of the coloured pixels must keep the kind's hue, which limits how much of the
    // picture the paperclip may cover or tint.
    EXPECT_GT(shareOfHue(image, row.hueFrom, row.hueTo), 0.5);
    EXPECT_NE(image, render(ui::nodePicture(row.plain, row.kind), 48));
}

INSTANTIATE_TEST_SUITE_P(
    Pictures, AttachmentMarker,
    ::testing::Values(MarkerRow{"Folder", library::NodeKind::Folder, library::NodeIcon::Folder, 25, 50},
                      MarkerRow{"Note", library::NodeKind::Note, library::NodeIcon::Note, 200, 225}),
    testsupport::RowName());

// Both calls pass the same icon value and differ only in the node kind, so this fails if the
// second argument is ignored.
TEST(AttachmentMarker, FolderAndNoteMarkersDiffer)
{
    EXPECT_NE(render(ui::nodePicture(library::NodeIcon::Attachment, library::NodeKind::Folder), 48),
              render(ui::nodePicture(library::NodeIcon::Attachment, library::NodeKind::Note), 48));
}

const QString SheetResource = QStringLiteral(":/resources/TurquoiseGray.qss");

// A copy of what the reported message box contained. The count tells whether a box was reported at
// all, and how often; the other fields hold the values of the latest one.
struct ShownBox {
    int count = 0;
    QString title;
    QString text;
    QMessageBox::Icon icon = QMessageBox::NoIcon;
    QMessageBox::StandardButtons buttons;
    QString buttonText;
};

// Every test here changes the application's look; each one starts from and returns to the standard look.
class StyleTest : public ::testing::Test {
protected:
    // The palette is saved before a test can change it. GoogleTest runs TearDown even after a
    // failed ASSERT, so a test that stops early does not pass its look on to the next one.
    void SetUp() override
    {
        m_palette = qApp->palette();
        qApp->setStyleSheet(QString());
    }
    void TearDown() override
    {
        qApp->setStyleSheet(QString());
        qApp->setPalette(m_palette);
    }

    // The callback takes the place of showing the box, so no dialog waits for a click. The values
    // are copied out during the call, because the box is only lent to the callback. GoogleTest
    // creates a new fixture for each test, so the count starts at 0 each time.
    bool applySheet(const QString &resource)
    {
        return ui::applyTurquoiseGray(*qApp, resource, [this](QMessageBox &box) {
            ++m_shown.count;
            m_shown.title = box.windowTitle();
            m_shown.text = box.text();
            m_shown.icon = box.icon();
            m_shown.buttons = box.standardButtons();
            // The text is recorded only for a single button; with none or several it stays empty.
            if (box.buttons().size() == 1)
                m_shown.buttonText = box.buttons().constFirst()->text();
        });
    }

    QPalette m_palette;
    ShownBox m_shown;
};

// A file that cannot be opened reads as an empty string, just like an empty file, so callers must
// check separately that they got something.
QString readAll(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
}

// Global because a Qt message handler is a plain function and cannot carry state. Whoever installs
// the handler clears the list first.
QStringList warnings;

// Qt reports a sheet it cannot parse, and a rule it cannot use, only as a warning.
void collectWarnings(QtMsgType type, const QMessageLogContext &, const QString &message)
{
    if (type != QtDebugMsg && type != QtInfoMsg)
        warnings << message;
}

// One of every kind of widget the sheet styles, drawn once so that every rule is parsed and used.
void drawStyledWidgets()
{
    // Children are freed with the window on the stack: the splitter owns the widgets created in
    // it, and the status bar takes over the label.
    QMainWindow window;
    window.menuBar()->addMenu(QStringLiteral(" 菜 单"))->addAction(QStringLiteral("退出"));
    window.addToolBar(QStringLiteral("tools"))->addAction(ui::toolPicture(0), QStringLiteral("刷新"));
    auto *splitter = new QSplitter(&window);
    auto *combo = new QComboBox(splitter);
    combo->setEditable(true);
    new QTreeView(splitter);
    new QsciScintilla(splitter);
    new QPushButton(QStringLiteral("OK"), splitter);
    new QLineEdit(splitter);
    window.setCentralWidget(splitter);
    window.statusBar()->addWidget(new QLabel(QStringLiteral("加载完成...")));
    window.resize(600, 400);
    // Grabbing paints the window and its children into a pixmap without showing them, and that
    // painting is what puts the sheet's rules to use. The two dialogs are windows of their own and
    // need their own grab.
    window.grab();
    QMessageBox box(QMessageBox::Information, QStringLiteral("系统提示"), QStringLiteral("确定?"),
                    QMessageBox::Ok | QMessageBox::Cancel);
    box.grab();
    QInputDialog input;
    input.setLabelText(QStringLiteral("名称"));
    input.grab();
}

TEST_F(StyleTest, AppliesTheSheetAndItsHighlightColour)
{
    warnings.clear();
    // The handler must be in place before the sheet is applied and stay until the widgets are
    // drawn, since warnings can arise at both stages. It is put back before the checks, or
    // messages of later tests would vanish into the list.
    const QtMessageHandler previous = qInstallMessageHandler(collectWarnings);
    const bool applied = applySheet(SheetResource);
    drawStyledWidgets();
    qInstallMessageHandler(previous);

    EXPECT_TRUE(applied);
    EXPECT_EQ(m_shown.count, 0);
    EXPECT_EQ(qApp->styleSheet(), readAll(SheetResource));
    // If the resource could not be read, the comparison above could match two empty strings; this
    // check rules that out.
    EXPECT_FALSE(qApp->styleSheet().isEmpty());
    EXPECT_EQ(warnings.join(QLatin1Char('\n')).toStdString(), "");
    EXPECT_EQ(menuHighlightColor().name().toStdString(), "#16807c");
}

TEST_F(StyleTest, EveryPictureTheSheetNamesExists)
{
    const QString sheet = readAll(SheetResource);
    // Captures what stands between the brackets: url(:/a/b.png) yields :/a/b.png. Quotes would be
    // captured as part of the path, so a quoted name would count as missing.
    static const QRegularExpression url(QStringLiteral(R"(url\(([^)]+)\))"));
    int named = 0;
    for (const QRegularExpressionMatch &match : url.globalMatch(sheet)) {
        ++named;
        EXPECT_TRUE(QFile::exists(match.captured(1))) << match.captured(1).toStdString();
    }
    // Without this the test would pass on an unreadable sheet, where the loop has nothing to
    // check.
    EXPECT_GT(named, 0);
}

// The Chinese interface needs the system font's CJK glyphs, so the sheet must leave the font family alone.
TEST_F(StyleTest, KeepsTheApplicationFontFamily)
{
    ASSERT_TRUE(applySheet(SheetResource));
    QMainWindow window;
    QMenu *menu = window.menuBar()->addMenu(QStringLiteral("关 于"));
    auto *label = new QLabel(QStringLiteral("正在加载,请稍后..."));
    window.statusBar()->addWidget(label);
    auto *button = new QPushButton(QStringLiteral("OK"), &window);
    window.grab();
    const QString family = QApplication::font().family();
    for (QWidget *widget : std::initializer_list<QWidget *>{menu, label, button, window.menuBar()}) {
        // A sheet's font reaches a widget only when it is polished, which normally happens before
        // it is first shown. The menu is not opened here, so it is polished explicitly before its
        // font is read.
        widget->ensurePolished();
        EXPECT_EQ(widget->font().family().toStdString(), family.toStdString()) << widget->metaObject()->className();
    }
}

// The lightness of the darkest pixel, which for a menu item is its text. The area is in image
// pixels and must lie within the image; the bounds are inclusive, as QRect's bottom and right are.
// An empty area gives 255.
int darkestLightness(const QImage &image, const QRect &area)
{
    int darkest = 255;
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x)
            darkest = qMin(darkest, QColor(image.pixel(x, y)).lightness());
    return darkest;
}

TEST_F(StyleTest, DisabledMenuItemsAreGreyed)
{
    ASSERT_TRUE(applySheet(SheetResource));
    QMenu menu;
    QAction *enabled = menu.addAction(QStringLiteral("刷新目录"));
    QAction *disabled = menu.addAction(QStringLiteral("修改目录名"));
    disabled->setEnabled(false);
    // The menu is not popped up, so it gets its size here, before it is drawn and its items are
    // located.
    menu.resize(menu.sizeHint());
    const QImage image = menu.grab().toImage();
    const qreal ratio = image.devicePixelRatio();
    const auto area = [&](QAction *action) {
        // Item geometry is in logical pixels, the image in device pixels. At ratio 2, an item at
        // (0, 4) of 120 by 20 becomes (0, 8) of 240 by 40.
        const QRect logical = menu.actionGeometry(action);
        return QRect(logical.topLeft() * ratio, logical.size() * ratio);
    };
    const int enabledInk = darkestLightness(image, area(enabled));
    const int disabledInk = darkestLightness(image, area(disabled));
    // The enabled text must be truly dark, and the disabled text lighter by more than 60: with 30
    // for the enabled item, the other needs at least 91.
    EXPECT_LT(enabledInk, 80);
    EXPECT_GT(disabledInk, enabledInk + 60);
}

// Compares three points: the indentation left of the selected note, the far right end of its row,
// and the right end of the unselected folder row. The nested note is chosen because its row has an
// indentation that a highlight could leave out.
TEST_F(StyleTest, SelectionHighlightsTheWholeRow)
{
    ASSERT_TRUE(applySheet(SheetResource));
    QStandardItemModel model;
    auto *folder = new QStandardItem(QStringLiteral("工作"));
    folder->appendRow(new QStandardItem(QStringLiteral("周计划.txt")));
    model.appendRow(folder);
    QTreeView tree;
    tree.setModel(&model);
    tree.setHeaderHidden(true);
    // The note sits inside the folder and has a place on screen only once the folder is expanded;
    // its rectangle is needed below.
    tree.expandAll();
    tree.resize(300, 120);
    const QModelIndex note = model.index(0, 0, model.index(0, 0));
    tree.setCurrentIndex(note);
    // The viewport is grabbed instead of the whole tree because visualRect uses viewport
    // coordinates, without the frame. Only the row's vertical centre is taken from it, scaled to
    // device pixels.
    const QImage image = tree.viewport()->grab().toImage();
    const qreal ratio = image.devicePixelRatio();
    const QRect row = tree.visualRect(note);
    const int y = int(row.center().y() * ratio);
    const QColor indent = image.pixel(1, y);
    const QColor rightEnd = image.pixel(image.width() - 2, y);
    const int folderY = int(tree.visualRect(model.index(0, 0)).center().y() * ratio);
    const QColor unselected = image.pixel(image.width() - 2, folderY);
    EXPECT_EQ(indent, rightEnd);
    // Equal ends alone would also hold if nothing were highlighted, so the row must differ from an
    // unselected one too.
    EXPECT_NE(rightEnd, unselected);
    // Allows hues from 166 to 186 degrees; the highlight colour #16807c lies at about 178.
    EXPECT_NEAR(rightEnd.hsvHue(), 176, 10) << rightEnd.name().toStdString();
}

// The path is a function of the directory because that exists only while the test runs; a row may
// also create its file there.
struct MissingSheetRow {
    const char *name;
    std::function<QString(const QTemporaryDir &dir)> path;
};

// StyleTest is not parameterized, so the parameter comes from a second base. The look is still
// saved and restored by the inherited SetUp and TearDown.
class MissingSheetTest : public StyleTest, public ::testing::WithParamInterface<MissingSheetRow> {};

TEST_P(MissingSheetTest, ReportsTheErrorAndKeepsTheStandardLook)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    // Read before the attempt, so the check afterwards shows that the failed call left the
    // palette's highlight as it was, whatever the platform's standard colour is.
    const std::string highlight = menuHighlightColor().name().toStdString();

    EXPECT_FALSE(applySheet(GetParam().path(dir)));

    EXPECT_EQ(qApp->styleSheet().toStdString(), "");
    EXPECT_EQ(menuHighlightColor().name().toStdString(), highlight);
    EXPECT_EQ(m_shown.count, 1);
    EXPECT_EQ(m_shown.text.toStdString(), "Style 'Turquoise Gray' not found");
    EXPECT_EQ(m_shown.title.toStdString(), "Quillmere");
    EXPECT_EQ(m_shown.icon, QMessageBox::Critical);
    EXPECT_EQ(m_shown.buttons, QMessageBox::StandardButtons(QMessageBox::Close));
    // This also confirms that the box had exactly one button, since the text is recorded only
    // then.
    EXPECT_EQ(m_shown.buttonText.toStdString(), "Close");
}

// Returns the path of the file it writes. The file goes away with the temporary directory, so the
// directory must outlive any use of the path.
QString writeFile(const QTemporaryDir &dir, const QByteArray &bytes)
{
    const QString path = dir.filePath(QStringLiteral("TurquoiseGray.qss"));
    testsupport::writeBytes(path, bytes);
    return path;
}

// A sheet counts as not found in more cases than an absent path: an empty file, one holding only
// line ends and spaces, and a directory, which exists but cannot be read as a file. All five rows
// must end in the same message and result.
INSTANTIATE_TEST_SUITE_P(
    Style, MissingSheetTest,
    ::testing::Values(
        MissingSheetRow{"missingResource",
                        [](const QTemporaryDir &) { return QStringLiteral(":/resources/NoSuch.qss"); }},
        MissingSheetRow{"missingFile",
                        [](const QTemporaryDir &dir) { return dir.filePath(QStringLiteral("none.qss")); }},
        MissingSheetRow{"emptyFile", [](const QTemporaryDir &dir) { return writeFile(dir, QByteArray()); }},
        MissingSheetRow{"blankFile", [](const QTemporaryDir &dir) { return writeFile(dir, "\r\n  \n"); }},
        MissingSheetRow{"folder", [](const QTemporaryDir &dir) { return dir.path(); }}),
    testsupport::RowName());

} // namespace
