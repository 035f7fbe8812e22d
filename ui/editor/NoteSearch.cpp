#include "ui/editor/NoteSearch.h"

#include "ui/editor/NoteEditor.h"

#include <algorithm>

namespace ui {

namespace {

using Sci = QsciScintillaBase;

// Without matching case, Scintilla folds characters whose UTF-8 forms differ in length (the Kelvin sign,
// three bytes, matches "k", one byte): a match may be up to three times as long as the text looked for.
constexpr std::size_t MaxMatchGrowth = 3;

long searchTarget(NoteEditor &editor, const SearchQuery &query, std::size_t from, std::size_t to);

} // namespace

NoteSearch::NoteSearch(NoteEditor &editor, QObject *parent)
    : QObject(parent)
    , m_editor(editor)
{
    m_slices.setInterval(0);
    connect(&m_slices, &QTimer::timeout, this, &NoteSearch::searchSlice);
    // Positions taken before an edit mean nothing after it.
    connect(&m_editor, &NoteEditor::textChangesFrom, this, [this] {
        if (isRunning())
            abandon();
    });
}

void NoteSearch::start(const SearchQuery &query, SearchDirection direction, std::size_t from)
{
    m_slices.stop();
    m_query = query;
    m_direction = direction;
    m_document = m_editor.SendScintilla(Sci::SCI_GETDOCPOINTER);
    const std::size_t length = m_editor.textLength();
    m_origin = std::min(from, length);
    // A match that ends past the origin but starts before it is found only by the second pass.
    const std::size_t overlap = std::size_t(query.text.size()) * MaxMatchGrowth;
    if (direction == SearchDirection::Forward) {
        m_leg = {m_origin, length};
        m_secondLeg = {0, characterStart(std::min(length, m_origin + overlap))};
    } else {
        m_leg = {m_origin, 0};
        m_secondLeg = {length, characterStart(m_origin > overlap ? m_origin - overlap : 0)};
    }
    m_position = m_leg.from;
    m_wrapped = false;
    m_searched = 0;
    m_total = std::max<std::size_t>(length, 1);
    m_lastPercent = -1;
    m_clock.start();
    m_running = true;
    searchSlice();
    if (m_running)
        m_slices.start();
}

void NoteSearch::stop()
{
    if (!isRunning())
        return;
    abandon();
}

void NoteSearch::abandon()
{
    m_slices.stop();
    m_running = false;
    emit stopped();
}

// One turn's share of the search: SliceBytes in all, across the end of the note and round it if need be,
// so a note smaller than a slice is searched to its end at once.
void NoteSearch::searchSlice()
{
    if (m_editor.SendScintilla(Sci::SCI_GETDOCPOINTER) != m_document) {
        abandon();
        return;
    }
    std::size_t budget = SliceBytes;
    while (m_running && budget > 0)
        budget -= std::min(budget, std::max<std::size_t>(searchPiece(budget), 1));
    if (m_running)
        reportProgress();
}

// Searches at most `most` bytes of the pass under way from m_position; gives the bytes searched. A piece ends
// a little past where the next one starts, so a match across the border lies whole in one of them.
std::size_t NoteSearch::searchPiece(std::size_t most)
{
    const std::size_t overlap = std::size_t(m_query.text.size()) * MaxMatchGrowth;
    std::size_t to;
    std::size_t next;
    if (m_direction == SearchDirection::Forward) {
        to = m_leg.limit - m_position > most ? m_position + most : m_leg.limit;
        next = std::max(m_position + 1, characterStart(to > overlap ? to - overlap : 0));
    } else {
        to = m_position - m_leg.limit > most ? m_position - most : m_leg.limit;
        next = std::min(m_position - 1, characterStart(to + overlap));
    }
    if (searchRange(m_position, to))
        return 0;
    const std::size_t searched = m_position > to ? m_position - to : to - m_position;
    m_searched += searched;
    if (to == m_leg.limit)
        finishLeg();
    else
        m_position = next;
    return searched;
}

bool NoteSearch::searchRange(std::size_t from, std::size_t to)
{
    const long start = searchTarget(m_editor, m_query, from, to);
    if (start < 0)
        return false;
    m_slices.stop();
    m_running = false;
    emit found(std::size_t(start), std::size_t(m_editor.SendScintilla(Sci::SCI_GETTARGETEND)), m_wrapped);
    return true;
}

void NoteSearch::finishLeg()
{
    const bool secondLegLeft = m_direction == SearchDirection::Forward ? m_secondLeg.from < m_secondLeg.limit
                                                                       : m_secondLeg.from > m_secondLeg.limit;
    if (!m_wrapped && secondLegLeft) {
        m_wrapped = true;
        m_leg = m_secondLeg;
        m_position = m_leg.from;
        return;
    }
    m_slices.stop();
    m_running = false;
    emit notFound();
}

std::size_t NoteSearch::characterStart(std::size_t position) const
{
    if (position == 0 || position >= m_editor.textLength())
        return std::min(position, m_editor.textLength());
    return std::size_t(m_editor.SendScintilla(Sci::SCI_POSITIONBEFORE, static_cast<unsigned long>(position + 1)));
}

void NoteSearch::reportProgress()
{
    if (m_clock.elapsed() < ProgressAfterMs)
        return;
    const int percent = int(std::min<std::size_t>(99, m_searched * 100 / m_total));
    if (percent == m_lastPercent)
        return;
    m_lastPercent = percent;
    emit progress(percent);
}

namespace {

long searchTarget(NoteEditor &editor, const SearchQuery &query, std::size_t from, std::size_t to)
{
    editor.SendScintilla(Sci::SCI_SETSEARCHFLAGS, static_cast<unsigned long>(query.flags));
    editor.SendScintilla(Sci::SCI_SETTARGETRANGE, static_cast<unsigned long>(from), static_cast<long>(to));
    return editor.SendScintilla(Sci::SCI_SEARCHINTARGET, static_cast<unsigned long>(query.text.size()),
                                query.text.constData());
}

} // namespace

bool isMatchAt(NoteEditor &editor, const SearchQuery &query, std::size_t start, std::size_t end)
{
    return start < end && !query.text.isEmpty() && searchTarget(editor, query, start, end) == long(start)
           && std::size_t(editor.SendScintilla(Sci::SCI_GETTARGETEND)) == end;
}

// Each search runs from the end of the last replacement to the end of the note, so the text put in is never
// searched again and the whole pass reads the note once.
std::size_t replaceEveryMatch(NoteEditor &editor, const SearchQuery &query, const QByteArray &replacement)
{
    // Scintilla leaves a read-only note as it is and the target where it was: the loop would never end.
    if (query.text.isEmpty() || editor.isReadOnly())
        return 0;
    std::size_t count = 0;
    std::size_t position = 0;
    editor.beginUndoAction();
    while (searchTarget(editor, query, position, editor.textLength()) >= 0) {
        editor.SendScintilla(Sci::SCI_REPLACETARGET, static_cast<unsigned long>(replacement.size()),
                             replacement.constData());
        position = std::size_t(editor.SendScintilla(Sci::SCI_GETTARGETEND));
        ++count;
    }
    editor.endUndoAction();
    return count;
}

} // namespace ui
