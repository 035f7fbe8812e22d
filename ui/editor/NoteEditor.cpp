#include "ui/editor/NoteEditor.h"

#include "ui/editor/PascalLexer.h"

#include <QFontDatabase>
#include <QGuiApplication>
#include <QDropEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPalette>

#include <algorithm>
#include <cstring>
#include <utility>
#include <vector>

namespace ui {

namespace {

using Sci = QsciScintillaBase;

constexpr int kLineNumberMargin = 0;
constexpr int kSymbolMargin = 1;
constexpr int kEdgeColumn = 80;
// Blank pixels between the line numbers and the text.
constexpr long kTextGap = 6;
constexpr int kTabWidth = 8;
constexpr qreal kTextPointSize = 12;
constexpr qreal kLineNumberPointSize = 8;

QFont fixedPitchFont(qreal pointSize)
{
    const QString family = QFontDatabase::hasFamily(QStringLiteral("Liberation Mono")) ? QStringLiteral("Liberation Mono")
                                                                                        : QStringLiteral("Monospace");
    QFont font(family);
    font.setPointSizeF(pointSize);
    font.setStyleHint(QFont::Monospace);
    font.setFixedPitch(true);
    return font;
}

// The gutter is shaded between the window colour and the button colour.
QColor gutterColor()
{
    const QPalette palette = QGuiApplication::palette();
    const QColor window = palette.color(QPalette::Window);
    const QColor button = palette.color(QPalette::Button);
    return QColor((window.red() + button.red()) / 2, (window.green() + button.green()) / 2,
                  (window.blue() + button.blue()) / 2);
}

int digitCount(int number)
{
    int digits = 1;
    for (; number >= 10; number /= 10)
        ++digits;
    return digits;
}

} // namespace

// FIXME: the editor is built in full before the window's first paint: QScintilla's construction and its
// margin font cost about 20 ms of start-up with an empty library. It stays until the costly parts can be
// deferred without a visible change.
NoteEditor::NoteEditor(QWidget *parent)
    : QsciScintilla(parent)
    , m_lexer(new PascalLexer(this))
{
    m_lexer->setBaseFont(fixedPitchFont(kTextPointSize));
    setLexer(m_lexer);
    applyViewSettings();
    applyDocumentSettings();
    connect(this, &QsciScintilla::linesChanged, this, &NoteEditor::updateLineNumberWidth);
    updateLineNumberWidth();
}

NoteEditor::~NoteEditor() = default;

// Settings that belong to the view and survive a document swap.
void NoteEditor::applyViewSettings()
{
    setMarginLineNumbers(kLineNumberMargin, true);
    setMarginsFont(fixedPitchFont(kLineNumberPointSize));
    setMarginsBackgroundColor(gutterColor());
    setMarginWidth(kSymbolMargin, 0);
    SendScintilla(SCI_SETMARGINLEFT, 0UL, kTextGap);
    setFolding(NoFoldStyle);
    setWrapMode(WrapNone);
    setEdgeMode(EdgeLine);
    setEdgeColumn(kEdgeColumn);
    setEdgeColor(QColor(0xC0, 0xC0, 0xC0));
    setAutoIndent(true);
    SendScintilla(SCI_SETVIRTUALSPACEOPTIONS, static_cast<unsigned long>(SCVS_RECTANGULARSELECTION | SCVS_USERACCESSIBLE));
    // The horizontal scroll bar follows the widest line shown, instead of a fixed 2000 pixels.
    SendScintilla(SCI_SETSCROLLWIDTH, 1UL);
    SendScintilla(SCI_SETSCROLLWIDTHTRACKING, 1UL);
    SendScintilla(SCI_USEPOPUP, 0UL);
    // Only text changes are reported: line-state and style changes would otherwise raise one signal per line
    // while a large note is coloured.
    SendScintilla(SCI_SETMODEVENTMASK, static_cast<unsigned long>(SC_MOD_INSERTTEXT | SC_MOD_DELETETEXT));
}

// Scintilla keeps these per document, so they are applied again to every document the editor adopts.
void NoteEditor::applyDocumentSettings()
{
    setUtf8(true);
    setEolMode(EolUnix);
    setTabWidth(kTabWidth);
    setIndentationsUseTabs(false);
    setTabIndents(true);
    setBackspaceUnindents(true);
}

std::size_t NoteEditor::textLength() const
{
    return static_cast<std::size_t>(SendScintilla(SCI_GETLENGTH));
}

const char *NoteEditor::characterPointer()
{
    return static_cast<const char *>(SendScintillaPtrResult(SCI_GETCHARACTERPOINTER));
}

// The text lies in two runs around the editor's gap; asking for each run on its own leaves the gap where the
// last edit put it, so the next keystroke does not have to move the whole text back.
void NoteEditor::copyText(char *out) const
{
    const auto length = static_cast<long>(textLength());
    const long gap = std::min(static_cast<long>(SendScintilla(SCI_GETGAPPOSITION)), length);
    const long runs[2][2] = {{0, gap}, {gap, length - gap}};
    for (const auto &run : runs) {
        if (run[1] <= 0)
            continue;
        const auto *source = reinterpret_cast<const char *>(
            SendScintilla(SCI_GETRANGEPOINTER, static_cast<unsigned long>(run[0]), run[1]));
        std::memcpy(out + run[0], source, static_cast<std::size_t>(run[1]));
    }
}

// QsciScintilla's own QsciDocument still names the document shown at construction; it is only consulted by
// document()/setDocument(), which this editor never uses.
void NoteEditor::adoptDocument(void *document)
{
    SendScintilla(SCI_SETDOCPOINTER, 0UL, document);
    SendScintilla(SCI_RELEASEDOCUMENT, 0UL, document); // the editor now holds the only reference
    applyDocumentSettings();
    SendScintilla(SCI_SETUNDOCOLLECTION, 1UL);
    SendScintilla(SCI_EMPTYUNDOBUFFER);
    SendScintilla(SCI_SETSAVEPOINT);
    resetViewToStart();
    updateLineNumberWidth();
}

void NoteEditor::markSaved()
{
    SendScintilla(SCI_SETSAVEPOINT);
}

bool NoteEditor::changedSinceSaved() const
{
    return SendScintilla(SCI_GETMODIFY) != 0;
}

// A fresh document rather than deleting the text: it also returns the memory a large note held.
void NoteEditor::clearText()
{
    const bool readOnly = isReadOnly();
    void *empty = reinterpret_cast<void *>(SendScintilla(SCI_CREATEDOCUMENT));
    adoptDocument(empty);
    setReadOnly(readOnly);
}

// Scintilla's own copy (SCI_COPY, SCI_GETSELTEXT) turns U+0000 into spaces, so the bytes are read range by
// range, joined as Scintilla joins them: the lines of a rectangular selection top to bottom, each with a break.
QString NoteEditor::selectionForClipboard() const
{
    const bool rectangle = SendScintilla(SCI_SELECTIONISRECTANGLE) != 0;
    std::vector<std::pair<long, long>> ranges;
    for (unsigned long selection = 0, count = SendScintilla(SCI_GETSELECTIONS); selection < count; ++selection)
        ranges.emplace_back(SendScintilla(SCI_GETSELECTIONNSTART, selection),
                            SendScintilla(SCI_GETSELECTIONNEND, selection));
    if (rectangle)
        std::sort(ranges.begin(), ranges.end());
    QByteArray bytes;
    for (const auto &[start, end] : ranges) {
        if (end > start)
            bytes.append(reinterpret_cast<const char *>(SendScintilla(SCI_GETRANGEPOINTER,
                                                                      static_cast<unsigned long>(start), end - start)),
                         end - start);
        if (rectangle)
            bytes.append('\n');
    }
    const qsizetype zero = bytes.indexOf('\0');
    return QString::fromUtf8(bytes.constData(), zero < 0 ? bytes.size() : zero);
}

void NoteEditor::resetViewToStart()
{
    SendScintilla(SCI_DOCUMENTSTART);
    SendScintilla(SCI_SETFIRSTVISIBLELINE, 0UL);
    SendScintilla(SCI_SETXOFFSET, 0UL);
}

void NoteEditor::updateLineNumberWidth()
{
    const int digits = digitCount(lines());
    if (digits == m_lineNumberDigits)
        return;
    m_lineNumberDigits = digits;
    setMarginWidth(kLineNumberMargin, QString(digits + 1, QLatin1Char('9')));
}

// Tab and Shift+Tab move the focus also while the text is editable (QScintilla keeps them for indenting).
bool NoteEditor::focusNextPrevChild(bool next)
{
    return QAbstractScrollArea::focusNextPrevChild(next);
}

void NoteEditor::keyReleaseEvent(QKeyEvent *event)
{
    QsciScintilla::keyReleaseEvent(event);
    emit keyReleased();
}

void NoteEditor::mouseReleaseEvent(QMouseEvent *event)
{
    QsciScintilla::mouseReleaseEvent(event);
    emit mouseReleased();
}

// A drag swallows the button release that ends it, so a drop reports that release itself: the moved text
// is then saved like any other edit.
void NoteEditor::dropEvent(QDropEvent *event)
{
    QsciScintilla::dropEvent(event);
    emit mouseReleased();
}

} // namespace ui
