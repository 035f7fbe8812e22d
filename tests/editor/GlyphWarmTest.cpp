/*
 * Checks the warm-up that draws Chinese characters ahead of use: which characters it takes and in
 * what order, whether its font is the one the editor paints with, and how its slices share the
 * event loop with the user. The font is checked by rendering the editor's viewport into a paint
 * device that records the font of Chinese text. The slice tests start a GlyphWarm, let the event
 * loop turn, and read drawnCount() and the done signal. The last two go through
 * warmChineseGlyphs() and watch when its object disappears.
 */
#include "ui/editor/GlyphWarm.h"

#include "ui/editor/NoteEditor.h"
#include "ui/editor/PascalLexer.h"

#include "ShownEditorTest.h"
#include "support/Eventually.h"

#include <gtest/gtest.h>

#include <QImage>
#include <QPaintEngine>
#include <QPointer>
#include <QSignalSpy>
#include <QTextItem>
#include <QTimer>

#include <functional>
#include <optional>
#include <set>
#include <vector>

namespace {

using ui::GlyphWarm;
using ui::NoteEditor;
using Sci = QsciScintillaBase;

// Both ends are included, so the range has 0x9FFF - 0x4E00 + 1 = 20992 code points.
constexpr int FirstIdeograph = 0x4E00;
constexpr int LastIdeograph = 0x9FFF;

bool isIdeograph(QChar c)
{
    return c.unicode() >= FirstIdeograph && c.unicode() <= LastIdeograph;
}

// Keeps order and duplicates, so the tests can check positions and repeats in the result.
QString ideographsOf(const QString &characters)
{
    QString ideographs;
    for (QChar c : characters) {
        if (isIdeograph(c))
            ideographs += c;
    }
    return ideographs;
}

TEST(CommonChineseCharacters, LevelOneHanziComeFirstInGb2312OrderThenLevelTwo)
{
    const QString ideographs = ideographsOf(ui::commonChineseCharacters());
    // Fatal, because the fixed positions read below would lie outside a shorter string.
    ASSERT_GE(ideographs.size(), 6763);
    EXPECT_EQ(ideographs.at(0), QChar(0x554A));    // 啊, B0A1
    // Rows B0 to D7 have 94 places each, so D7F9 is at 39 * 94 + 88 = 3754. The five places after
    // it are unused, which puts D8A1 at 40 * 94 - 5 = 3755.
    EXPECT_EQ(ideographs.at(3754), QChar(0x5EA7)); // 座, D7F9: the last of level 1
    EXPECT_EQ(ideographs.at(3755), QChar(0x4E8D)); // 亍, D8A1: the first of level 2
    EXPECT_EQ(ideographs.at(6762), QChar(0x9F44)); // 齄, F7FE: the last of level 2
}

TEST(CommonChineseCharacters, HoldEveryIdeographOfTheBlockOnce)
{
    const QString ideographs = ideographsOf(ui::commonChineseCharacters());
    const std::set<char16_t> distinct(ideographs.utf16(), ideographs.utf16() + ideographs.size());
    // The length alone would pass with one character doubled and another absent; the equal count
    // of distinct characters rules that out.
    EXPECT_EQ(ideographs.size(), LastIdeograph - FirstIdeograph + 1);
    EXPECT_EQ(distinct.size(), std::size_t(LastIdeograph - FirstIdeograph + 1));
}

TEST(CommonChineseCharacters, StartWithThePunctuationOfChineseTextAndHoldNothingUnprintable)
{
    const QString characters = ui::commonChineseCharacters();
    const qsizetype firstHanzi = characters.indexOf(QChar(0x554A));
    for (QChar punctuation : {QChar(0x3002), QChar(0xFF0C), QChar(0x3001), QChar(0x201C), QChar(0xFF1A)}) {
        const qsizetype at = characters.indexOf(punctuation);
        // indexOf gives -1 for an absent character, which would pass the comparison with
        // firstHanzi, so presence is checked separately.
        EXPECT_GE(at, 0) << std::hex << int(punctuation.unicode());
        EXPECT_LT(at, firstHanzi) << std::hex << int(punctuation.unicode());
    }
    for (QChar c : characters) {
        EXPECT_TRUE(c.isPrint() && !c.isSpace() && c.category() != QChar::Other_PrivateUse
                    && c != QChar::ReplacementCharacter)
            << std::hex << int(c.unicode());
    }
}

// A paint device that keeps the font of every text item painted on it, as the editor's painting uses them.
class FontRecorder : public QPaintDevice {
public:
    QPaintEngine *paintEngine() const override { return &m_engine; }
    // The font of the first text painted with an ideograph in it.
    std::optional<QFont> chineseTextFont() const { return m_engine.chineseFont; }

protected:
    // Size and resolution come from the reference image. The pixel ratio is fixed at 1: the scaled
    // metric returns the scale factor itself, which stands for 1.
    int metric(PaintDeviceMetric metric) const override
    {
        switch (metric) {
        case PdmWidth:
            return m_reference.width();
        case PdmHeight:
            return m_reference.height();
        case PdmDevicePixelRatioScaled:
            return int(devicePixelRatioFScale());
        case PdmDevicePixelRatio:
            return 1;
        default:
            return m_reference.metric(metric);
        }
    }

private:
    // Accepts the painting and draws nothing. begin() has to return true, or the painter would not
    // become active and no text would arrive.
    class Engine : public QPaintEngine {
    public:
        bool begin(QPaintDevice *) override { return true; }
        bool end() override { return true; }
        void updateState(const QPaintEngineState &) override {}
        void drawPixmap(const QRectF &, const QPixmap &, const QRectF &) override {}
        void drawPolygon(const QPointF *, int, PolygonDrawMode) override {}
        void drawTextItem(const QPointF &, const QTextItem &item) override
        {
            // Keeps the first match; text without ideographs is passed over, as its font may
            // differ.
            if (!chineseFont && !ideographsOf(item.text()).isEmpty())
                chineseFont = item.font();
        }
        Type type() const override { return User; }
        std::optional<QFont> chineseFont;
    };

