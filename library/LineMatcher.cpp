#include "library/LineMatcher.h"

#include <QStringDecoder>

#include <algorithm>
#include <cstring>

namespace library {

namespace {

char foldLatin(char c)
{
    return static_cast<unsigned char>(c - 'A') < 26 ? static_cast<char>(c + ('a' - 'A')) : c;
}

void appendFolded(std::string &out, const char *data, std::size_t size)
{
    const std::size_t old = out.size();
    out.resize(old + size);
    std::transform(data, data + size, out.data() + old, foldLatin);
}

bool isContinuationByte(char c)
{
    return (static_cast<unsigned char>(c) & 0xC0) == 0x80;
}

constexpr QStringView Cut = u"…";

} // namespace

LiteralQuery::LiteralQuery(QStringView text)
{
    const QByteArray bytes = text.toUtf8();
    m_folded.assign(bytes.constData(), static_cast<std::size_t>(bytes.size()));
    for (char &c : m_folded) {
        const char folded = foldLatin(c);
        m_foldsCase = m_foldsCase || folded != c || (c >= 'a' && c <= 'z');
        c = folded;
    }
}

LineMatcher::LineMatcher(const LiteralQuery &query)
    : m_query(query)
{}

void LineMatcher::startNote(std::int64_t keepLimit)
{
    m_text.clear();
    m_folded.clear();
    m_base = 0;
    m_line = 1;
    m_lineStart = 0;
    m_countedTo = 0;
    m_searchFrom = 0;
    m_skipLine = false;
    m_pending = {};
    m_keepLimit = keepLimit;
    m_matchingLines = 0;
    m_matches.clear();
}

void LineMatcher::append(const char *data, std::size_t size)
{
    compact();
    m_text.append(data, size);
    if (m_query.foldsCase())
        appendFolded(m_folded, data, size);
    search(false);
}

void LineMatcher::finish()
{
    search(true);
}

void LineMatcher::search(bool atEnd)
{
    const std::string &query = m_query.folded();
    const auto querySize = static_cast<std::int64_t>(query.size());
    if (query.empty())
        return;
    for (;;) {
        if (m_pending.active && !completePending(atEnd))
            return;
        if (m_skipLine) {
            const char *from = at(m_searchFrom);
            const void *lineFeed = std::memchr(from, '\n', static_cast<std::size_t>(end() - m_searchFrom));
            if (!lineFeed) {
                m_searchFrom = end();
                return;
            }
            m_searchFrom += static_cast<const char *>(lineFeed) - from + 1;
            m_skipLine = false;
        }
        const char *from = haystack() + (m_searchFrom - m_base);
        const void *hit = ::memmem(from, static_cast<std::size_t>(end() - m_searchFrom), query.data(), query.size());
        if (!hit) {
            // A match may still begin in the last bytes, completed by the next piece.
            m_searchFrom = std::max(m_searchFrom, end() - querySize + 1);
            return;
        }
        const std::int64_t matchAt = m_searchFrom + (static_cast<const char *>(hit) - from);
        ++m_matchingLines;
        m_skipLine = true;
        m_searchFrom = matchAt + querySize;
        if (static_cast<std::int64_t>(m_matches.size()) < m_keepLimit) {
            countLinesUpTo(matchAt);
            m_pending = {true, m_line, m_lineStart, matchAt};
        }
    }
}

// Turns the pending match into a row once the text reaches its line's end or the excerpt's end.
bool LineMatcher::completePending(bool atEnd)
{
    const auto querySize = static_cast<std::int64_t>(m_query.folded().size());
    const std::int64_t matchEnd = m_pending.matchAt + querySize;
    const std::int64_t limit = matchEnd + static_cast<std::int64_t>(ContextAfter);
    const std::int64_t scanEnd = std::min(end(), limit);
    const void *lineFeed = std::memchr(at(matchEnd), '\n', static_cast<std::size_t>(scanEnd - matchEnd));
    std::int64_t excerptEnd = scanEnd;
    if (lineFeed)
        excerptEnd = matchEnd + (static_cast<const char *>(lineFeed) - at(matchEnd));
    else if (end() <= limit && !atEnd) // the byte after the excerpt tells whether the line goes on
        return false;
    const bool cutAfter = !lineFeed && excerptEnd < end() && *at(excerptEnd) != '\n';
    while (cutAfter && excerptEnd > matchEnd && isContinuationByte(*at(excerptEnd)))
        --excerptEnd;

    std::int64_t excerptBegin =
        std::max(m_pending.lineStart, m_pending.matchAt - static_cast<std::int64_t>(ContextBefore));
    const bool cutBefore = excerptBegin > m_pending.lineStart;
    while (excerptBegin < m_pending.matchAt && isContinuationByte(*at(excerptBegin)))
        ++excerptBegin;

    const auto text = [this](std::int64_t from, std::int64_t to) {
        // QString::fromUtf8 would drop a U+FEFF at the start of a piece: the note's own mark is gone already,
        // any other is text.
        QStringDecoder decode(QStringDecoder::Utf8, QStringConverter::Flag::ConvertInitialBom);
        return QString(decode(QByteArrayView(at(from), static_cast<qsizetype>(to - from))));
    };
    const QString before = text(excerptBegin, m_pending.matchAt);
    const QString match = text(m_pending.matchAt, matchEnd);
    LineMatch row;
    row.line = m_pending.line;
    row.column = m_pending.matchAt - m_pending.lineStart;
    row.length = static_cast<int>(querySize);
    row.excerpt = (cutBefore ? Cut.toString() : QString()) + before + match + text(matchEnd, excerptEnd)
                  + (cutAfter ? Cut.toString() : QString());
    row.excerptMatch = (cutBefore ? Cut.size() : 0) + before.size();
    row.excerptMatchLength = match.size();
    m_matches.push_back(std::move(row));
    m_pending.active = false;
    return true;
}

void LineMatcher::countLinesUpTo(std::int64_t offset)
{
    // A match that began in the last piece may start before the text already counted; it holds no break, so
    // it lies on the line counted last.
    if (offset <= m_countedTo)
        return;
    const char *from = at(m_countedTo);
    const auto size = static_cast<std::size_t>(offset - m_countedTo);
    if (const auto lineFeeds = std::count(from, from + size, '\n')) {
        m_line += lineFeeds;
        m_lineStart = offset - (from + size - static_cast<const char *>(::memrchr(from, '\n', size))) + 1;
    }
    m_countedTo = offset;
}

// Drops the text that neither a later match nor its excerpt can need.
void LineMatcher::compact()
{
    if (m_text.empty())
        return;
    countLinesUpTo(end());
    std::int64_t keepFrom = std::max(m_lineStart, m_searchFrom - static_cast<std::int64_t>(ContextBefore));
    if (m_pending.active)
        keepFrom = std::min(
            keepFrom, std::max(m_pending.lineStart, m_pending.matchAt - static_cast<std::int64_t>(ContextBefore)));
    // The search goes on from m_searchFrom, which may lie before the start of the last line when the last
    // piece ended inside a possible match: keep that too.
    keepFrom = std::min({keepFrom, m_searchFrom, end()});
    const auto dropped = static_cast<std::size_t>(keepFrom - m_base);
    m_text.erase(0, dropped);
    if (m_query.foldsCase())
        m_folded.erase(0, dropped);
    m_base = keepFrom;
}

} // namespace library
