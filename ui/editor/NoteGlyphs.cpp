#include "ui/editor/NoteGlyphs.h"

#include "ui/editor/GlyphWarm.h"
#include "ui/editor/NoteEditor.h"

#include <utility>

namespace ui {

namespace {

// One idle slice reads this much of the note: well under a millisecond, so a key waits for no more.
constexpr std::size_t SliceBytes = std::size_t(512) * 1024;
constexpr int CodePoints = 0x10000;

bool isIdeograph(unsigned code)
{
    return (code >= 0x3400 && code <= 0x9FFF) || (code >= 0xF900 && code <= 0xFAFF);
}

} // namespace

std::size_t collectUnwarmedIdeographs(std::string_view text, std::vector<bool> &known, QString &found)
{
    std::size_t pos = 0;
    while (pos < text.size()) {
        const auto lead = static_cast<unsigned char>(text[pos]);
        // Every ideograph looked for is three bytes long, led by 0xE3-0xE9 or 0xEF.
        if (lead < 0xE3 || lead > 0xEF) {
            ++pos;
            continue;
        }
        if (pos + 3 > text.size())
            return pos;
        const auto second = static_cast<unsigned char>(text[pos + 1]);
        const auto third = static_cast<unsigned char>(text[pos + 2]);
        if ((second & 0xC0) != 0x80 || (third & 0xC0) != 0x80) {
            ++pos;
            continue;
        }
        const unsigned code = ((lead & 0x0Fu) << 12) | ((second & 0x3Fu) << 6) | (third & 0x3Fu);
        if (isIdeograph(code) && !known[code]) {
            known[code] = true;
            found += QChar(static_cast<char16_t>(code));
        }
        pos += 3;
    }
    return pos;
}

NoteGlyphScan::NoteGlyphScan(NoteEditor &editor, const QString &warmed)
    : QObject(&editor)
    , m_editor(editor)
    , m_known(CodePoints, false)
{
    for (const QChar c : warmed)
        m_known[c.unicode()] = true;
    m_slices.setInterval(0);
    connect(&m_slices, &QTimer::timeout, this, &NoteGlyphScan::scanSlice);
    connect(&editor, &NoteEditor::documentAdopted, this, &NoteGlyphScan::noteOpened);
}

void NoteGlyphScan::noteOpened()
{
    m_next = 0;
    m_slices.start();
}

// The run ends at the editor's gap, which reading it as one piece would move.
void NoteGlyphScan::scanSlice()
{
    const std::string_view run = m_editor.textRunAt(m_next, SliceBytes);
    const std::size_t used = collectUnwarmedIdeographs(run, m_known, m_found);
    m_next += used > 0 ? used : run.size();
    if (!run.empty() && m_next < m_editor.textLength())
        return;
    m_slices.stop();
    if (m_found.isEmpty())
        return;
    m_handed += m_found.size();
    warmChineseGlyphs(m_editor, std::exchange(m_found, QString()));
}

} // namespace ui
