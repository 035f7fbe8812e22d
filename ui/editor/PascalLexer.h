#pragma once

#include "ui/editor/CacheableRuns.h"
#include "ui/editor/PascalLexerScan.h"

#include <Qsci/qscilexercustom.h>

#include <QFont>

#include <vector>

namespace ui {

// `SynPasSyn1`: colours Pascal in the note editor. Comments green italic, reserved words bold in the
// palette's highlight colour, whole decimal numbers fuchsia, strings red, compiler directives italic;
// everything else (floats, $FF, #13, identifiers) in the default colour.
//
// Styling is lazy: the editor asks only for the text it is about to show, from the start of the first
// unstyled line; the state each line ends in is kept as the line's state, so a request can start at any line
// and a comment opened on one line colours the lines after it.
class PascalLexer : public QsciLexerCustom {
    Q_OBJECT

public:
    // Every style has twins drawn exactly alike, which cut the runs of very long lines (CacheableRuns.h).
    static constexpr cacheable::TwinStyles Twins{pascal::Directive + 1};

    explicit PascalLexer(QObject *parent = nullptr);

    // The fixed-pitch font all styles share; bold and italic are derived from it per style.
    void setBaseFont(const QFont &font);

    const char *language() const override;
    QString description(int style) const override;
    QColor defaultColor(int style) const override;
    QColor defaultPaper(int style) const override;
    QFont defaultFont(int style) const override;
    void styleText(int start, int end) override;
    void setEditor(QsciScintilla *editor) override;

    // While the editor paints, a request colours only a slice of what it asks for and leaves the rest to idle
    // time, so a paint (a key's, a caret blink's) never pays for colouring far above what it shows.
    void setPainting(bool painting) { m_painting = painting; }
    // Colours the lines shown beyond where colouring has got to, as the next paint will colour them (from a
    // guess), so that they can be measured in the fonts they are about to be painted in.
    void colourShownLinesAhead();

private:
    // Where a first line styled from some way in was taken up: its bytes before the text and the style of the
    // last of them.
    struct Resumed {
        std::size_t offset = 0;
        int styleBefore = cacheable::NoStyle;
    };

    void styleLines(const char *text, int length, int firstLine, int state, Resumed resumed);
    void keepPiecesOfLine(std::size_t lineLength);
    void styleLinesAhead(const char *text, std::size_t size, pascal::LineState state);

    QFont m_baseFont;
    bool m_painting = false;
    std::vector<char> m_styles;     // reused between requests: styling runs on every repaint after an edit
    unsigned long m_placesKept = 0; // in the editor's memory of measured pieces, once a long line needed more
};

} // namespace ui
