#include "ui/editor/NoteEditor.h"

#include "ui/editor/EditorTextIndex.h"
#include "ui/editor/NoteEditorAccessible.h"
#include "ui/editor/PascalLexer.h"

#include <QAccessible>
#include <QDropEvent>
#include <QFontDatabase>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPalette>
#include <QScopeGuard>

#include <algorithm>
#include <cstring>
#include <utility>
#include <vector>

namespace ui {

namespace {

using Sci = QsciScintillaBase;

constexpr int LineNumberMarginIndex = 0;
constexpr int SymbolMarginIndex = 1;
constexpr int EdgeColumn = 80;
// Blank pixels between the line numbers and the text.
constexpr long TextGap = 6;
constexpr int TabWidth = 8;
constexpr qreal TextPointSize = 12;
constexpr qreal LineNumberPointSize = 8;

QFont fixedPitchFont(qreal pointSize)
{
    const QString family = QFontDatabase::hasFamily(QStringLiteral("Liberation Mono"))
                               ? QStringLiteral("Liberation Mono")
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

AccessibilityReports &systemReports()
{
    static AccessibilityReports reports;
    return reports;
}

// A shortcut rather than a character: Ctrl or Alt alone. AltGr arrives as the group switch, or as Ctrl+Alt
// on layouts and systems that report it so; its characters are typed.
bool isShortcutKey(const QKeyEvent &event)
{
    const Qt::KeyboardModifiers modifiers = event.modifiers();
    if (modifiers & Qt::GroupSwitchModifier)
        return false;
    const bool control = modifiers & Qt::ControlModifier;
    const bool alt = modifiers & Qt::AltModifier;
    return control != alt;
}

// On every caret move QScintilla counts the caret's column from the start of its line, only to emit
// cursorPositionChanged, which nothing here listens to (brace matching, its handler's other duty, is off):
// at the end of a line of a megabyte, a walk over that megabyte on every key. Its handler is private, so it
// can only be named.
void stopColumnCounting(QsciScintilla &editor)
{
    QObject::disconnect(&editor, SIGNAL(SCN_UPDATEUI(int)), &editor, SLOT(handleUpdateUI(int)));
}

int digitCount(int number)
{
    int digits = 1;
    for (; number >= 10; number /= 10)
        ++digits;
    return digits;
}

} // namespace

// Built in full before the window's first paint, and nothing here can wait: the empty editor shows line 1's
// number in the margin font, the margin as wide as its digits and the edge at column 80 of the text font.
// Measured: about 7 ms of CPU in all, 2-3 ms of them QScintilla's own construction and about 3 ms the view
// settings (the margin's font and width), which the first paint needs anyway.
NoteEditor::NoteEditor(QWidget *parent)
    : QsciScintilla(parent)
    , m_lexer(new PascalLexer(this))
    , m_reports(&systemReports())
{
    NoteEditorAccessible::install();
    m_lexer->setBaseFont(fixedPitchFont(TextPointSize));
    setLexer(m_lexer);
    applyViewSettings();
    applyDocumentSettings();
    connect(this, &QsciScintillaBase::SCN_MODIFIED, this,
            [this](int position, int type, const char *, int length, int, int, int, int, int, int) {
                noteModification(position, type, length);
            });
    connect(this, &QsciScintillaBase::SCN_UPDATEUI, this, &NoteEditor::noteUiUpdate);
    stopColumnCounting(*this);
    m_gapMover.setInterval(0);
    connect(&m_gapMover, &QTimer::timeout, this, &NoteEditor::moveGapTowardsCaret);
    // The margin's width is measured in its font, which the zoom scales.
    connect(this, &QsciScintillaBase::SCN_ZOOM, this, [this] {
        m_lineNumberDigits = 0;
        updateLineNumberWidth();
    });
    updateLineNumberWidth();
}

NoteEditor::~NoteEditor() = default;

// Settings that belong to the view and survive a document swap.
void NoteEditor::applyViewSettings()
{
    setMarginLineNumbers(LineNumberMarginIndex, true);
    setMarginsFont(fixedPitchFont(LineNumberPointSize));
    setMarginsBackgroundColor(gutterColor());
    setMarginWidth(SymbolMarginIndex, 0);
    SendScintilla(SCI_SETMARGINLEFT, 0UL, TextGap);
    setFolding(NoFoldStyle);
    setWrapMode(WrapNone);
    setEdgeMode(EdgeLine);
    setEdgeColumn(EdgeColumn);
    setEdgeColor(QColor(0xC0, 0xC0, 0xC0));
    setAutoIndent(true);
    SendScintilla(SCI_SETVIRTUALSPACEOPTIONS,
                  static_cast<unsigned long>(SCVS_RECTANGULARSELECTION | SCVS_USERACCESSIBLE));
    // The horizontal scroll bar follows the widest line shown, instead of a fixed 2000 pixels.
    SendScintilla(SCI_SETSCROLLWIDTH, 1UL);
    SendScintilla(SCI_SETSCROLLWIDTHTRACKING, 1UL);
    SendScintilla(SCI_USEPOPUP, 0UL);
    // Keep the layout of every line shown, the caret's line apart. At the default level the caret's line and
    // every other line painted share one slot, so a long line was laid out again whenever a caret blink or a
    // key repainted it after a neighbour: a second of shaping per blink on a line of a megabyte.
    SendScintilla(SCI_SETLAYOUTCACHE, static_cast<unsigned long>(SC_CACHE_PAGE));
    // Colouring a line needs every line above it coloured first. A jump far into a large note colours only a
    // slice at once and the rest while the program is idle, so the view never waits for the whole note.
    SendScintilla(SCI_SETIDLESTYLING, static_cast<unsigned long>(SC_IDLESTYLING_TOVISIBLE));
    // Text changes are reported only before they happen. QScintilla answers the after-the-fact reports by
    // counting characters from the start of the document for accessibility, a second per key at the end of a
    // 100 MB note; NoteEditorAccessible tells the same through the line index instead. Line-state and style
    // changes would raise one report per line while a large note is coloured.
    SendScintilla(SCI_SETMODEVENTMASK, static_cast<unsigned long>(SC_MOD_BEFOREINSERT | SC_MOD_BEFOREDELETE));
}

// Scintilla keeps these per document, so they are applied again to every document the editor adopts.
void NoteEditor::applyDocumentSettings()
{
    setUtf8(true);
    setEolMode(EolUnix);
    setTabWidth(TabWidth);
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

// The text lies in two runs around the editor's gap; asking for one run at a time leaves the gap where the
// last edit put it, so the next keystroke does not have to move the text back.
std::string_view NoteEditor::textRunAt(std::size_t position, std::size_t most) const
{
    const std::size_t length = textLength();
    const auto gap = static_cast<std::size_t>(SendScintilla(SCI_GETGAPPOSITION));
    std::size_t end = std::min(length, position + most);
    if (position < gap && gap < end)
        end = gap;
    if (position >= end)
        return {};
    const auto *run = reinterpret_cast<const char *>(
        SendScintilla(SCI_GETRANGEPOINTER, static_cast<unsigned long>(position), static_cast<long>(end - position)));
    return {run, end - position};
}

// QsciScintilla's own QsciDocument still names the document shown at construction; it is only consulted by
// document()/setDocument(), which this editor never uses.
void NoteEditor::adoptDocument(void *document)
{
    m_untoldInsertion = {}; // made in the document being let go
    SendScintilla(SCI_SETDOCPOINTER, 0UL, document);
    SendScintilla(SCI_RELEASEDOCUMENT, 0UL, document); // the editor now holds the only reference
    applyDocumentSettings();
    SendScintilla(SCI_SETUNDOCOLLECTION, 1UL);
    SendScintilla(SCI_EMPTYUNDOBUFFER);
    SendScintilla(SCI_SETSAVEPOINT);
    m_editGap = static_cast<long>(textLength()); // the loader appended the text
    resetViewToStart();
    updateLineNumberWidth();
    fitScrollWidthToLinesShown();
    scheduleGapMove();
    emit documentAdopted();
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
            bytes.append(reinterpret_cast<const char *>(
                             SendScintilla(SCI_GETRANGEPOINTER, static_cast<unsigned long>(start), end - start)),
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
    // Scintilla only ever widens the tracked scroll width; the next note starts narrow again, and its own
    // widest line painted widens it.
    SendScintilla(SCI_SETSCROLLWIDTH, 1UL);
}

// Scintilla widens the sideways range only after it has painted a line wider than the range, and then 50 ms
// later shows the scroll bar and paints the whole view again: in a real window the note's final picture came
// 50 ms after its text. With the lines on screen measured here, before the first paint, the range is right at
// once. The lines are coloured first, so that they are measured in the fonts they are painted in and the paint
// finds their layouts still valid in the layout cache instead of laying them out again.
void NoteEditor::fitScrollWidthToLinesShown()
{
    SendScintilla(SCI_COLOURISE, 0UL,
                  SendScintilla(SCI_GETLINEENDPOSITION, static_cast<unsigned long>(lastLineShown())));
    SendScintilla(SCI_SETSCROLLWIDTH, static_cast<unsigned long>(widestLineShown()));
}

// The same for the lines a key scrolls into view: Ctrl+End showed a large note's widest last lines 60 ms after
// their text. Scintilla tells of a scroll only while it paints, too late for the range, so the key looks
// itself. The lines are coloured as the paint will colour them (from a guess where colouring has not got that
// far), and the range only widens, as Scintilla's own tracking does.
void NoteEditor::widenScrollWidthToLinesShown()
{
    m_lexer->colourShownLinesAhead();
    const long widest = widestLineShown();
    if (widest > SendScintilla(SCI_GETSCROLLWIDTH))
        SendScintilla(SCI_SETSCROLLWIDTH, static_cast<unsigned long>(widest));
}

long NoteEditor::lastLineShown() const
{
    return std::min(SendScintilla(SCI_GETFIRSTVISIBLELINE) + SendScintilla(SCI_LINESONSCREEN),
                    SendScintilla(SCI_GETLINECOUNT) - 1);
}

long NoteEditor::widestLineShown() const
{
    long widest = 1;
    for (long line = SendScintilla(SCI_GETFIRSTVISIBLELINE), last = lastLineShown(); line <= last; ++line) {
        const auto start = static_cast<unsigned long>(SendScintilla(SCI_POSITIONFROMLINE, line));
        const auto end = static_cast<unsigned long>(SendScintilla(SCI_GETLINEENDPOSITION, line));
        widest = std::max(widest, SendScintilla(SCI_POINTXFROMPOSITION, 0UL, static_cast<long>(end))
                                      - SendScintilla(SCI_POINTXFROMPOSITION, 0UL, static_cast<long>(start)));
    }
    return widest;
}

void NoteEditor::updateLineNumberWidth()
{
    const int digits = digitCount(lines());
    if (digits == m_lineNumberDigits)
        return;
    m_lineNumberDigits = digits;
    setMarginWidth(LineNumberMarginIndex, QString(digits + 1, QLatin1Char('9')));
}

bool AccessibilityReports::listening() const
{
    return QAccessible::isActive();
}

void AccessibilityReports::report(QAccessibleEvent &event)
{
    QAccessible::updateAccessibility(&event);
}

void NoteEditor::setAccessibilityReports(AccessibilityReports *reports)
{
    m_reports = reports ? reports : &systemReports();
}

void NoteEditor::noteModification(int position, int type, int length)
{
    scheduleLineNumberWidthUpdate();
    tellInsertion();
    if (type & SC_MOD_BEFOREINSERT)
        m_editGap = position + length;
    else if (type & SC_MOD_BEFOREDELETE)
        m_editGap = position;
    if (type & (SC_MOD_BEFOREINSERT | SC_MOD_BEFOREDELETE))
        emit textChangesFrom(static_cast<std::size_t>(position));
    if (type & SC_MOD_BEFOREINSERT)
        m_untoldInsertion = {position, length};
    else if (type & SC_MOD_BEFOREDELETE)
        emit textErasing(static_cast<std::size_t>(position), static_cast<std::size_t>(length));
    if (!m_reports->listening() || length <= 0)
        return;
    const bool inserted = type & SC_MOD_BEFOREINSERT;
    if (!inserted && !(type & SC_MOD_BEFOREDELETE))
        return;
    captureInsertedText();
    // Deleted text is still there to read; inserted text is read once it is in (captureInsertedText).
    TextChange change{inserted, EditorTextIndex(*this).offsetOf(position), position, length, QString()};
    if (!inserted)
        change.text = textAt(position, length);
    m_pendingTextChanges.push_back(std::move(change));
}

// An insertion that did not happen after all (the editor ran out of memory) is not told: the text then
// disagrees in length with what the changes told describe, which their listener checks.
void NoteEditor::tellInsertion()
{
    const Insertion insertion = std::exchange(m_untoldInsertion, {});
    if (insertion.size <= 0 || insertion.position + insertion.size > static_cast<long>(textLength()))
        return;
    const auto *bytes = reinterpret_cast<const char *>(
        SendScintilla(SCI_GETRANGEPOINTER, static_cast<unsigned long>(insertion.position), insertion.size));
    emit textInserted(static_cast<std::size_t>(insertion.position), bytes, static_cast<std::size_t>(insertion.size));
}

// The change is only announced here, so the new line count is known once it has happened: just after, before
// the next paint.
void NoteEditor::scheduleLineNumberWidthUpdate()
{
    if (m_lineNumberWidthUpdatePending)
        return;
    m_lineNumberWidthUpdatePending = true;
    QMetaObject::invokeMethod(
        this,
        [this] {
            m_lineNumberWidthUpdatePending = false;
            updateLineNumberWidth();
        },
        Qt::QueuedConnection);
}

// The last insertion announced has happened by the time the next change is announced or the view updates.
void NoteEditor::captureInsertedText()
{
    if (m_pendingTextChanges.empty())
        return;
    TextChange &last = m_pendingTextChanges.back();
    if (last.inserted && last.text.isNull())
        last.text = textAt(last.position, last.length);
}

QString NoteEditor::textAt(long position, long length) const
{
    const auto *bytes = reinterpret_cast<const char *>(
        SendScintilla(SCI_GETRANGEPOINTER, static_cast<unsigned long>(position), length));
    return QString::fromUtf8(bytes, length);
}

void NoteEditor::noteUiUpdate(int updated)
{
    if (updated & SC_UPDATE_CONTENT)
        updateLineNumberWidth();
    if (updated & SC_UPDATE_SELECTION)
        scheduleGapMove();
    if (!m_reports->listening()) {
        m_pendingTextChanges.clear();
        return;
    }
    captureInsertedText();
    for (const TextChange &change : m_pendingTextChanges) {
        if (change.inserted) {
            QAccessibleTextInsertEvent event(this, change.offset, change.text);
            m_reports->report(event);
        } else {
            QAccessibleTextRemoveEvent event(this, change.offset, change.text);
            m_reports->report(event);
        }
    }
    m_pendingTextChanges.clear();
    if (updated & (SC_UPDATE_SELECTION | SC_UPDATE_CONTENT)) {
        QAccessibleTextCursorEvent event(this, EditorTextIndex(*this).offsetOf(SendScintilla(SCI_GETCURRENTPOS)));
        m_reports->report(event);
    }
}

// Tab and Shift+Tab move the focus also while the text is editable (QScintilla keeps them for indenting).
bool NoteEditor::focusNextPrevChild(bool next)
{
    return QAbstractScrollArea::focusNextPrevChild(next); // NOLINT(bugprone-parent-virtual-call): past QScintilla's
}

// QScintilla inserts the text of every key it has no command for, Ctrl+= as "=" and Alt+x as "x". The same
// key without its text still reaches the command table, so Ctrl+Z, Ctrl+Left and the like act as before.
void NoteEditor::keyPressEvent(QKeyEvent *event)
{
    const long firstShown = SendScintilla(SCI_GETFIRSTVISIBLELINE);
    const auto scrolled = qScopeGuard([this, firstShown] {
        if (SendScintilla(SCI_GETFIRSTVISIBLELINE) != firstShown)
            widenScrollWidthToLinesShown();
    });
    if (zoomByKey(*event)) {
        event->accept();
        return;
    }
    if (!isShortcutKey(*event) || event->text().isEmpty()) {
        QsciScintilla::keyPressEvent(event);
        return;
    }
    QKeyEvent withoutText(event->type(), event->key(), event->modifiers(), event->nativeScanCode(),
                          event->nativeVirtualKey(), event->nativeModifiers(), QString(), event->isAutoRepeat(),
                          event->count(), event->device());
    QsciScintilla::keyPressEvent(&withoutText);
    event->setAccepted(withoutText.isAccepted());
}

bool NoteEditor::zoomByKey(const QKeyEvent &event)
{
    const Qt::KeyboardModifiers modifiers = event.modifiers() & ~(Qt::KeypadModifier | Qt::ShiftModifier);
    if (modifiers != Qt::ControlModifier)
        return false;
    switch (event.key()) {
    case Qt::Key_Equal:
    case Qt::Key_Plus:
        zoomIn();
        return true;
    case Qt::Key_Minus:
        zoomOut();
        return true;
    case Qt::Key_0:
        zoomTo(0);
        return true;
    default:
        return false;
    }
}

void NoteEditor::keyReleaseEvent(QKeyEvent *event)
{
    QsciScintilla::keyReleaseEvent(event);
    emit keyReleased();
}

void NoteEditor::mouseReleaseEvent(QMouseEvent *event)
{
    QsciScintilla::mouseReleaseEvent(event);
    scheduleGapMove(); // held back while the button was down
    emit mouseReleased();
}

// A drag swallows the button release that ends it, so a drop reports that release itself: the moved text
// is then saved like any other edit.
void NoteEditor::dropEvent(QDropEvent *event)
{
    QsciScintilla::dropEvent(event);
    emit mouseReleased();
}

void NoteEditor::paintEvent(QPaintEvent *event)
{
    m_lexer->setPainting(true);
    const auto painted = qScopeGuard([this] { m_lexer->setPainting(false); });
    QsciScintilla::paintEvent(event);
}

} // namespace ui
