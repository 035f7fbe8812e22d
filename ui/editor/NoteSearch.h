#pragma once

#include <QByteArray>
#include <QElapsedTimer>
#include <QObject>
#include <QTimer>

#include <cstddef>

namespace ui {

class NoteEditor;

enum class SearchDirection { Forward, Backward };

// What to look for: UTF-8 text and Scintilla's search flags (SCFIND_MATCHCASE, SCFIND_WHOLEWORD).
struct SearchQuery {
    QByteArray text;
    int flags = 0;
};

// Finds the next or previous occurrence of a text in the editor with Scintilla's own search, going round the
// note once. A large note is searched a slice at a time, one slice per turn of the event loop, so the window
// stays live and the user can stop a long search; a note smaller than one slice is searched at once, before
// start() returns.
class NoteSearch : public QObject {
    Q_OBJECT

public:
    explicit NoteSearch(NoteEditor &editor, QObject *parent = nullptr);

    // Starts looking from the byte position `from`: forward, a match starting there or later, then from the
    // top; backward, a match ending there or earlier, then from the bottom. A running search is dropped.
    void start(const SearchQuery &query, SearchDirection direction, std::size_t from);
    // Ends a running search; stopped() tells it.
    void stop();
    bool isRunning() const { return m_running; }

    // Bytes searched per turn of the event loop.
    static constexpr std::size_t SliceBytes = std::size_t(4) << 20;
    // A search still running after this long reports its progress.
    static constexpr qint64 ProgressAfterMs = 100;

signals:
    // The match [start, end); wrapped when it was found after going round the end (or the top) of the note.
    void found(std::size_t start, std::size_t end, bool wrapped);
    void notFound();
    void progress(int percent);
    void stopped();

private:
    struct Leg {
        std::size_t from;  // where this pass starts
        std::size_t limit; // where it ends: above `from` going forward, below it going backward
    };

    void searchSlice();
    std::size_t searchPiece(std::size_t most);
    bool searchRange(std::size_t from, std::size_t to);
    void finishLeg();
    std::size_t characterStart(std::size_t position) const;
    void reportProgress();
    void abandon();

    NoteEditor &m_editor;
    QTimer m_slices;
    QElapsedTimer m_clock;
    SearchQuery m_query;
    SearchDirection m_direction = SearchDirection::Forward;
    std::size_t m_origin = 0;
    std::size_t m_position = 0; // the next slice begins here
    Leg m_leg{0, 0};            // the pass under way
    Leg m_secondLeg{0, 0};      // the pass round the end of the note
    bool m_running = false;
    bool m_wrapped = false;
    std::size_t m_searched = 0;
    std::size_t m_total = 0;
    int m_lastPercent = -1;
    long m_document = 0; // the Scintilla document being searched: a note loaded meanwhile ends the search
};

// Whether [start, end) is exactly one match of query.
bool isMatchAt(NoteEditor &editor, const SearchQuery &query, std::size_t start, std::size_t end);

// Replaces every match of query in the note with replacement, front to back, as one step of the undo
// history; gives the number replaced. The caller checks that the editor is writable.
std::size_t replaceEveryMatch(NoteEditor &editor, const SearchQuery &query, const QByteArray &replacement);

} // namespace ui
