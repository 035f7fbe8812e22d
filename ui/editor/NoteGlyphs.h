#pragma once

#include <QObject>
#include <QString>
#include <QTimer>

#include <cstddef>
#include <string_view>
#include <vector>

namespace ui {

class NoteEditor;

// The ideographs the editor's glyph warm-up has not drawn yet, found in a run of the editor's UTF-8 text:
// each code point of U+3400-U+9FFF (CJK extension A and the unified block) and U+F900-U+FAFF (compatibility
// ideographs) that known does not hold yet is marked there and appended to found. A character cut by the run's
// end is left for the next run: the return value is how many bytes were used.
std::size_t collectUnwarmedIdeographs(std::string_view text, std::vector<bool> &known, QString &found);

// The warm-up after start-up draws GB2312's characters, which cover nearly all of today's Chinese text, but a
// note of names, classical text or rare characters still made its first paint at a new place (Ctrl+End, a
// search result) wait for FreeType to load each unseen glyph: three quarters of that paint's time. So once a
// note is open, its text is read in idle slices for ideographs not drawn yet, and those are drawn ahead too.
// Each character is drawn once per run of the program.
class NoteGlyphScan : public QObject {
    Q_OBJECT

public:
    // warmed: the characters the warm-up after start-up draws (gb2312ChineseCharacters()).
    NoteGlyphScan(NoteEditor &editor, const QString &warmed);

    // Reads the editor's text afresh from its start: another document is shown (connected to documentAdopted).
    void noteOpened();
    bool isScanning() const { return m_slices.isActive(); }
    // Characters handed to the warm-up so far, over every note scanned.
    qsizetype handedCount() const { return m_handed; }

private:
    void scanSlice();

    NoteEditor &m_editor;
    QTimer m_slices;
    std::size_t m_next = 0;
    std::vector<bool> m_known; // by code point below U+10000: drawn already, or handed to the warm-up
    QString m_found;
    qsizetype m_handed = 0;
};

} // namespace ui
