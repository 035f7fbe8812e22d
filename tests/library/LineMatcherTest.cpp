#include "library/LineMatcher.h"

#include "support/LibraryFixture.h"

#include <gtest/gtest.h>

#include <string>

using namespace library;

namespace {

QString describe(const LineMatch &line)
{
    QString excerpt = line.excerpt;
    excerpt.insert(line.excerptMatch + line.excerptMatchLength, u']');
    excerpt.insert(line.excerptMatch, u'[');
    return QStringLiteral("%1:%2+%3: %4").arg(line.line).arg(line.column).arg(line.length).arg(excerpt);
}

// Feeds text to a matcher in pieces cut at the given offsets and describes the rows it keeps.
QStringList matchInPieces(const QString &query, const std::string &text, const std::vector<std::size_t> &cuts,
                          std::int64_t keepLimit = 1000, std::int64_t *matchingLines = nullptr)
{
    const LiteralQuery literal(query);
    LineMatcher matcher(literal);
    matcher.startNote(keepLimit);
    std::size_t from = 0;
    for (const std::size_t cut : cuts) {
        matcher.append(text.data() + from, cut - from);
        from = cut;
    }
    matcher.append(text.data() + from, text.size() - from);
    matcher.finish();
    if (matchingLines)
        *matchingLines = matcher.matchingLines();
    QStringList rows;
    for (const LineMatch &line : matcher.takeMatches())
        rows << describe(line);
    return rows;
}

std::string repeat(const std::string &piece, int times)
{
    std::string out;
    for (int i = 0; i < times; ++i)
        out += piece;
    return out;
}

// Long lines on both sides of the match, CJK around it, several matches on one line, a match at the very end.
const std::string Text = "first line\n" + repeat("长", 40) + "Target" + repeat("文", 80) + "\n" + "\n"
                         + "target and TARGET on one line\n" + repeat("x", 100) + "tarGET" + "\nno match tar\nget\n"
                         + "end target";

const QStringList Expected = {
    "2:120+6: …" + QString(20, QChar(u'长')) + "[Target]" + QString(53, QChar(u'文')) + "…",
    "4:0+6: [target] and TARGET on one line",
    "5:100+6: …" + QString(60, u'x') + "[tarGET]",
    "8:4+6: end [target]",
};

TEST(LineMatcher, FindsEachMatchingLineOnceWithItsExcerpt)
{
    EXPECT_EQ(matchInPieces("target", Text, {}), Expected);
}

TEST(LineMatcher, AnyCutBetweenTwoPiecesGivesTheSameRows)
{
    for (std::size_t cut = 0; cut <= Text.size(); ++cut)
        ASSERT_EQ(matchInPieces("target", Text, {cut}), Expected) << "cut at " << cut;
}

TEST(LineMatcher, ByteByBytePiecesGiveTheSameRows)
{
    std::vector<std::size_t> cuts;
    for (std::size_t cut = 1; cut < Text.size(); ++cut)
        cuts.push_back(cut);
    EXPECT_EQ(matchInPieces("target", Text, cuts), Expected);
}

TEST(LineMatcher, LineNumbersSurviveManyPieces)
{
    std::string text = repeat("line\n", 100000) + "the target\n";
    std::vector<std::size_t> cuts;
    for (std::size_t cut = 4096; cut < text.size(); cut += 4096)
        cuts.push_back(cut);
    EXPECT_EQ(matchInPieces("target", text, cuts), QStringList({"100001:4+6: the [target]"}));
}

TEST(LineMatcher, CountsEveryMatchingLineButKeepsOnlyTheLimit)
{
    std::int64_t matching = 0;
    EXPECT_EQ(matchInPieces("target", Text, {50}, 2, &matching), Expected.mid(0, 2));
    EXPECT_EQ(matching, 4);
}

TEST(LineMatcher, AQueryOfOneCjkCharacterMatchesOnlyWholeCharacters)
{
    // 你 is E4 BD A0 and 堠 is E5 A0 BD: their bytes overlap, their characters do not.
    EXPECT_EQ(matchInPieces("你", "堠堠\n你", {}), QStringList({"2:0+3: [你]"}));
}

} // namespace
