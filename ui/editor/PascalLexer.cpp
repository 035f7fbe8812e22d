#include "ui/editor/PascalLexer.h"

#include <Qsci/qsciscintilla.h>

#include <QGuiApplication>
#include <QPalette>

#include <algorithm>
#include <cstring>

namespace ui {

namespace {

using Sci = QsciScintillaBase;

// Styles are handed to the editor in pieces of this size, so styling a long stretch at once never needs a
// style buffer as large as the note.
constexpr std::size_t StyleChunk = std::size_t(256) * 1024;

// While a jump has left the colouring behind, every paint asks for as much as the editor guesses it can
// colour in 20 ms, so a key typed then paid that on top of its own cost. A paint's request is coloured only up
// to the end of the line that crosses this many bytes (about a millisecond); the editor colours the rest in
// its idle slices, as it already does after a jump. Idle slices keep their size: each slice coloured above the
// view repaints the view, so smaller slices would cost far more in paints than they save.
constexpr int MostBytesPerRequest = 128 * 1024;

// The end of the line from pos on: the editor keeps LF breaks, so a CR is looked for only before the next LF.
std::size_t lineEndFrom(const char *text, std::size_t pos, std::size_t size)
{
    const auto *lineFeed = static_cast<const char *>(std::memchr(text + pos, '\n', size - pos));
    const std::size_t end = lineFeed ? static_cast<std::size_t>(lineFeed - text) : size;
    const auto *carriageReturn = static_cast<const char *>(std::memchr(text + pos, '\r', end - pos));
    return carriageReturn ? static_cast<std::size_t>(carriageReturn - text) : end;
}

// Scintilla compares and stores a byte array's styles through one call per byte, but a run of one style in
// a tight loop; most of a note is long runs of the default style, so those go in as runs.
constexpr std::size_t ShortestRunHandedAlone = 256;

void handStyles(QsciScintilla &sci, const char *styles, std::size_t size)
{
    std::size_t mixedFrom = 0;
    std::size_t pos = 0;
    while (pos < size) {
        std::size_t runEnd = pos + 1;
        while (runEnd < size && styles[runEnd] == styles[pos])
            ++runEnd;
        if (runEnd - pos >= ShortestRunHandedAlone) {
            if (pos > mixedFrom)
                sci.SendScintilla(Sci::SCI_SETSTYLINGEX, static_cast<unsigned long>(pos - mixedFrom),
                                  styles + mixedFrom);
            sci.SendScintilla(Sci::SCI_SETSTYLING, static_cast<unsigned long>(runEnd - pos),
                              static_cast<long>(styles[pos]));
            mixedFrom = runEnd;
        }
        pos = runEnd;
    }
    if (size > mixedFrom)
        sci.SendScintilla(Sci::SCI_SETSTYLINGEX, static_cast<unsigned long>(size - mixedFrom), styles + mixedFrom);
}

// Where a request for [start, end) stops: whole lines only, at least one, so a long line is never cut.
int colouringStop(const QsciScintilla &sci, int start, int end)
{
    if (end - start <= MostBytesPerRequest)
        return end;
    const long line =
        sci.SendScintilla(Sci::SCI_LINEFROMPOSITION, static_cast<unsigned long>(start) + MostBytesPerRequest);
    const long nextLineStart = sci.SendScintilla(Sci::SCI_POSITIONFROMLINE, static_cast<unsigned long>(line + 1));
    return nextLineStart > start && nextLineStart < end ? static_cast<int>(nextLineStart) : end;
}

// How far back from the first byte out of date a request looks for a place to resume a long line at.
constexpr int MostBytesLookedBack = 4096;

// Where colouring a request from start may begin: start itself, or, when start begins a long line whose
// colours are out of date only from some way in, just after the last byte before that point that the scanner
// saw between tokens (a space or punctuation of the default style: inside a comment, string or directive it
// would have their style). The scanner keeps no state between tokens, so from there it sees exactly what a
// scan from the line's start sees, and a key at the end of a line of a megabyte does not colour the whole line
// again.
int resumePoint(const QsciScintilla &sci, int start, int end)
{
    const auto outOfDate = static_cast<int>(sci.SendScintilla(Sci::SCI_GETENDSTYLED));
    if (outOfDate <= start || outOfDate >= end)
        return start;
    const auto line = static_cast<unsigned long>(sci.SendScintilla(Sci::SCI_LINEFROMPOSITION, start));
    const long lineEnd = sci.SendScintilla(Sci::SCI_GETLINEENDPOSITION, line);
    if (!cacheable::isLongLine(static_cast<std::size_t>(lineEnd - start)))
        return start;
    const int lookFrom = std::max(start, outOfDate - MostBytesLookedBack);
    const auto *text = reinterpret_cast<const char *>(sci.SendScintilla(
        Sci::SCI_GETRANGEPOINTER, static_cast<unsigned long>(lookFrom), static_cast<long>(outOfDate - lookFrom)));
    for (int pos = outOfDate - 1; text && pos > lookFrom; --pos) {
        if (!pascal::separatesTokens(static_cast<unsigned char>(text[pos - lookFrom])))
            continue;
        const auto style = static_cast<int>(sci.SendScintilla(Sci::SCI_GETSTYLEAT, static_cast<unsigned long>(pos)));
        if (PascalLexer::Twins.baseOf(style) == pascal::Default)
            return pos + 1;
    }
    return start;
}

} // namespace

PascalLexer::PascalLexer(QObject *parent)
    : QsciLexerCustom(parent)
{}

void PascalLexer::setBaseFont(const QFont &font)
{
    m_baseFont = font;
    setDefaultFont(font);
    for (int style = 0; style < Twins.styleCount(); ++style)
        setFont(defaultFont(style), style);
}

void PascalLexer::setEditor(QsciScintilla *editor)
{
    QsciLexerCustom::setEditor(editor);
    m_placesKept = 0;
}

// The editor remembers the widths of a screenful of pieces by default; the cut pieces of a long line are
// only found again if it remembers all of them. It grows once per longer line and never shrinks.
void PascalLexer::keepPiecesOfLine(std::size_t lineLength)
{
    const unsigned long places = cacheable::placesToKeep(lineLength);
    if (places <= m_placesKept)
        return;
    m_placesKept = places;
    editor()->SendScintilla(Sci::SCI_SETPOSITIONCACHE, places);
}

const char *PascalLexer::language() const
{
    return "Pascal";
}

QString PascalLexer::description(int style) const
{
    if (style >= Twins.baseCount && style < Twins.styleCount())
        return description(Twins.baseOf(style)) + QStringLiteral(" (piece of a long line)");
    switch (style) {
    case pascal::Default:
        return QStringLiteral("Default");
    case pascal::Comment:
        return QStringLiteral("Comment");
    case pascal::Keyword:
        return QStringLiteral("Reserved word");
    case pascal::Number:
        return QStringLiteral("Whole number");
    case pascal::String:
        return QStringLiteral("String");
    case pascal::Directive:
        return QStringLiteral("Compiler directive");
    default:
        return QString();
    }
}

QColor PascalLexer::defaultColor(int style) const
{
    const QPalette palette = QGuiApplication::palette();
    switch (Twins.baseOf(style)) {
    case pascal::Comment:
        return QColor(0x00, 0x80, 0x00);
    case pascal::Keyword:
        return palette.color(QPalette::Highlight);
    case pascal::Number:
        return QColor(0xFF, 0x00, 0xFF);
    case pascal::String:
        return QColor(0xFF, 0x00, 0x00);
    default:
        return palette.color(QPalette::Text);
    }
}

QColor PascalLexer::defaultPaper(int) const
{
    return QGuiApplication::palette().color(QPalette::Base);
}

QFont PascalLexer::defaultFont(int style) const
{
    const int base = Twins.baseOf(style);
    QFont font = m_baseFont;
    font.setBold(base == pascal::Keyword);
    font.setItalic(base == pascal::Comment || base == pascal::Directive);
    return font;
}

// Each line's state comes from the line before, so the first jump to the end of a large note colours it from
// the top (about half a second of processor time for 100 MB); the editor does that in slices while idle.
void PascalLexer::styleText(int start, int end)
{
    QsciScintilla *sci = editor();
    if (!sci || end <= start)
        return;
    // A note loaded without style bytes has nothing to colour, but the editor must still learn that the range
    // is done: it asks again for every range not marked styled, and while idle it would ask for ever.
    if (sci->SendScintilla(Sci::SCI_GETDOCUMENTOPTIONS) & Sci::SC_DOCUMENTOPTION_STYLES_NONE) {
        sci->SendScintilla(Sci::SCI_STARTSTYLING, static_cast<unsigned long>(end));
        return;
    }

    if (m_painting)
        end = colouringStop(*sci, start, end);
    const int firstLine = static_cast<int>(sci->SendScintilla(Sci::SCI_LINEFROMPOSITION, start));
    const int resumed = resumePoint(*sci, start, end);
    int state = firstLine > 0 ? static_cast<int>(sci->SendScintilla(Sci::SCI_GETLINESTATE, firstLine - 1)) : 0;
    Resumed resumedLine;
    if (resumed > start) {
        state = static_cast<int>(pascal::LineState::Normal);
        resumedLine = {
            static_cast<std::size_t>(resumed - start),
            static_cast<int>(sci->SendScintilla(Sci::SCI_GETSTYLEAT, static_cast<unsigned long>(resumed - 1)))};
    }
    // The range pointer reads the editor's own buffer in place: no copy of the text being styled.
    const auto *text = reinterpret_cast<const char *>(sci->SendScintilla(
        Sci::SCI_GETRANGEPOINTER, static_cast<unsigned long>(resumed), static_cast<long>(end - resumed)));
    if (!text)
        return;
    sci->SendScintilla(Sci::SCI_STARTSTYLING, static_cast<unsigned long>(resumed));
    styleLines(text, end - resumed, firstLine, state, resumedLine);
    if (m_painting)
        colourShownLinesAhead();
}

// Styles whole lines, recording the state each one ends in; a last line cut by the range end is styled but
// gets no state, since the rest of it comes in a later request that starts again at its beginning. The first
// line may be resumed some way in.
void PascalLexer::styleLines(const char *text, int length, int firstLine, int state, Resumed resumed)
{
    QsciScintilla *sci = editor();
    auto lineState = static_cast<pascal::LineState>(state);
    int line = firstLine;
    std::size_t used = 0;
    std::size_t pos = 0;
    const auto size = static_cast<std::size_t>(length);
    while (pos < size) {
        const std::size_t lineEnd = lineEndFrom(text, pos, size);
        std::size_t next = lineEnd;
        if (next < size)
            next += (text[next] == '\r' && next + 1 < size && text[next + 1] == '\n') ? 2 : 1;

        if (m_styles.size() < used + (next - pos))
            m_styles.resize(std::max(used + (next - pos), StyleChunk));
        lineState = pascal::scanLine(text + pos, lineEnd - pos, lineState, m_styles.data() + used);
        const Resumed here = pos == 0 ? resumed : Resumed{};
        if (cacheable::isLongLine(here.offset + lineEnd - pos)) {
            keepPiecesOfLine(here.offset + lineEnd - pos);
            cacheable::cutLongRuns(text + pos, m_styles.data() + used, lineEnd - pos, Twins, here.styleBefore);
        }
        used += lineEnd - pos;
        if (next > lineEnd) {
            std::fill_n(m_styles.data() + used, next - lineEnd, pascal::lineBreakStyle(lineState));
            used += next - lineEnd;
            sci->SendScintilla(Sci::SCI_SETLINESTATE, static_cast<unsigned long>(line), static_cast<long>(lineState));
            ++line;
        }
        pos = next;
        if (used >= StyleChunk) {
            handStyles(*sci, m_styles.data(), used);
            used = 0;
        }
    }
    if (used > 0)
        handStyles(*sci, m_styles.data(), used);
}

} // namespace ui

