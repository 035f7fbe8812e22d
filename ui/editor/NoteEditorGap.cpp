// Keeping the editor's gaps where the next key lands.
//
// Scintilla keeps the text, and for a coloured note one colour byte per text byte, in two gap buffers. An edit
// first moves both gaps to where it happens, copying every byte in between: the first key typed far from the
// last edit in a 100 MB note moved up to 100 MB twice, some 15 ms on the key's own path, where a key at the
// gap costs under 3 ms. So once the caret has moved, the gaps follow it while the program is idle, a slice at
// a time, and the key finds them already there.
//
// Scintilla moves both gaps only through an edit. A gap is moved by inserting one byte and deleting it again
// at the same place: the text, the colours (the inserted colour byte is the one deleted), the caret, the undo
// history and the save point come out exactly as they were. Undo collection is off for the pair, so no undo
// step is recorded (the history's positions stay right because the net change is nil), and the editor's
// signals are blocked, so nothing that listens to text changes (autosave, accessibility, the search, the
// window) hears of it. Colouring restarts from the earliest change, so where colouring had got to is put back.

#include "ui/editor/NoteEditor.h"

#include <QGuiApplication>
#include <QSignalBlocker>

#include <algorithm>
#include <cstdlib>

namespace ui {

namespace {

using Sci = QsciScintillaBase;

// The most text one idle slice moves the gaps over: both copies of 8 MiB take about 1.5 ms here, so a key
// pressed meanwhile waits no longer than that, while 100 MB are crossed within some 20 idle turns.
constexpr long GapSliceBytes = 8L * 1024 * 1024;
// Nearer than this the key moves the gaps itself in some tens of microseconds: an arrow key or a click close
// by costs no move, and no repaint that a move brings.
constexpr long GapDistanceWorthMovingBytes = 256L * 1024;

} // namespace

void NoteEditor::scheduleGapMove()
{
    if (!m_gapMover.isActive())
        m_gapMover.start();
}

// A move goes ahead only with one plain caret: the insertion of a move collapses a selection, and would
// consume virtual space at the caret. A read-only editor takes no keys, and would refuse the edit. While a
// mouse button is held the press may still become a selection, which Scintilla draws out from the caret.
bool NoteEditor::caretAllowsGapMove() const
{
    return !isReadOnly() && QGuiApplication::mouseButtons() == Qt::NoButton && SendScintilla(SCI_GETSELECTIONS) == 1
           && SendScintilla(SCI_GETSELECTIONEMPTY) != 0 && SendScintilla(SCI_SELECTIONISRECTANGLE) == 0
           && SendScintilla(SCI_GETSELECTIONNCARETVIRTUALSPACE, 0UL) == 0
           && SendScintilla(SCI_GETSELECTIONNANCHORVIRTUALSPACE, 0UL) == 0;
}

// The next place on the way from the gaps to the caret: at most a slice away, at the start of a line, so the
// byte inserted there never splits a character.
long NoteEditor::nextGapStop(long caret) const
{
    const long target =
        caret > m_editGap ? std::min(caret, m_editGap + GapSliceBytes) : std::max(caret, m_editGap - GapSliceBytes);
    if (target == caret)
        return caret;
    const long lineStart = SendScintilla(SCI_POSITIONFROMLINE, SendScintilla(SCI_LINEFROMPOSITION, target));
    const bool between = caret > m_editGap ? lineStart > m_editGap : lineStart > caret && lineStart < m_editGap;
    return between ? lineStart : caret;
}

void NoteEditor::moveGapTowardsCaret()
{
    const long caret = SendScintilla(SCI_GETCURRENTPOS);
    if (std::abs(caret - m_editGap) < GapDistanceWorthMovingBytes || !caretAllowsGapMove()) {
        m_gapMover.stop();
        return;
    }
    moveGapTo(nextGapStop(caret));
}

void NoteEditor::moveGapTo(long position)
{
    static constexpr char Placeholder[] = "x";
    const QSignalBlocker unheard(this);
    const long styledTo = SendScintilla(SCI_GETENDSTYLED);
    const bool collecting = SendScintilla(SCI_GETUNDOCOLLECTION) != 0;
    SendScintilla(SCI_SETUNDOCOLLECTION, 0UL);
    SendScintilla(SCI_INSERTTEXT, static_cast<unsigned long>(position), Placeholder);
    SendScintilla(SCI_DELETERANGE, static_cast<unsigned long>(position), 1L);
    SendScintilla(SCI_SETUNDOCOLLECTION, static_cast<unsigned long>(collecting));
    if (styledTo > position)
        SendScintilla(SCI_STARTSTYLING, static_cast<unsigned long>(styledTo));
    m_editGap = position;
}

} // namespace ui
