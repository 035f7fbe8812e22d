#include "notes/Utf8Engines.h"

#include "notes/Avx2.h"

#if NOTES_HAVE_AVX2

#include <immintrin.h>

#include <array>
#include <bit>
#include <cstdint>
#include <cstring>

// Validation after Keiser and Lemire, "Validating UTF-8 in less than one instruction per byte" (2021):
// every pair of neighbouring bytes is classified by three 16-entry lookups (high and low half of the first
// byte, high half of the second) whose AND is non-zero exactly for the pairs that can never occur. Two
// continuation bytes in a row are legal only where a lead two or three bytes back asks for them.

namespace notes {
namespace {

enum PairError : std::uint8_t {
    LeadWithoutContinuation = 1 << 0,
    ContinuationAfterAscii = 1 << 1,
    OverlongThree = 1 << 2,      // E0 80..9F
    AboveMaximum = 1 << 3,       // F4 90..BF, F5..FF
    Surrogate = 1 << 4,          // ED A0..BF
    OverlongTwo = 1 << 5,        // C0, C1
    OverlongFourOrHigh = 1 << 6, // F0 80..8F, F5..FF 80..8F
    TwoContinuations = 1 << 7,
};

// A set of nibble values as a bit mask.
constexpr std::uint16_t nibbles(int first, int last)
{
    std::uint16_t set = 0;
    for (int n = first; n <= last; ++n)
        set |= std::uint16_t(1u << n);
    return set;
}

struct PairRule {
    std::uint8_t error;
    std::uint16_t firstHigh;
    std::uint16_t firstLow;
    std::uint16_t secondHigh;
};

constexpr std::uint16_t AnyNibble = nibbles(0, 15);
constexpr std::uint16_t Ascii = nibbles(0, 7);
constexpr std::uint16_t Continuation = nibbles(8, 11);
constexpr std::uint16_t Lead = nibbles(12, 15);

constexpr PairRule PairRules[] = {
    {LeadWithoutContinuation, Lead, AnyNibble, std::uint16_t(Ascii | Lead)},
    {ContinuationAfterAscii, Ascii, AnyNibble, Continuation},
    {TwoContinuations, Continuation, AnyNibble, Continuation},
    {OverlongTwo, nibbles(0xC, 0xC), nibbles(0, 1), Continuation},
    {OverlongThree, nibbles(0xE, 0xE), nibbles(0, 0), nibbles(8, 9)},
    {Surrogate, nibbles(0xE, 0xE), nibbles(0xD, 0xD), nibbles(0xA, 0xB)},
    {OverlongFourOrHigh, nibbles(0xF, 0xF), std::uint16_t(nibbles(0, 0) | nibbles(5, 15)), nibbles(8, 8)},
    {AboveMaximum, nibbles(0xF, 0xF), nibbles(4, 15), nibbles(9, 11)},
};

enum class Part { FirstHigh, FirstLow, SecondHigh };

constexpr std::array<std::uint8_t, 16> lookupTable(Part part)
{
    std::array<std::uint8_t, 16> table{};
    for (int n = 0; n < 16; ++n) {
        for (const PairRule &rule : PairRules) {
            const std::uint16_t set = part == Part::FirstHigh  ? rule.firstHigh
                                      : part == Part::FirstLow ? rule.firstLow
                                                               : rule.secondHigh;
            if (set & (1u << n))
                table[std::size_t(n)] |= rule.error;
        }
    }
    return table;
}

constexpr auto FirstHighTable = lookupTable(Part::FirstHigh);
constexpr auto FirstLowTable = lookupTable(Part::FirstLow);
constexpr auto SecondHighTable = lookupTable(Part::SecondHigh);

struct Lookups {
    __m256i firstHigh;
    __m256i firstLow;
    __m256i secondHigh;
};

NOTES_AVX2 __m256i bothLanes(const std::array<std::uint8_t, 16> &table)
{
    return _mm256_broadcastsi128_si256(_mm_loadu_si128(reinterpret_cast<const __m128i *>(table.data())));
}

NOTES_AVX2 __m256i highNibbles(__m256i bytes)
{
    return _mm256_and_si256(_mm256_srli_epi16(bytes, 4), _mm256_set1_epi8(0x0F));
}

// Non-zero bytes where block, read after previous, is not UTF-8 (or is cut short at the block's end,
// which the next block reveals).
NOTES_AVX2 __m256i blockErrors(__m256i block, __m256i previous, const Lookups &lookups)
{
    const __m256i joined = _mm256_permute2x128_si256(previous, block, 0x21);
    const __m256i back1 = _mm256_alignr_epi8(block, joined, 15);
    const __m256i back2 = _mm256_alignr_epi8(block, joined, 14);
    const __m256i back3 = _mm256_alignr_epi8(block, joined, 13);
    const __m256i pairErrors = _mm256_and_si256(
        _mm256_and_si256(_mm256_shuffle_epi8(lookups.firstHigh, highNibbles(back1)),
                         _mm256_shuffle_epi8(lookups.firstLow, _mm256_and_si256(back1, _mm256_set1_epi8(0x0F)))),
        _mm256_shuffle_epi8(lookups.secondHigh, highNibbles(block)));
    // High bit set where a lead two bytes back (E0..FF) or three bytes back (F0..FF) asks for a continuation.
    const __m256i thirdByte = _mm256_subs_epu8(back2, _mm256_set1_epi8(char(0xE0 - 0x80)));
    const __m256i fourthByte = _mm256_subs_epu8(back3, _mm256_set1_epi8(char(0xF0 - 0x80)));
    const __m256i wanted = _mm256_and_si256(_mm256_or_si256(thirdByte, fourthByte), _mm256_set1_epi8(char(0x80)));
    return _mm256_xor_si256(pairErrors, wanted);
}

// Bit i set where block[i] is CR, LF or E2 (the lead of U+2028 and of other characters).
NOTES_AVX2 std::uint32_t breakCandidates(__m256i block)
{
    const __m256i cr = _mm256_cmpeq_epi8(block, _mm256_set1_epi8('\r'));
    const __m256i lf = _mm256_cmpeq_epi8(block, _mm256_set1_epi8('\n'));
    const __m256i e2 = _mm256_cmpeq_epi8(block, _mm256_set1_epi8(char(0xE2)));
    return std::uint32_t(_mm256_movemask_epi8(_mm256_or_si256(_mm256_or_si256(cr, lf), e2)));
}

// Where the decoded text stands: the next input byte to place and the next output byte to write.
struct Cursor {
    std::size_t next = 0;
    std::size_t produced = 0;
};

NOTES_AVX2 void store(char *to, __m256i bytes)
{
    _mm256_storeu_si256(reinterpret_cast<__m256i *>(to), bytes);
}

NOTES_AVX2 __m256i load(const char *from)
{
    return _mm256_loadu_si256(reinterpret_cast<const __m256i *>(from));
}

bool isLineSeparatorAt(const char *in)
{
    return in[0] == '\xE2' && in[1] == '\x80' && in[2] == '\xA8';
}

// Writes the break that starts at in[at] as LF and returns how many bytes it took: a CR LF pair is taken
// at once, which halves the work for the common Windows breaks.
std::size_t placeBreak(const char *in, std::size_t at, char *out, Cursor &cursor, LineBreaks &breaks)
{
    char *to = out + cursor.produced;
    if (in[at] == '\n') {
        cursor.produced += breaks.putLineFeed(to);
        return 1;
    }
    if (in[at] == '\r') {
        cursor.produced += breaks.putCarriageReturn(to);
        if (in[at + 1] != '\n')
            return 1;
        breaks.putLineFeed(to); // belongs to the CR: writes nothing
        return 2;
    }
    cursor.produced += breaks.putLineSeparator(to);
    return 3;
}

// Places the block at base, whose breaks are among candidates, and writes each break as LF. The block is
// stored whole; after a break the rest is stored again one to three bytes further back. The stores may run
// up to 35 bytes past the block, which the next block overwrites: the caller keeps 68 bytes of input after
// base.
NOTES_AVX2 void placeBlock(const char *in, char *out, std::size_t base, __m256i block, std::uint32_t candidates,
                           Cursor &cursor, LineBreaks &breaks)
{
    // The break that ended the block before may reach into this one.
    store(out + cursor.produced, cursor.next == base ? block : load(in + cursor.next));
    for (; candidates != 0; candidates &= candidates - 1) {
        const std::size_t at = base + std::size_t(std::countr_zero(candidates));
        if (at < cursor.next || (in[at] == '\xE2' && !isLineSeparatorAt(in + at)))
            continue;
        if (at > cursor.next) {
            cursor.produced += at - cursor.next;
            breaks.putText();
        }
        cursor.next = at + placeBreak(in, at, out, cursor, breaks);
        store(out + cursor.produced, load(in + cursor.next));
    }
    if (base + 32 > cursor.next) {
        cursor.produced += base + 32 - cursor.next;
        cursor.next = base + 32;
        breaks.putText();
    }
}

// The last few bytes, one at a time.
void placeRest(const char *in, std::size_t end, char *out, Cursor &cursor, LineBreaks &breaks)
{
    for (std::size_t at = cursor.next; at < end;) {
        const char byte = in[at];
        char *to = out + cursor.produced;
        if (byte == '\n') {
            cursor.produced += breaks.putLineFeed(to);
        } else if (byte == '\r') {
            cursor.produced += breaks.putCarriageReturn(to);
        } else if (end - at >= 3 && isLineSeparatorAt(in + at)) {
            cursor.produced += breaks.putLineSeparator(to);
            at += 2;
        } else {
            *to = byte;
            ++cursor.produced;
            breaks.putText();
        }
        ++at;
    }
    cursor.next = end;
}

// The end of the last whole character: a lead among the last three bytes whose sequence goes past the end
// starts the left-over bytes.
std::size_t wholeCharactersEnd(const char *in, std::size_t size)
{
    for (std::size_t back = 1; back <= 3 && back <= size; ++back) {
        const auto byte = std::uint8_t(in[size - back]);
        if (byte < 0x80)
            return size;
        if (byte >= 0xC0) {
            const std::size_t length = byte >= 0xF0 ? 4 : byte >= 0xE0 ? 3 : 2;
            return length > back ? size - back : size;
        }
    }
    return size;
}

} // namespace

NOTES_AVX2 DecodeStep decodeVector(const char *in, std::size_t size, char *out, LineBreaks &breaks)
{
    const std::size_t end = wholeCharactersEnd(in, size);
    const Lookups lookups{bothLanes(FirstHighTable), bothLanes(FirstLowTable), bothLanes(SecondHighTable)};
    __m256i previous = _mm256_setzero_si256(); // the text before in ended with a whole character
    __m256i errors = _mm256_setzero_si256();
    Cursor cursor;
    std::size_t base = 0;
    for (; base + 68 <= end; base += 32) {
        const __m256i block = load(in + base);
        errors = _mm256_or_si256(errors, blockErrors(block, previous, lookups));
        placeBlock(in, out, base, block, breakCandidates(block), cursor, breaks);
        previous = block;
    }
    for (; base + 32 <= end; base += 32) {
        const __m256i block = load(in + base);
        errors = _mm256_or_si256(errors, blockErrors(block, previous, lookups));
        previous = block;
    }
    // The rest, padded with NULs, which also shows a sequence cut short at the very end.
    char rest[32] = {};
    std::memcpy(rest, in + base, end - base);
    errors = _mm256_or_si256(errors, blockErrors(load(rest), previous, lookups));
    if (!_mm256_testz_si256(errors, errors))
        return {false, 0, 0};
    placeRest(in, end, out, cursor, breaks);
    return {true, end, cursor.produced};
}

} // namespace notes

#else

namespace notes {

DecodeStep decodeVector(const char *in, std::size_t size, char *out, LineBreaks &breaks)
{
    return decodePortable(in, size, out, breaks);
}

} // namespace notes

#endif