namespace ui {

namespace {

// How far above the lines shown a paint colours from a guess, so that a comment opened that little above them
// is seen, and the lines a short scroll up brings in are coloured too.
constexpr long LookBackBytes = 16L * 1024;
// The most a paint colours from a guess (about a millisecond); longer lines wait for the idle colouring.
constexpr long MostBytesAhead = 256L * 1024;

} // namespace

// Ctrl+End in a freshly opened large note would show its last lines in the default colour until the idle
// colouring, which runs from the top, reached them: half a second later at 100 MB. So a paint colours the
// lines shown, and a stretch above them, at once from a guessed state: the state colouring has reached when
// it lies within that stretch, else outside any comment, which is wrong only while a comment opened further
// up is still open. Where colouring has got to is put back, so the idle colouring still comes from the top
// and corrects what the guess got wrong (Scintilla repaints only the styles that change). No line state is
// recorded: a state is only ever read from the colouring from the top, and recording one at the last line
// of a large note would first allocate the states of every line above it.
void PascalLexer::colourShownLinesAhead()
{
    QsciScintilla *sci = editor();
    const long styledTo = sci->SendScintilla(Sci::SCI_GETENDSTYLED);
    const long lineCount = sci->SendScintilla(Sci::SCI_GETLINECOUNT);
    const long firstVisible = sci->SendScintilla(Sci::SCI_GETFIRSTVISIBLELINE);
    const long firstShown = sci->SendScintilla(Sci::SCI_DOCLINEFROMVISIBLE, static_cast<unsigned long>(firstVisible));
    const long lastShown = std::min(
        lineCount - 1,
        sci->SendScintilla(Sci::SCI_DOCLINEFROMVISIBLE,
                           static_cast<unsigned long>(firstVisible + sci->SendScintilla(Sci::SCI_LINESONSCREEN))));
    const long shownEnd = sci->SendScintilla(Sci::SCI_POSITIONFROMLINE, static_cast<unsigned long>(lastShown + 1));
    const long end = shownEnd < 0 ? sci->SendScintilla(Sci::SCI_GETLENGTH) : shownEnd;
    if (end <= styledTo)
        return;

    const long shownStart = sci->SendScintilla(Sci::SCI_POSITIONFROMLINE, static_cast<unsigned long>(firstShown));
    const long styledLine = sci->SendScintilla(Sci::SCI_LINEFROMPOSITION, static_cast<unsigned long>(styledTo));
    const long lookBackLine = sci->SendScintilla(Sci::SCI_LINEFROMPOSITION,
                                                 static_cast<unsigned long>(std::max(0L, shownStart - LookBackBytes)));
    const long fromLine = std::max(styledLine, lookBackLine);
    const bool fromReached = fromLine == styledLine && fromLine > 0;
    const auto state = fromReached ? static_cast<pascal::LineState>(
                           sci->SendScintilla(Sci::SCI_GETLINESTATE, static_cast<unsigned long>(fromLine - 1)))
                                   : pascal::LineState::Normal;
    const long from = sci->SendScintilla(Sci::SCI_POSITIONFROMLINE, static_cast<unsigned long>(fromLine));
    const long to = end - from <= MostBytesAhead
                        ? end
                        : sci->SendScintilla(Sci::SCI_POSITIONFROMLINE,
                                             sci->SendScintilla(Sci::SCI_LINEFROMPOSITION,
                                                                static_cast<unsigned long>(from + MostBytesAhead)));
    if (to <= from)
        return;
    const auto *text = reinterpret_cast<const char *>(
        sci->SendScintilla(Sci::SCI_GETRANGEPOINTER, static_cast<unsigned long>(from), to - from));
    if (!text)
        return;
    sci->SendScintilla(Sci::SCI_STARTSTYLING, static_cast<unsigned long>(from));
    styleLinesAhead(text, static_cast<std::size_t>(to - from), state);
    sci->SendScintilla(Sci::SCI_STARTSTYLING, static_cast<unsigned long>(styledTo));
}

// Whole lines, handed in one piece (at most MostBytesAhead), with no line state recorded.
void PascalLexer::styleLinesAhead(const char *text, std::size_t size, pascal::LineState state)
{
    if (m_styles.size() < size)
        m_styles.resize(size);
    for (std::size_t pos = 0; pos < size;) {
        const std::size_t lineEnd = lineEndFrom(text, pos, size);
        state = pascal::scanLine(text + pos, lineEnd - pos, state, m_styles.data() + pos);
        if (cacheable::isLongLine(lineEnd - pos)) { // cut as the colouring from the top will cut it
            keepPiecesOfLine(lineEnd - pos);
            cacheable::cutLongRuns(text + pos, m_styles.data() + pos, lineEnd - pos, Twins, cacheable::NoStyle);
        }
        pos = lineEnd;
        const std::size_t breakSize = pos + 1 < size && text[pos] == '\r' && text[pos + 1] == '\n' ? 2 : 1;
        for (const std::size_t next = std::min(size, pos + breakSize); pos < next; ++pos)
            m_styles[pos] = pascal::lineBreakStyle(state);
    }
    handStyles(*editor(), m_styles.data(), size);
}

} // namespace ui
