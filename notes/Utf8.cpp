#include "notes/Utf8.h"

#include "notes/Avx2.h"
#include "notes/Utf8Engines.h"

#include <bit>
#include <cstdint>
#include <cstring>

namespace notes {
namespace {

constexpr std::uint64_t everyByte(std::uint8_t value)
{
    return 0x0101010101010101ULL * value;
}

// Marks (high bit of the byte) the bytes of word that need a closer look: non-ASCII, CR and LF. Only the
// lowest mark is exact, which is all the caller uses: bytes below it are plain ASCII.
std::uint64_t specialBytes(std::uint64_t word)
{
    const auto zeroBytes = [](std::uint64_t v) { return (v - everyByte(1)) & ~v & everyByte(0x80); };
    return (word & everyByte(0x80)) | zeroBytes(word ^ everyByte('\n')) | zeroBytes(word ^ everyByte('\r'));
}

std::size_t plainBytesBefore(std::uint64_t marks)
{
    if constexpr (std::endian::native == std::endian::little)
        return static_cast<std::size_t>(std::countr_zero(marks)) / 8;
    else
        return static_cast<std::size_t>(std::countl_zero(marks)) / 8;
}

bool isContinuation(std::uint8_t byte)
{
    return (byte & 0xC0) == 0x80;
}

// The length of the sequence led by lead, 0 for a byte that cannot start one (stray continuation, C0, C1,
// F5..FF), and the range its second byte must fall in to rule out overlong forms, surrogates and code
// points above U+10FFFF.
struct Lead {
    std::size_t length = 0;
    std::uint8_t low = 0x80;
    std::uint8_t high = 0xBF;
};

Lead leadOf(std::uint8_t lead)
{
    if (lead < 0xC2)
        return {};
    if (lead < 0xE0)
        return {2};
    if (lead == 0xE0)
        return {3, 0xA0, 0xBF};
    if (lead == 0xED)
        return {3, 0x80, 0x9F};
    if (lead < 0xF0)
        return {3};
    if (lead == 0xF0)
        return {4, 0x90, 0xBF};
    if (lead < 0xF4)
        return {4};
    if (lead == 0xF4)
        return {4, 0x80, 0x8F};
    return {};
}

bool isWellFormed(const std::uint8_t *sequence, const Lead &lead)
{
    if (sequence[1] < lead.low || sequence[1] > lead.high)
        return false;
    for (std::size_t i = 2; i < lead.length; ++i) {
        if (!isContinuation(sequence[i]))
            return false;
    }
    return true;
}

bool isLineSeparator(const std::uint8_t *sequence)
{
    return sequence[0] == 0xE2 && sequence[1] == 0x80 && sequence[2] == 0xA8;
}

} // namespace

DecodeStep decodePortable(const char *input, std::size_t size, char *out, LineBreaks &breaks)
{
    const auto *in = reinterpret_cast<const std::uint8_t *>(input);
    std::size_t i = 0;
    std::size_t o = 0;
    while (i < size) {
        if (size - i >= 8) {
            std::uint64_t word;
            std::memcpy(&word, in + i, 8);
            std::memcpy(out + o, &word, 8); // out has room: o <= i
            const std::uint64_t marks = specialBytes(word);
            const std::size_t plain = marks == 0 ? 8 : plainBytesBefore(marks);
            if (plain != 0) {
                i += plain;
                o += plain;
                breaks.putText();
                continue;
            }
        }
        const std::uint8_t byte = in[i];
        if (byte < 0x80) {
            if (byte == '\n') {
                o += breaks.putLineFeed(out + o);
            } else if (byte == '\r') {
                o += breaks.putCarriageReturn(out + o);
            } else {
                out[o++] = static_cast<char>(byte);
                breaks.putText();
            }
            ++i;
            continue;
        }
        const Lead lead = leadOf(byte);
        if (lead.length == 0)
            return {false, i, o};
        if (size - i < lead.length)
            break;
        if (!isWellFormed(in + i, lead))
            return {false, i, o};
        if (lead.length == 3 && isLineSeparator(in + i)) {
            o += breaks.putLineSeparator(out + o);
        } else {
            std::memcpy(out + o, in + i, lead.length);
            o += lead.length;
            breaks.putText();
        }
        i += lead.length;
    }
    return {true, i, o};
}

NoteDecoder::NoteDecoder(Engine engine)
    : m_decode(engine == Engine::Fastest && hasAvx2() ? decodeVector : decodePortable)
{}

DecodeStep NoteDecoder::decode(const char *in, std::size_t size, char *out)
{
    return m_decode(in, size, out, m_breaks);
}

LineBreak LineBreaks::form() const
{
    if (m_sawLineSeparator)
        return LineBreak::Unicode;
    if (m_sawCarriageReturn && !m_sawLineFeed)
        return LineBreak::Mac;
    if (m_sawLineFeed && !m_sawCarriageReturn)
        return LineBreak::Unix;
    return LineBreak::Dos;
}

} // namespace notes
