#include "notes/Gb18030Note.h"

#include "notes/NoteErrors.h"
#include "notes/NoteReader.h"
#include "notes/Utf8.h"

#include <cerrno>
#include <cstring>
#include <memory>

#include <iconv.h>

namespace notes {
namespace {

// One GB18030 byte gives at most 1.5 bytes of UTF-8 (two bytes give at most three, four give four).
constexpr std::size_t Utf8RoomPerChunk = 2 * ReadChunkSize;

class Gb18030ToUtf8 {
public:
    Gb18030ToUtf8()
        : m_converter(::iconv_open("UTF-8", "GB18030"))
    {}
    ~Gb18030ToUtf8()
    {
        if (valid())
            ::iconv_close(m_converter);
    }
    Gb18030ToUtf8(const Gb18030ToUtf8 &) = delete;
    Gb18030ToUtf8 &operator=(const Gb18030ToUtf8 &) = delete;

    bool valid() const { return m_converter != reinterpret_cast<iconv_t>(-1); }

    struct Step {
        bool ok = true;           // false: an invalid sequence
        std::size_t consumed = 0; // a sequence cut off at the end of in is left over
        std::size_t produced = 0;
    };
    // out has room for Utf8RoomPerChunk bytes, in holds at most ReadChunkSize.
    Step convert(char *in, std::size_t size, char *out)
    {
        char *inAt = in;
        char *outAt = out;
        std::size_t inLeft = size;
        std::size_t outLeft = Utf8RoomPerChunk;
        // iconv stops with EINVAL at a sequence cut off by the end of in, with EILSEQ at an invalid one.
        const bool ok =
            ::iconv(m_converter, &inAt, &inLeft, &outAt, &outLeft) != static_cast<std::size_t>(-1) || errno == EINVAL;
        return {ok, static_cast<std::size_t>(inAt - in), static_cast<std::size_t>(outAt - out)};
    }

private:
    iconv_t m_converter;
};

// In UTF-8 from the converter (whole characters only): a C0 control other than tab, LF and CR, DEL, or a
// C1 control (U+0080 to U+009F, C2 80 to C2 9F).
bool holdsControlCharacter(const char *text, std::size_t size)
{
    for (std::size_t i = 0; i < size; ++i) {
        const auto byte = static_cast<unsigned char>(text[i]);
        if ((byte < 0x20 && byte != '\t' && byte != '\n' && byte != '\r') || byte == 0x7F)
            return true;
        if (byte == 0xC2 && i + 1 < size && static_cast<unsigned char>(text[i + 1]) <= 0x9F)
            return true;
    }
    return false;
}

bool startsWithUtf8Mark(const char *bytes, std::size_t size)
{
    return size >= 3 && std::memcmp(bytes, "\xEF\xBB\xBF", 3) == 0;
}

} // namespace

base::Result<> readGb18030Note(const QString &path, TextSink &sink)
{
    base::Result<OpenedNote> opened = openNote(path);
    if (!opened)
        return base::failure(opened.error());
    Gb18030ToUtf8 converter;
    if (!converter.valid())
        return base::failure(notUtf8());
    sink.reserve(opened->size + opened->size / 2);
    if (const int refusal = sink.refusal())
        return base::failure(cannotOpenFile(path, refusal));

    const auto raw = std::make_unique_for_overwrite<char[]>(ReadChunkSize);
    const auto utf8 = std::make_unique_for_overwrite<char[]>(Utf8RoomPerChunk);
    const auto lines = std::make_unique_for_overwrite<char[]>(Utf8RoomPerChunk);
    NoteDecoder breaks; // the converter's output is valid UTF-8: the decoder only turns the breaks into LF
    std::size_t have = 0;
    bool markChecked = false;
    for (;;) {
        std::size_t got = 0;
        if (const int error = readSome(opened->file.get(), raw.get() + have, ReadChunkSize - have, got))
            return base::failure(cannotOpenFile(path, error));
        have += got;
        const bool atEnd = got == 0;
        if (!markChecked && have < 3 && !atEnd)
            continue;
        if (!markChecked && startsWithUtf8Mark(raw.get(), have))
            return base::failure(notUtf8());
        markChecked = true;
        const Gb18030ToUtf8::Step step = converter.convert(raw.get(), have, utf8.get());
        if (!step.ok || (atEnd && step.consumed != have) || holdsControlCharacter(utf8.get(), step.produced))
            return base::failure(notUtf8());
        const DecodeStep split = breaks.decode(utf8.get(), step.produced, lines.get());
        if (split.produced != 0)
            sink.append(lines.get(), split.produced);
        if (const int refusal = sink.refusal())
            return base::failure(cannotOpenFile(path, refusal));
        if (atEnd)
            return {};
        have -= step.consumed;
        std::memmove(raw.get(), raw.get() + step.consumed, have);
    }
}

} // namespace notes
