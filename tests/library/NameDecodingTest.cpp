#include "library/NameDecoding.h"

#include "TreeRows.h"
#include "support/LibraryFixture.h"
#include "support/Printers.h"

#include "base/FileNames.h"

#include <gtest/gtest.h>

#include <string>

using library::NameDecoder;

namespace {

using testsupport::PrintTo;

struct BytesRow {
    const char *name;
    std::string bytes;
};

class NameDecoding : public testing::TestWithParam<BytesRow> {};

// Whatever path a name takes, it must come out as base::decodeFileName gives it and encode back to the very
// same bytes, or the paths built from the tree would name another file (or none).
TEST_P(NameDecoding, KeepsEveryByte)
{
    const std::string &bytes = GetParam().bytes;
    const QByteArray raw(bytes.data(), qsizetype(bytes.size()));
    std::u16string out(bytes.size(), u'\0');
    NameDecoder decoder;
    out.resize(decoder.decode(bytes, out.data()));
    const QString name = QString::fromStdU16String(out);
    EXPECT_EQ(name, base::decodeFileName(raw));
    EXPECT_EQ(base::encodeFileName(name), raw);
}

INSTANTIATE_TEST_SUITE_P(Rows, NameDecoding,
                         testing::Values(BytesRow{"Ascii", "plan 2024.txt"}, BytesRow{"Cjk", "计划 草稿.txt"},
                                         BytesRow{"TwoByte", "caf\xC3\xA9.txt"},
                                         BytesRow{"FourByte", "\xF0\x9F\x93\x9D notes.txt"},
                                         BytesRow{"Noncharacter", "x\xEF\xBF\xBF.txt"},
                                         BytesRow{"InvalidLead", "a\xFF"
                                                                 "b.txt"},
                                         BytesRow{"StrayContinuation", "a\x80"
                                                                       "b.txt"},
                                         BytesRow{"Truncated", "a\xE8\xAE.txt"},
                                         BytesRow{"TruncatedAtTheEnd", "a.txt\xE8"},
                                         BytesRow{"Overlong", "a\xC0\xAF"
                                                              "b"},
                                         BytesRow{"EncodedSurrogate", "a\xED\xA0\x80"
                                                                      "b"},
                                         BytesRow{"BeyondTheLastCodePoint", "a\xF4\x90\x80\x80"
                                                                            "b"}),
                         testsupport::RowName());

TEST(NameDecodingOfAByteOrderMark, KeepsItAsPartOfTheName)
{
    const std::string bytes = "\xEF\xBB\xBF"
                              "bom.txt";
    std::u16string out(bytes.size(), u'\0');
    NameDecoder decoder;
    out.resize(decoder.decode(bytes, out.data()));
    EXPECT_EQ(out, u"\uFEFFbom.txt");
}

} // namespace
