#pragma once

#include "notes/NoteFile.h"

#include <QByteArray>
#include <QString>
#include <QStringView>

#include <cstdint>
#include <string>
#include <vector>

namespace library {

// What the full-text search looks for: a literal text in which the Latin letters A-Z match either case and
// every other character only itself. Folding only ASCII letters keeps every byte offset of a match valid
// in the original text.
class LiteralQuery {
public:
    explicit LiteralQuery(QStringView text);

    bool isEmpty() const { return m_folded.empty(); }
    // The query in UTF-8 with A-Z lowered.
    const std::string &folded() const { return m_folded; }
    // Whether the query holds a Latin letter, so the text has to be folded before it is compared.
    bool foldsCase() const { return m_foldsCase; }

private:
    std::string m_folded;
    bool m_foldsCase = false;
};

// One line of a note that holds the query: the first match on the line.
struct LineMatch {
    std::int64_t line = 0;      // from 1
    std::int64_t column = 0;    // bytes from the start of the line to the match, in the editor's UTF-8 text
    int length = 0;             // the match's bytes
    QString excerpt;            // the line, cut around the match when long ("…" where cut)
    qsizetype excerptMatch = 0; // the match within excerpt, in UTF-16 units
    qsizetype excerptMatchLength = 0;
};

// Finds the lines of one note that hold the query while the note's text streams in, as the editor holds it
// (UTF-8, LF breaks). Keeps only a window of the text: a match split between two pieces is found, and the
// memory held does not grow with the note or its lines.
class LineMatcher final : public notes::TextSink {
public:
    // Bytes of a long line kept before and after a match in its excerpt.
    static constexpr std::size_t ContextBefore = 60;
    static constexpr std::size_t ContextAfter = 160;

    explicit LineMatcher(const LiteralQuery &query);

    // Starts a new note; at most keepLimit matching lines are kept, all are counted.
    void startNote(std::int64_t keepLimit);
    void append(const char *data, std::size_t size) override;
    // The end of the note's text.
    void finish();

    std::int64_t matchingLines() const { return m_matchingLines; }
    std::vector<LineMatch> takeMatches() { return std::move(m_matches); }

private:
    struct Pending {
        bool active = false;
        std::int64_t line = 0;
        std::int64_t lineStart = 0; // absolute offsets into the note's text
        std::int64_t matchAt = 0;
    };

    void search(bool atEnd);
    bool completePending(bool atEnd);
    void countLinesUpTo(std::int64_t offset);
    void compact();
    const char *haystack() const { return m_query.foldsCase() ? m_folded.data() : m_text.data(); }
    std::int64_t end() const { return m_base + static_cast<std::int64_t>(m_text.size()); }
    const char *at(std::int64_t offset) const { return m_text.data() + (offset - m_base); }

    const LiteralQuery &m_query;
    std::string m_text;   // the note's text from m_base on
    std::string m_folded; // the same with A-Z lowered, when the query needs it
    std::int64_t m_base = 0;
    std::int64_t m_line = 1;      // the line number at m_countedTo
    std::int64_t m_lineStart = 0; // where that line starts
    std::int64_t m_countedTo = 0;
    std::int64_t m_searchFrom = 0;
    bool m_skipLine = false; // the current line has its match: go on after its end
    Pending m_pending;
    std::int64_t m_keepLimit = 0;
    std::int64_t m_matchingLines = 0;
    std::vector<LineMatch> m_matches;
};

} // namespace library
