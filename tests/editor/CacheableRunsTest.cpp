#include "ui/editor/CacheableRuns.h"

#include "support/Printers.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

namespace {

namespace cacheable = ui::cacheable;
using testsupport::PrintTo;

constexpr cacheable::TwinStyles Twins{6};

// Deterministic filler text: words of 1-9 units drawn from alphabet, separated by separator (may be empty).
std::string words(std::size_t size, const std::vector<std::string> &alphabet, const std::string &separator)
{
    std::uint32_t seed = 12345;
    const auto next = [&seed] { return seed = seed * 1103515245U + 12345U, (seed >> 16) & 0x7FFF; };
    std::string text;
    while (text.size() < size) {
        for (std::uint32_t unit = 0, length = 1 + next() % 9; unit < length; ++unit)
            text += alphabet[next() % alphabet.size()];
        text += separator;
    }
    return text;
}

const std::vector<std::string> Latin{"a", "b", "c", "k", "q", "x", "z", "0", "7"};
const std::vector<std::string> Base64{"A", "Z", "a", "z", "0", "9", "+", "/"};
const std::vector<std::string> Chinese{"中", "文", "笔", "记", "库", "树", "，"};
// e + combining acute, a family emoji joined by ZWJ, an Arabic letter: none may be split from its neighbours.
const std::vector<std::string> Joined{"e\xCC\x81", "\xF0\x9F\x91\xA8\xE2\x80\x8D\xF0\x9F\x91\xA9", "\xD8\xA8"};

// The scanner's styles for a text: one style, or blocks of two styles alternating every block bytes.
std::vector<char> baseStyles(std::size_t size, std::size_t block)
{
    std::vector<char> styles(size, 0);
    if (block > 0)
        for (std::size_t i = 0; i < size; ++i)
            styles[i] = static_cast<char>((i / block) % 2 == 0 ? 0 : 4);
    return styles;
}

std::vector<char> cut(const std::string &text, std::vector<char> styles)
{
    cacheable::cutLongRuns(text.data(), styles.data(), text.size(), Twins, cacheable::NoStyle);
    return styles;
}

struct Piece {
    std::size_t start;
    std::size_t length;
};

// The runs of one style number, as the editor's layout cuts a line into pieces.
std::vector<Piece> pieces(const std::vector<char> &styles)
{
    std::vector<Piece> found;
    for (std::size_t start = 0; start < styles.size();) {
        std::size_t end = start + 1;
        while (end < styles.size() && styles[end] == styles[start])
            ++end;
        found.push_back({start, end - start});
        start = end;
    }
    return found;
}

bool startsCharacterAlone(unsigned char byte)
{
    return byte < 0x80 || (byte >= 0xE4 && byte <= 0xE9);
}

struct CutCase {
    std::string name;
    std::string text;
    std::size_t styleBlock; // 0: the whole line in one style
};

// Texts that offer a cut at least every LongestKeptPiece bytes.
std::vector<CutCase> cuttableLines()
{
    return {CutCase{"latin words", words(20000, Latin, " "), 0},
            CutCase{"base64 without spaces", words(20000, Base64, ""), 0},
            CutCase{"chinese", words(20000, Chinese, " "), 0},
            CutCase{"two styles in blocks of 100", words(20000, Latin, " "), 100},
            CutCase{"two styles in blocks of 29", words(20000, Latin, " "), 29}};
}

std::vector<CutCase> allLongLines()
{
    std::vector<CutCase> lines = cuttableLines();
    lines.push_back(CutCase{"combining and joined characters", words(20000, Joined, ""), 0});
    lines.push_back(CutCase{"joined characters between words", words(20000, Joined, " "), 0});
    return lines;
}

class CutLongRunsTest : public ::testing::TestWithParam<CutCase> {};
using CuttableLongRunsTest = CutLongRunsTest;

TEST_P(CutLongRunsTest, EveryByteKeepsItsStyleDrawnAlike)
{
    const CutCase &row = GetParam();
    const std::vector<char> before = baseStyles(row.text.size(), row.styleBlock);
    const std::vector<char> after = cut(row.text, before);
    for (std::size_t i = 0; i < after.size(); ++i)
        ASSERT_EQ(Twins.baseOf(after[i]), before[i]) << "byte " << i;
    for (char style : after)
        ASSERT_LT(style, Twins.styleCount());
}

TEST_P(CuttableLongRunsTest, PiecesAreShortEnoughForTheEditorToKeep)
{
    const CutCase &row = GetParam();
    const std::vector<char> styles = cut(row.text, baseStyles(row.text.size(), row.styleBlock));
    for (const Piece &piece : pieces(styles))
        ASSERT_LE(piece.length, cacheable::LongestKeptPiece) << "piece at " << piece.start;
}

// A cut inside a character, or before a mark that combines with or joins the character before it, would have
// the editor measure and draw the two halves apart.
TEST_P(CutLongRunsTest, CutsFallOnlyWhereCharactersStandAlone)
{
    const CutCase &row = GetParam();
    const std::vector<char> before = baseStyles(row.text.size(), row.styleBlock);
    const std::vector<char> after = cut(row.text, before);
    for (const Piece &piece : pieces(after)) {
        const bool scannersOwnCut = piece.start == 0 || before[piece.start] != before[piece.start - 1];
        if (scannersOwnCut)
            continue;
        ASSERT_TRUE(startsCharacterAlone(static_cast<unsigned char>(row.text[piece.start])))
            << "cut before byte " << piece.start << " of "
            << row.text.substr(piece.start - std::min<std::size_t>(piece.start, 8), 16);
    }
}

INSTANTIATE_TEST_SUITE_P(LongLines, CutLongRunsTest, ::testing::ValuesIn(allLongLines()), testsupport::RowName());
INSTANTIATE_TEST_SUITE_P(LongLines, CuttableLongRunsTest, ::testing::ValuesIn(cuttableLines()), testsupport::RowName());

struct EditCase {
    std::string name;
    double where; // share of the line before the insertion
    std::string inserted;
};

class CutsAfterAnEditTest : public ::testing::TestWithParam<EditCase> {};

// The editor finds a piece again only with the same bytes and the same style number: past the few pieces
// around an insertion, the line must be cut and styled as before it, shifted by the insertion.
TEST_P(CutsAfterAnEditTest, OnlyPiecesNearTheEditChange)
{
    constexpr std::size_t Near = 512;
    const EditCase &row = GetParam();
    const std::string text = words(65536, Latin, " ");
    const auto at = static_cast<std::size_t>(static_cast<double>(text.size()) * row.where);
    const std::string edited = text.substr(0, at) + row.inserted + text.substr(at);
    const std::vector<char> before = cut(text, baseStyles(text.size(), 0));
    const std::vector<char> after = cut(edited, baseStyles(edited.size(), 0));
    for (std::size_t i = 0; i + Near < at; ++i)
        ASSERT_EQ(after[i], before[i]) << "byte " << i << " before the edit";
    for (std::size_t i = at + Near; i < text.size(); ++i)
        ASSERT_EQ(after[i + row.inserted.size()], before[i]) << "byte " << i << " after the edit";
}

INSTANTIATE_TEST_SUITE_P(LongLines, CutsAfterAnEditTest,
                         ::testing::Values(EditCase{"one letter in the middle", 0.5, "q"},
                                           EditCase{"a word near the start", 0.1, "abc "},
                                           EditCase{"chinese near the end", 0.9, "中文"},
                                           EditCase{"a long paste", 0.3, words(3000, Latin, " ")}),
                         testsupport::RowName());

} // namespace
