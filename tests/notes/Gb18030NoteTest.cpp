/*
 * Checks that readGb18030Note turns valid GB18030 bytes into UTF-8 with LF breaks and refuses
 * everything else with one fixed error. Each test writes raw bytes to a file, reads it into a
 * TextSink and compares the collected text or the error. The table covers the decoding rules on
 * short files, and the other tests cover chunk ends, a missing file and a sink that refuses.
 */
#include "NoteFixture.h"

#include "notes/Gb18030Note.h"
#include "notes/NoteReader.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <optional>
#include <string>

namespace notes::test {
namespace {

using testsupport::PrintTo;

const QString NotUtf8 =
    QStringLiteral("No mapping for the Unicode character exists in the target multi-byte code page");

// Text adds up over the append calls, so each read whose text is compared needs a new sink.
struct Collect final : TextSink {
    void append(const char *data, std::size_t size) override { text.append(data, qsizetype(size)); }
    QByteArray text;
};

struct LegacyCase {
    std::string name;
    QByteArray onDisk;
    std::optional<QByteArray> shown; // the editor's UTF-8 text with LF breaks; none: not a GB18030 note
};

class Gb18030Reading : public ::testing::TestWithParam<LegacyCase> {
protected:
    NoteFolder m_folder;
};

TEST_P(Gb18030Reading, ShowsValidLegacyTextAndRefusesEverythingElse)
{
    const LegacyCase &row = GetParam();
    Collect sink;
    const base::Result<> read = readGb18030Note(m_folder.writeFile(QStringLiteral("n.txt"), row.onDisk), sink);
    if (row.shown) {
        ASSERT_EQ(read.errorOr({}), QString());
        EXPECT_EQ(sink.text, *row.shown);
    } else {
        EXPECT_EQ(read.error(), NotUtf8);
    }
}

// Four-byte codes count in base 10 and 126: 94 39 FC 30 is 4*12600 + 9*1260 + 123*10 + 0 = 62970
// past U+10000, which is U+1F5FA. 84 31 A4 39 is U+FFFF, and the next code, 84 31 A5 30, has no
// character. 81 30 81 30 is U+0080, a control character, so well-formed bytes can still be
// refused.
const LegacyCase legacyCases[] = {
    {"gbk_chinese", hex("D6 D0 CE C4"), hex("E4 B8 AD E6 96 87")},
    {"gb2312_lines_with_crlf", hex("C4 E3 BA C3 0D 0A 61 62 0D 0A"), hex("E4 BD A0 E5 A5 BD 0A 61 62 0A")},
    {"cr_breaks_and_tab", hex("D6 D0 0D 09 CE C4"), hex("E4 B8 AD 0A 09 E6 96 87")},
    {"euro_sign", hex("A2 E3"), hex("E2 82 AC")},
    {"four_byte_sequence", hex("D6 D0 94 39 FC 30"), hex("E4 B8 AD F0 9F 97 BA")},
    {"last_bmp_four_byte", hex("84 31 A4 39"), hex("EF BF BF")},
    {"invalid_trail_byte", hex("D6 7F"), std::nullopt},
    {"cut_short_at_the_end", hex("61 62 D6"), std::nullopt},
    {"four_byte_cut_short", hex("D6 D0 81 30 81"), std::nullopt},
    {"lone_80", hex("D6 D0 80"), std::nullopt},
    {"lone_ff", hex("D6 D0 FF"), std::nullopt},
    {"beyond_unicode", hex("D6 D0 E4 30 81 30"), std::nullopt},
    {"past_the_bmp_range", hex("84 31 A5 30"), std::nullopt},
    {"nul", hex("D6 D0 00 CE C4"), std::nullopt},
    {"control_byte", hex("D6 D0 01"), std::nullopt},
    {"delete_byte", hex("D6 D0 7F"), std::nullopt},
    {"c1_control", hex("D6 D0 81 30 81 30"), std::nullopt},
    {"utf8_mark_then_gbk", hex("EF BB BF D6 D0 CE C4"), std::nullopt},
    {"utf16_with_mark", hex("FF FE 61 00"), std::nullopt},
    {"latin1", hex("63 61 66 E9 20 61"), std::nullopt},
};

INSTANTIATE_TEST_SUITE_P(Table, Gb18030Reading, ::testing::ValuesIn(legacyCases), testsupport::RowName());

// The reader takes the file in chunks: a character or a CR LF cut by a chunk's end must read whole.
TEST(Gb18030Chunks, ACharacterOrBreakAcrossTheChunkEndReadsWhole)
{
    NoteFolder folder;
    const QByteArray straddling = hex("D6 D0 0D 0A 84 31 A4 39");
    const QByteArray shown = hex("E4 B8 AD 0A EF BF BF");
    for (qsizetype before = 0; before <= straddling.size(); ++before) {
        SCOPED_TRACE("bytes before the chunk end: " + std::to_string(before));
        // With before = 1 the chunk ends between D6 and D0, with 3 between CR and LF, and with 5
        // to 7 inside the four-byte character. At 0 and 8 nothing is cut.
        const QByteArray filler(qsizetype(ReadChunkSize) - before, 'x');
        Collect sink;
        const base::Result<> read =
            readGb18030Note(folder.writeFile(QStringLiteral("big.txt"), filler + straddling + "yz"), sink);
        ASSERT_EQ(read.errorOr({}), QString());
        ASSERT_EQ(sink.text, filler + shown + "yz");
    }
}

TEST(Gb18030Failures, AMissingNoteOrARefusingSinkSaysWhy)
{
    NoteFolder folder;
    Collect sink;
    EXPECT_EQ(readGb18030Note(folder.path(QStringLiteral("gone.txt")), sink).error(),
              QStringLiteral("Cannot open file \"%1\". No such file or directory").arg(folder.path("gone.txt")));

    // The note holds one valid character, so the error can only come from refusal(), whose errno
    // value supplies the "File too large" text.
    struct Refusing final : TextSink {
        void append(const char *, std::size_t) override {}
        int refusal() const override { return EFBIG; }
    } refusing;
    const QString note = folder.writeFile(QStringLiteral("n.txt"), hex("D6 D0"));
    EXPECT_EQ(readGb18030Note(note, refusing).error(),
              QStringLiteral("Cannot open file \"%1\". File too large").arg(note));
}

} // namespace
} // namespace notes::test
