#pragma once

#include <QElapsedTimer>
#include <QFont>
#include <QImage>
#include <QObject>
#include <QString>

class QsciScintillaBase;

namespace ui {

class NoteEditor;

// The characters of Chinese notes, most common first, each once: the GB2312 symbols and punctuation, its
// 3,755 level-1 hanzi and its 3,008 level-2 hanzi, which together cover nearly all of today's Chinese text.
QString gb2312ChineseCharacters();
// The same, followed by every other ideograph of U+4E00-U+9FFF.
QString commonChineseCharacters();

// The font the editor draws plain text with, built as QScintilla builds it from the style's settings (zoom
// included), so that it resolves to the same font engines and glyph caches as the editor's own painting.
QFont plainTextFont(const QsciScintillaBase &editor);

// The first paint of a screenful of Chinese text costs FreeType loading, hinting and rendering about a
// thousand glyphs, each at every quarter-pixel offset the text lands on (Qt keeps one picture per offset
// when hinting is slight). GlyphWarm draws characters ahead, in the editor's plain-text font, into an
// off-screen picture through a widget's paint (so Qt picks the same glyph format as for the editor), in slices
// of a few milliseconds from the event loop, so that a key or click waits at most one slice, and it holds
// back while the user types or clicks, so that a burst of keys waits for none. It draws each character once
// and then stops for good.
class GlyphWarm : public QObject {
    Q_OBJECT

public:
    GlyphWarm(NoteEditor &editor, QString characters);
    ~GlyphWarm() override;

    void start();
    bool isDone() const { return m_next >= m_characters.size(); }
    qsizetype drawnCount() const { return m_next; }

signals:
    void done();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void drawSlice();
    void scheduleSlice();

    NoteEditor &m_editor;
    QString m_characters;
    qsizetype m_next = 0;
    class Canvas;
    Canvas *m_canvas = nullptr;
    QImage m_picture;
    QElapsedTimer m_sinceInput; // invalid until the user's first key or click after start()
};

// Starts drawing characters for editor; the warm-up goes with the editor, or by itself once done. By default
// GB2312's characters only: the whole block would make a first open of a note of rare characters as cheap,
// but costs three times the processor time (about 1.6 s instead of 0.5 s) and more than twice the memory of
// the glyph cache (about 33 MB instead of 14 MB) for the whole run, for characters few notes hold.
void warmChineseGlyphs(NoteEditor &editor, QString characters = gb2312ChineseCharacters());

} // namespace ui