    // QImage's metrics are protected; a subclass reads them for the recorder's resolution.
    struct Reference : QImage {
        Reference()
            : QImage(640, 400, QImage::Format_ARGB32_Premultiplied)
        {}
        using QImage::metric;
    };
    Reference m_reference;
    // Mutable because paintEngine() is const yet hands out a writable engine.
    mutable Engine m_engine;
};

struct FontCase {
    const char *name;
    std::function<void(NoteEditor &)> setUp;
};

class PlainTextFont : public ::testing::TestWithParam<FontCase> {};

TEST_P(PlainTextFont, IsTheFontTheEditorPaintsChineseTextWith)
{
    NoteEditor editor;
    editor.resize(640, 400);
    editor.setText(QStringLiteral("笔记：今天的会议记录，明天再看。"));
    // Applied before the rendering, so the painted font and plainTextFont() are taken from the
    // same editor state.
    GetParam().setUp(editor);

    FontRecorder recorder;
    editor.viewport()->render(&recorder);

    const std::optional<QFont> painted = recorder.chineseTextFont();
    ASSERT_TRUE(painted.has_value());
    const QFont warmed = ui::plainTextFont(editor);
    // The strings make a mismatch readable; the check after it uses QFont's own equality.
    EXPECT_EQ(warmed.toString(), painted->toString());
    EXPECT_TRUE(warmed == *painted) << warmed.key().toStdString() << " against " << painted->key().toStdString();
}

INSTANTIATE_TEST_SUITE_P(
    Editor, PlainTextFont,
    ::testing::Values(FontCase{"asBuilt", [](NoteEditor &) {}},
                      FontCase{"zoomedIn", [](NoteEditor &editor) { editor.zoomIn(3); }},
                      FontCase{"zoomedOutBelowTwoPoints",
                               [](NoteEditor &editor) {
                                   // Zoom is added to the point size: 5 - 6 = -1, so the painting
                                   // has to fall back to a smallest size, and plainTextFont() must
                                   // arrive at the same one.
                                   editor.pascalLexer().setBaseFont(QFont(QStringLiteral("Liberation Mono"), 5));
                                   editor.zoomTo(-6);
                               }},
                      FontCase{"antialiasingOff",
                               [](NoteEditor &editor) {
                                   editor.SendScintilla(Sci::SCI_SETFONTQUALITY, Sci::SC_EFF_QUALITY_NON_ANTIALIASED);
                               }},
                      FontCase{"antialiasingOn",
                               [](NoteEditor &editor) {
                                   editor.SendScintilla(Sci::SCI_SETFONTQUALITY, Sci::SC_EFF_QUALITY_ANTIALIASED);
                               }}),
    [](const ::testing::TestParamInfo<FontCase> &row) { return row.param.name; });

// The warm-up beside an editor as the window shows it.
using GlyphWarmTest = ShownEditorTest;

// Lets the event loop run turns times: each turn ends with a zero timer, due with any slice already queued.
void spinEventLoop(int turns)
{
    for (int turn = 0; turn < turns; ++turn) {
        bool ran = false;
        QTimer::singleShot(0, QCoreApplication::instance(), [&ran] { ran = true; });
        // Sleeps until an event arrives instead of spinning. The loop must not end before the
        // timer fires, as its lambda writes to the local ran.
        while (!ran)
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    }
}

// Enough characters for many slices.
TEST_F(GlyphWarmTest, DrawsEveryCharacterOnceAndThenStopsForGood)
{
    const QString characters = ui::commonChineseCharacters().left(2000);
    GlyphWarm warm(editor, characters);
    // Takes the count at each done signal, so one comparison with a one-element vector shows both
    // that the signal came once and that the whole text was drawn by then.
    std::vector<qsizetype> drawnWhenDone;
    QObject::connect(&warm, &GlyphWarm::done, [&] { drawnWhenDone.push_back(warm.drawnCount()); });
    warm.start();
    ASSERT_EVENTUALLY_TRUE(!drawnWhenDone.empty());
    EXPECT_TRUE(warm.isDone());
    spinEventLoop(20); // a slice still scheduled would run within these
    EXPECT_EQ(drawnWhenDone, std::vector<qsizetype>{characters.size()});
    EXPECT_EQ(warm.drawnCount(), characters.size());
}

TEST_F(GlyphWarmTest, LetsEventsThroughBetweenSlices)
{
    GlyphWarm warm(editor, ui::commonChineseCharacters());
    warm.start();
    // Empty means that the timer has not fired yet; a plain number could not tell that from zero
    // characters drawn.
    std::optional<qsizetype> drawnWhenAnEventRan;
    QTimer::singleShot(0, &editor, [&] { drawnWhenAnEventRan = warm.drawnCount(); });
    ASSERT_EVENTUALLY_TRUE(drawnWhenAnEventRan.has_value());
    EXPECT_FALSE(warm.isDone());
    EXPECT_LT(*drawnWhenAnEventRan, ui::commonChineseCharacters().size());
}

TEST_F(GlyphWarmTest, HoldsBackWhileTheUserTypesAndGoesOnOnceTheKeysStop)
{
    const QString characters = ui::commonChineseCharacters().left(2000);
    GlyphWarm warm(editor, characters);
    QSignalSpy done(&warm, &GlyphWarm::done);
    warm.start();
    // The warm-up must be under way before the key, or the unchanged count below could just mean
    // that it had not begun.
    ASSERT_EVENTUALLY_TRUE(warm.drawnCount() > 0);
    QTest::keyClick(&editor, Qt::Key_A);
    const qsizetype drawnAtTheKey = warm.drawnCount();
    spinEventLoop(20);
    EXPECT_EQ(warm.drawnCount(), drawnAtTheKey);
    // wait() needs a signal sent during the wait, so done must still be outstanding here.
    EXPECT_TRUE(done.wait(EventuallyTimeoutMs));
    EXPECT_EQ(warm.drawnCount(), characters.size());
}

TEST_F(GlyphWarmTest, LeavesTheEditorsTextCaretZoomAndHistoryAlone)
{
    editor.setText(QStringLiteral("第一行\n第二行"));
    // Clears the traces of setText(), so an undo step or a modified flag seen at the end would
    // have to come from what follows.
    editor.SendScintilla(Sci::SCI_EMPTYUNDOBUFFER);
    editor.setModified(false);
    editor.setCursorPosition(1, 2);
    editor.zoomIn(2);

    GlyphWarm warm(editor, ui::commonChineseCharacters().left(200));
    QSignalSpy done(&warm, &GlyphWarm::done);
    warm.start();
    ASSERT_TRUE(done.wait(EventuallyTimeoutMs));

    int line = -1;
    int index = -1;
    editor.getCursorPosition(&line, &index);
    EXPECT_EQ(editor.text(), QStringLiteral("第一行\n第二行"));
    EXPECT_EQ(line, 1);
    EXPECT_EQ(index, 2);
    EXPECT_FALSE(editor.isModified());
    EXPECT_FALSE(editor.isUndoAvailable());
    EXPECT_EQ(editor.SendScintilla(Sci::SCI_GETZOOM), 2);
}

// The editor is on the heap so that it can be deleted in mid-run. The warm-up is its child and is
// destroyed with it, which turns the QPointer null. The second wait lets the event loop run on
// after the deletion, where a callback left behind would show up.
TEST(WarmChineseGlyphs, GoesWithTheEditorClosedWhileItRuns)
{
    auto *editor = new NoteEditor;
    editor->show();
    ui::warmChineseGlyphs(*editor);
    QPointer<GlyphWarm> warm = editor->findChild<GlyphWarm *>();
    ASSERT_FALSE(warm.isNull());
    QTest::qWait(20);
    delete editor;
    QTest::qWait(20);
    EXPECT_TRUE(warm.isNull());
}

// The editor stays alive here, so a null QPointer means that the warm-up was removed after its 300
// characters and did not just go with its parent.
TEST(WarmChineseGlyphs, RemovesItselfOnceDone)
{
    NoteEditor editor;
    editor.show();
    ui::warmChineseGlyphs(editor, ui::commonChineseCharacters().left(300));
    QPointer<GlyphWarm> warm = editor.findChild<GlyphWarm *>();
    ASSERT_FALSE(warm.isNull());
    EXPECT_EVENTUALLY_TRUE(warm.isNull());
}

} // namespace
