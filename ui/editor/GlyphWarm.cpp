#include "ui/editor/GlyphWarm.h"

#include "ui/editor/NoteEditor.h"
#include "ui/editor/PascalLexerScan.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEvent>
#include <QFontMetricsF>
#include <QPainter>
#include <QStringDecoder>
#include <QTimer>
#include <QWidget>

#include <algorithm>
#include <array>
#include <utility>
#include <vector>

namespace ui {

namespace {

using Sci = QsciScintillaBase;

// The style of text outside comments, strings, numbers and reserved words: nearly all of a Chinese note.
constexpr unsigned long PlainStyle = pascal::Default;

// A slice stops drawing once it has run this long; a key or click waits for at most one slice.
constexpr qint64 SliceBudgetNs = 3'000'000;
// After a key or click the warm-up waits this long without input before it draws again.
constexpr qint64 QuietAfterInputMs = 500;
// Characters drawn in one paint: a fraction of a millisecond, so a slice ends close to its budget.
constexpr qsizetype CharactersPerPaint = 12;
// Qt places glyphs of slightly hinted fonts at quarter pixels and keeps one picture of a glyph per quarter.
constexpr std::array<qreal, 4> QuarterPixelOffsets = {0.0, 0.25, 0.5, 0.75};

constexpr int FirstIdeograph = 0x4E00;
constexpr int LastIdeograph = 0x9FFF;

struct Gb2312Rows {
    int first;
    int last;
};
// Rows 0xA1-0xA9: punctuation, full-width forms and symbols; 0xB0-0xD7: level-1 hanzi; 0xD8-0xF7: level 2.
constexpr std::array<Gb2312Rows, 3> Gb2312Blocks = {{{0xA1, 0xA9}, {0xB0, 0xD7}, {0xD8, 0xF7}}};
constexpr int FirstGb2312Cell = 0xA1;
constexpr int LastGb2312Cell = 0xFE;

bool isShownCharacter(QChar c)
{
    return c.isPrint() && c.category() != QChar::Other_PrivateUse && c != QChar::ReplacementCharacter && !c.isSpace();
}

} // namespace

QString gb2312ChineseCharacters()
{
    QByteArray codes;
    for (const Gb2312Rows &rows : Gb2312Blocks) {
        for (int row = rows.first; row <= rows.last; ++row) {
            for (int cell = FirstGb2312Cell; cell <= LastGb2312Cell; ++cell) {
                codes += char(row);
                codes += char(cell);
            }
        }
    }
    QStringDecoder decoder("GB18030");
    const QString decoded = decoder(codes);
    QString shown;
    shown.reserve(decoded.size());
    for (QChar c : decoded) {
        if (isShownCharacter(c))
            shown += c;
    }
    return shown;
}

QString commonChineseCharacters()
{
    QString characters = gb2312ChineseCharacters();
    std::vector<bool> taken(LastIdeograph - FirstIdeograph + 1, false);
    for (QChar c : characters) {
        if (c.unicode() >= FirstIdeograph && c.unicode() <= LastIdeograph)
            taken[c.unicode() - FirstIdeograph] = true;
    }
    for (int code = FirstIdeograph; code <= LastIdeograph; ++code) {
        if (!taken[code - FirstIdeograph])
            characters += QChar(code);
    }
    return characters;
}

// Mirrors QScintilla's own font creation: family, fractional point size with the zoom added (never below
// 2 points, as Scintilla clamps it), the Qt weight QScintilla passes as a negative Scintilla weight, italic,
// and the style strategy from the font quality. A QFont differing in any of these resolves to other engines.
QFont plainTextFont(const QsciScintillaBase &editor)
{
    auto ask = [&editor](unsigned int message, unsigned long style = PlainStyle) {
        return editor.SendScintilla(message, style, 0L);
    };
    char family[256] = {};
    editor.SendScintilla(Sci::SCI_STYLEGETFONT, PlainStyle, family);
    const long hundredths = ask(Sci::SCI_STYLEGETSIZEFRACTIONAL) + ask(Sci::SCI_GETZOOM) * Sci::SC_FONT_SIZE_MULTIPLIER;
    const long weight = ask(Sci::SCI_STYLEGETWEIGHT);

    QFont font;
    switch (ask(Sci::SCI_GETFONTQUALITY) & Sci::SC_EFF_QUALITY_MASK) {
    case Sci::SC_EFF_QUALITY_NON_ANTIALIASED:
        font.setStyleStrategy(QFont::NoAntialias);
        break;
    case Sci::SC_EFF_QUALITY_ANTIALIASED:
        font.setStyleStrategy(QFont::PreferAntialias);
        break;
    default:
        font.setStyleStrategy(QFont::PreferDefault);
    }
    font.setFamily(QString::fromLatin1(family));
    font.setPointSizeF(qreal(std::max(hundredths, 2L * Sci::SC_FONT_SIZE_MULTIPLIER))
                       / qreal(Sci::SC_FONT_SIZE_MULTIPLIER));
    font.setWeight(weight < 0 ? QFont::Weight(-weight) : QFont::Weight(weight));
    font.setItalic(ask(Sci::SCI_STYLEGETITALIC) != 0);
    return font;
}

// Never shown: QWidget::render paints it into the off-screen picture. Qt picks the glyph format by what it
// paints on (for a widget the font's own format, sub-pixel where the desktop asks for it; for a bare image
// grey-scale), and keeps one glyph cache per format: painting as a widget fills the cache the editor reads.
class GlyphWarm::Canvas : public QWidget {
public:
    void draw(const QFont &font, const QString &text)
    {
        m_font = font;
        m_text = text;
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setFont(m_font);
        const qreal line = QFontMetricsF(m_font).height();
        qreal baseline = QFontMetricsF(m_font).ascent();
        for (qreal offset : QuarterPixelOffsets) {
            painter.drawText(QPointF(offset, baseline), m_text);
            baseline += line;
        }
    }

private:
    QFont m_font;
    QString m_text;
};

GlyphWarm::GlyphWarm(NoteEditor &editor, QString characters)
    : QObject(&editor)
    , m_editor(editor)
    , m_characters(std::move(characters))
{}

GlyphWarm::~GlyphWarm()
{
    delete m_canvas;
}

void GlyphWarm::start()
{
    if (!m_canvas)
        m_canvas = new Canvas;
    QCoreApplication::instance()->installEventFilter(this);
    scheduleSlice();
}

bool GlyphWarm::eventFilter(QObject *watched, QEvent *event)
{
    switch (event->type()) {
    case QEvent::KeyPress:
    case QEvent::MouseButtonPress:
    case QEvent::Wheel:
        m_sinceInput.start();
        break;
    default:
        break;
    }
    return QObject::eventFilter(watched, event);
}

void GlyphWarm::scheduleSlice()
{
    const qint64 quietLeftMs = m_sinceInput.isValid() ? QuietAfterInputMs - m_sinceInput.elapsed() : 0;
    QTimer::singleShot(std::max<qint64>(quietLeftMs, 0), this, &GlyphWarm::drawSlice);
}

void GlyphWarm::drawSlice()
{
    if (m_sinceInput.isValid() && m_sinceInput.elapsed() < QuietAfterInputMs) {
        scheduleSlice();
        return;
    }
    QElapsedTimer slice;
    slice.start();
    const QFont font = plainTextFont(m_editor);
    const QFontMetricsF metrics(font);
    while (!isDone() && slice.nsecsElapsed() < SliceBudgetNs) {
        const QString text = m_characters.mid(m_next, CharactersPerPaint);
        const QSize size(int(metrics.horizontalAdvance(text)) + 2,
                         int(metrics.height() * QuarterPixelOffsets.size()) + 1);
        // The picture's pixel ratio is the editor's, so the glyphs are drawn at the scale the editor draws them.
        const qreal ratio = m_editor.devicePixelRatioF();
        if (m_picture.devicePixelRatio() != ratio || !m_picture.rect().contains(QRect(QPoint(), size * ratio))) {
            m_picture = QImage(size * ratio, QImage::Format_ARGB32_Premultiplied);
            m_picture.setDevicePixelRatio(ratio);
        }
        m_canvas->resize(size);
        m_canvas->draw(font, text);
        m_canvas->render(&m_picture);
        m_next += text.size();
    }
    if (!isDone()) {
        scheduleSlice();
        return;
    }
    QCoreApplication::instance()->removeEventFilter(this);
    delete m_canvas;
    m_canvas = nullptr;
    m_picture = QImage();
    emit done();
}

void warmChineseGlyphs(NoteEditor &editor, QString characters)
{
    auto *warm = new GlyphWarm(editor, std::move(characters));
    QObject::connect(warm, &GlyphWarm::done, warm, &QObject::deleteLater);
    warm->start();
}

} // namespace ui
