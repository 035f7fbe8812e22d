#include "ui/editor/CacheableRuns.h"

#include <algorithm>
#include <bit>
#include <cstdint>

namespace ui::cacheable {

namespace {

// Pieces are at least this long unless the run ends sooner: shorter ones would cost more lookups than they save.
constexpr std::size_t ShortestPiece = 12;
// The bytes before a place that decide whether a piece ends there.
constexpr std::size_t HashedBytes = 4;
// One place in eight that may end a piece does, so pieces average about ShortestPiece + 8 bytes.
constexpr unsigned CutBits = 3;

constexpr std::size_t NoPlace = static_cast<std::size_t>(-1);

// A cut may fall before an ASCII byte or before a character of U+4000 .. U+9FFF (lead bytes E4 .. E9, the
// bulk of Chinese ideographs): neither continues or joins the character before it, so each side is measured
// as it is drawn together.
bool mayCutBefore(unsigned char byte)
{
    return byte < 0x80 || (byte >= 0xE4 && byte <= 0xE9);
}

std::uint32_t hashBefore(const char *text, std::size_t from, std::size_t place)
{
    std::uint32_t word = 0;
    for (std::size_t i = place - std::min(place - from, HashedBytes); i < place; ++i)
        word = (word << 8) | static_cast<unsigned char>(text[i]);
    return word * 0x9E3779B1U;
}

bool hashEndsPiece(std::uint32_t hash)
{
    return (hash >> (32 - CutBits)) == 0;
}

// Gives the piece [from, to) the variant its last bytes pick, or the third one when its left neighbour has
// that variant already.
class PieceStyler {
public:
    PieceStyler(const char *text, char *styles, std::size_t runStart, TwinStyles twins, int styleBefore)
        : m_text(text)
        , m_styles(styles)
        , m_runStart(runStart)
        , m_twins(twins)
        , m_base(static_cast<unsigned char>(styles[runStart]))
    {
        if (twins.baseOf(styleBefore) == m_base)
            m_previousVariant = twins.variantOf(styleBefore);
    }

    void style(std::size_t from, std::size_t to)
    {
        int variant = static_cast<int>((hashBefore(m_text, m_runStart, to) >> (31 - CutBits)) & 1U);
        if (variant == m_previousVariant)
            variant = VariantsPerStyle - 1;
        m_previousVariant = variant;
        std::fill(m_styles + from, m_styles + to, static_cast<char>(m_twins.twin(m_base, variant)));
    }

private:
    const char *m_text;
    char *m_styles;
    std::size_t m_runStart;
    TwinStyles m_twins;
    int m_base;
    int m_previousVariant = -1;
};

void cutRun(const char *text, char *styles, std::size_t from, std::size_t to, TwinStyles twins, int styleBefore)
{
    PieceStyler styler(text, styles, from, twins, styleBefore);
    std::size_t pieceStart = from;
    std::size_t lastPlace = NoPlace; // the last place a piece could have ended at since pieceStart
    for (std::size_t place = from + 1; place < to; ++place) {
        if (!mayCutBefore(static_cast<unsigned char>(text[place])))
            continue;
        if (place - pieceStart > LongestKeptPiece && lastPlace != NoPlace) {
            styler.style(pieceStart, lastPlace);
            pieceStart = lastPlace;
        }
        if (place - pieceStart >= ShortestPiece && hashEndsPiece(hashBefore(text, from, place))) {
            styler.style(pieceStart, place);
            pieceStart = place;
            lastPlace = NoPlace;
            continue;
        }
        lastPlace = place;
    }
    if (to - pieceStart > LongestKeptPiece && lastPlace != NoPlace) {
        styler.style(pieceStart, lastPlace);
        pieceStart = lastPlace;
    }
    styler.style(pieceStart, to);
}

} // namespace

void cutLongRuns(const char *text, char *styles, std::size_t size, TwinStyles twins, int styleBefore)
{
    std::size_t runStart = 0;
    while (runStart < size) {
        std::size_t runEnd = runStart + 1;
        while (runEnd < size && styles[runEnd] == styles[runStart])
            ++runEnd;
        // A short run stays as it is, but must not take the style of the piece before it.
        if (runEnd - runStart > LongestKeptPiece || static_cast<unsigned char>(styles[runStart]) == styleBefore)
            cutRun(text, styles, runStart, runEnd, twins, styleBefore);
        styleBefore = static_cast<unsigned char>(styles[runEnd - 1]);
        runStart = runEnd;
    }
}

unsigned long placesToKeep(std::size_t lineLength)
{
    constexpr std::size_t Fewest = 1024;
    constexpr std::size_t Most = std::size_t(1) << 20;
    return static_cast<unsigned long>(std::bit_ceil(std::clamp(lineLength, Fewest, Most)));
}

} // namespace ui::cacheable
