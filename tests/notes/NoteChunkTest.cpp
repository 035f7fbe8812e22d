#include "NoteFixture.h"

#include "notes/NoteReader.h"
#include "notes/Utf8.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

namespace notes::test {
namespace {

using testsupport::PrintTo;

struct Decoded {
    bool ok = false;
    QByteArray text;
    LineBreak form = LineBreak::Dos;
};

// Feeds bytes to one decoder in pieces ending at cuts, handing left-over bytes back in as the reader does.
Decoded decodeInPieces(NoteDecoder::Engine engine, const QByteArray &bytes, const std::vector<qsizetype> &cuts)
{
    NoteDecoder decoder(engine);
    Decoded result;
    QByteArray pending;
    qsizetype from = 0;
    std::vector<qsizetype> ends = cuts;
    ends.push_back(bytes.size());
    for (const qsizetype end : ends) {
        pending += bytes.mid(from, end - from);
        from = end;
        std::vector<char> out(std::size_t(pending.size()) + 1);
        const DecodeStep step = decoder.decode(pending.constData(), std::size_t(pending.size()), out.data());
        if (!step.ok)
            return {};
        result.text.append(out.data(), qsizetype(step.produced));
        pending.remove(0, qsizetype(step.consumed));
    }
    result.ok = pending.isEmpty();
    result.form = decoder.form();
    return result;
}

void expectSameDecoding(const Decoded &whole, const Decoded &pieces)
{
    EXPECT_EQ(pieces.ok, whole.ok);
    EXPECT_EQ(pieces.text, whole.text);
    EXPECT_EQ(pieces.form, whole.form);
}

// Both ways of decoding must agree with the rules; the fast one is what reads use on this machine.
class NoteDecoding : public ::testing::TestWithParam<NoteDecoder::Engine> {};

TEST_P(NoteDecoding, AnySplitGivesTheSameText)
{
    const QByteArray inputs[] = {
        "0123456789abcdef\r\n0123\r\r\n\n\r", hex("61 E2 80 A8 0D 0A 62 E2 80 A8 0A E2 80 A8 0D 63"),
        hex("E4 B8 AD F0 9F 98 80 C3 A9 0D 0A 00 EF BB BF"),
        // ill-formed: the verdict must not depend on where the text was cut
        hex("61 62 63 64 E0 80 AF"), hex("F4 90 80 80"), hex("E4 B8 0A"), hex("61 62 63 64 65 66 67 E4 B8")};
    for (const QByteArray &input : inputs) {
        SCOPED_TRACE(input.toHex(' ').toStdString());
        const Decoded whole = decodeInPieces(GetParam(), input, {});
        for (qsizetype cut = 0; cut <= input.size(); ++cut) {
            SCOPED_TRACE(cut);
            expectSameDecoding(whole, decodeInPieces(GetParam(), input, {cut}));
        }
        std::vector<qsizetype> everyByte;
        for (qsizetype cut = 1; cut < input.size(); ++cut)
            everyByte.push_back(cut);
        expectSameDecoding(whole, decodeInPieces(GetParam(), input, everyByte));
    }
}

// The splitting rule as written for people: lines over code points, then joined with LF.
Decoded referenceDecoding(const std::u32string &text)
{
    const auto isBreak = [](char32_t c) { return c == U'\r' || c == U'\n' || c == U'\u2028'; };
    std::u32string joined;
    bool sawSeparator = false, sawCr = false, sawLf = false;
    for (std::size_t i = 0; i < text.size();) {
        while (i < text.size() && !isBreak(text[i]))
            joined += text[i++];
        const std::size_t breakStart = i;
        if (i < text.size() && text[i] == U'\u2028')
            sawSeparator = ++i;
        if (i < text.size() && text[i] == U'\r')
            sawCr = ++i;
        if (i < text.size() && text[i] == U'\n')
            sawLf = ++i;
        if (i > breakStart)
            joined += U'\n';
    }
    Decoded result{true, QString::fromStdU32String(joined).toUtf8(), LineBreak::Dos};
    if (sawSeparator)
        result.form = LineBreak::Unicode;
    else if (sawCr != sawLf)
        result.form = sawCr ? LineBreak::Mac : LineBreak::Unix;
    return result;
}

TEST_P(NoteDecoding, RandomTextsMatchTheLineRuleAtRandomCuts)
{
    const char32_t alphabet[] = {U'a',      U' ',          U'\r', U'\n',     U'\u2028', U'\u2029',
                                 U'\u4E2D', U'\U0001F600', U'\0', U'\uFEFF', U'\u0085', U'\t'};
    const QByteArray illFormed[] = {hex("80"),          hex("C0 AF"), hex("ED A0 80"),
                                    hex("F4 90 80 80"), hex("E4 B8"), hex("FF")};
    std::mt19937 random(20240611);
    for (int round = 0; round < 3000; ++round) {
        std::u32string text;
        const int length = int(random() % 150);
        for (int i = 0; i < length; ++i)
            text += alphabet[random() % std::size(alphabet)];
        QByteArray bytes = QString::fromStdU32String(text).toUtf8();
        Decoded expected = referenceDecoding(text);
        if (round % 4 == 0) {
            const QByteArray bad = illFormed[random() % std::size(illFormed)];
            const QByteArray prefix = QString::fromStdU32String(text.substr(0, random() % (text.size() + 1))).toUtf8();
            bytes.insert(prefix.size(), bad);
            expected = Decoded{};
        }
        std::vector<qsizetype> cuts;
        for (qsizetype cut = 0; cut < bytes.size(); ++cut) {
            if (random() % 4 == 0)
                cuts.push_back(cut);
        }
        SCOPED_TRACE(bytes.toHex(' ').toStdString());
        const Decoded decoded = decodeInPieces(GetParam(), bytes, cuts);
        ASSERT_EQ(decoded.ok, expected.ok);
        if (expected.ok) {
            ASSERT_EQ(decoded.text, expected.text);
            ASSERT_EQ(decoded.form, expected.form);
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Engines, NoteDecoding,
                         ::testing::Values(NoteDecoder::Engine::Portable, NoteDecoder::Engine::Fastest),
                         [](const auto &row) { return ::testing::PrintToString(row.param); });

struct Collect final : TextSink {
    void reserve(std::size_t bytes) override { reserved = bytes; }
    void append(const char *data, std::size_t size) override { text.append(data, qsizetype(size)); }
    std::size_t reserved = 0;
    QByteArray text;
};

struct Straddle {
    std::string name;
    QByteArray onDisk;
    QByteArray text;
    LineBreak form;
};

class ChunkBoundary : public ::testing::TestWithParam<Straddle> {
protected:
    NoteFolder m_folder;
};

// Puts the bytes at every offset around the end of the reader's first chunk, with and without the mark
// (which shifts the text against the chunk), and reads the file both ways.
TEST_P(ChunkBoundary, CharacterOrBreakAcrossTheChunkEndReadsWhole)
{
    const Straddle &row = GetParam();
    for (const QByteArray &mark : {QByteArray(), ByteOrderMark}) {
        for (qsizetype before = 0; before <= row.onDisk.size(); ++before) {
            SCOPED_TRACE("bytes before the chunk end: " + std::to_string(before)
                         + ", mark: " + std::to_string(mark.size()));
            const QByteArray filler(qsizetype(ReadChunkSize) - mark.size() - before, 'x');
            const QString path = m_folder.writeFile(QStringLiteral("big.txt"), mark + filler + row.onDisk + "yz");
            NoteText note;
            ASSERT_EQ(readNote(path, note).errorOr({}), QString());
            EXPECT_TRUE(sameBytes(filler + row.text + "yz", note.text));
            EXPECT_EQ(note.form, row.form);

            Collect sink;
            const base::Result<LineBreak> result = readNote(path, sink);
            ASSERT_TRUE(result.ok());
            EXPECT_TRUE(sameBytes(note.text, sink.text));
            EXPECT_EQ(sink.reserved, std::size_t(mark.size() + filler.size() + row.onDisk.size() + 2));
        }
    }
}

INSTANTIATE_TEST_SUITE_P(
    Straddles, ChunkBoundary,
    ::testing::Values(Straddle{"cjk", hex("E4 B8 AD"), hex("E4 B8 AD"), LineBreak::Dos},
                      Straddle{"fourBytes", hex("F0 9F 98 80"), hex("F0 9F 98 80"), LineBreak::Dos},
                      Straddle{"crLf", "\r\n", "\n", LineBreak::Dos},
                      Straddle{"lineSeparator", hex("E2 80 A8"), "\n", LineBreak::Unicode},
                      Straddle{"lineSeparatorCrLf", hex("E2 80 A8 0D 0A"), "\n", LineBreak::Unicode}),
    testsupport::RowName());

TEST(ChunkBoundary, SequenceCutByTheChunkEndAndNeverFinishedFails)
{
    const NoteFolder folder;
    const QByteArray filler(qsizetype(ReadChunkSize) - 2, 'x');
    const QString cutThenText = folder.writeFile(QStringLiteral("cut.txt"), filler + hex("E4 B8 41"));
    const QString cutAtEnd = folder.writeFile(QStringLiteral("end.txt"), filler + hex("E4 B8"));
    NoteText note;

    EXPECT_NE(readNote(cutThenText, note).errorOr({}), QString());
    EXPECT_NE(readNote(cutAtEnd, note).errorOr({}), QString());
    EXPECT_TRUE(sameBytes(QByteArray(), note.text));
}

TEST(ChunkBoundary, ManyChunksOfDosLinesMatchPlainReplacement)
{
    const NoteFolder folder;
    QByteArray onDisk = ByteOrderMark;
    for (int line = 0; onDisk.size() < 3 * qsizetype(ReadChunkSize); ++line)
        onDisk += QByteArray(line % 97, 'a') + QByteArray("中文").repeated(line % 7) + "\r\n";
    const QString path = folder.writeFile(QStringLiteral("many.txt"), onDisk);
    NoteText note;

    ASSERT_EQ(readNote(path, note).errorOr({}), QString());
    EXPECT_TRUE(sameBytes(onDisk.mid(3).replace("\r\n", "\n"), note.text));
    EXPECT_EQ(note.form, LineBreak::Dos);
}

} // namespace
} // namespace notes::test
