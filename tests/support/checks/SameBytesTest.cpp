#include "support/Bytes.h"
#include "support/Printers.h"

#include <gtest/gtest.h>

// sameBytes stands in for EXPECT_EQ on notes of megabytes: a check that passed on different bytes, or
// pointed at the wrong offset, would weaken or mislead every test that uses it.
namespace {

using testsupport::PrintTo;
using testsupport::sameBytes;

struct BytesRow {
    const char *name;
    QByteArray expected;
    QByteArray actual;
    std::string report; // empty: the bytes are the same
};

class SameBytesCheck : public testing::TestWithParam<BytesRow> {};

TEST_P(SameBytesCheck, PassesOnlyOnTheSameBytesAndShowsTheFirstDifference)
{
    const BytesRow &row = GetParam();
    const testing::AssertionResult result = sameBytes(row.expected, row.actual);
    EXPECT_EQ(bool(result), row.report.empty());
    EXPECT_EQ(result.message(), row.report);
}

QByteArray withByteAt(qsizetype size, qsizetype offset, char byte)
{
    QByteArray bytes(size, 'x');
    bytes[offset] = byte;
    return bytes;
}

INSTANTIATE_TEST_SUITE_P(
    Rows, SameBytesCheck,
    testing::Values(BytesRow{"same", "abc", "abc", ""}, BytesRow{"both_empty", "", "", ""},
                    BytesRow{"same_nul_inside", QByteArray("a\0b", 3), QByteArray("a\0b", 3), ""},
                    BytesRow{"nul_against_end", QByteArray("a\0", 2), QByteArray("a"),
                             "the bytes differ first at offset 1 (expected 2 bytes, got 1)\n"
                             "  expected: 61 [00]\n    actual: 61 [end]"},
                    BytesRow{"one_byte_in_the_middle", QByteArray(100000, 'x'), withByteAt(100000, 50000, 'y'),
                             "the bytes differ first at offset 50000 (expected 100000 bytes, got 100000)\n"
                             "  expected: ... 78 78 78 78 78 78 78 78 [78] 78 78 78 78 78 78 78 78 ...\n"
                             "    actual: ... 78 78 78 78 78 78 78 78 [79] 78 78 78 78 78 78 78 78 ..."},
                    BytesRow{"actual_longer", "abc", "abcde",
                             "the bytes differ first at offset 3 (expected 3 bytes, got 5)\n"
                             "  expected: 61 62 63 [end]\n    actual: 61 62 63 [64] 65"},
                    BytesRow{"empty_against_mark", "", testsupport::ByteOrderMark,
                             "the bytes differ first at offset 0 (expected 0 bytes, got 3)\n"
                             "  expected: [end]\n    actual: [EF] BB BF"}),
    testsupport::RowName());

} // namespace
