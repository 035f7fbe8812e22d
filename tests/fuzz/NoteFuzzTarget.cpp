// One fuzz input is the bytes of a note file as another program may have left it. Each input is checked
// against a plain reference reading of the note format: strict UTF-8 after an optional mark, every line
// break (at most one U+2028, then one CR, then one LF) turned into one LF, and the break form detected.
// Both decoding engines must agree with it, whole and fed in pieces; a valid text must come back unchanged
// from every break form, through both line-feed expanders and through a real file.
#include "notes/Avx2.h"
#include "notes/LineFeeds.h"
#include "notes/NoteFile.h"
#include "notes/Utf8.h"

#include <QFile>
#include <QTemporaryDir>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

namespace {

using notes::LineBreak;

void check(bool condition, const char *what)
{
    if (condition)
        return;
    std::fprintf(stderr, "note fuzz check failed: %s\n", what);
    std::abort();
}

struct Reading {
    bool ok = false;
    std::string text; // LF breaks
    LineBreak form = LineBreak::Dos;
};

// The length of the strict UTF-8 sequence at bytes[i], or 0 when it is ill-formed (RFC 3629, table 3-7 of
// the Unicode standard), written as a table of allowed ranges rather than with the reader's tricks.
std::size_t sequenceLength(std::string_view bytes, std::size_t i)
{
    struct Row {
        unsigned char leadLow, leadHigh, secondLow, secondHigh;
        std::size_t length;
    };
    static constexpr Row Rows[] = {
        {0x00, 0x7F, 0, 0, 1},       {0xC2, 0xDF, 0x80, 0xBF, 2}, {0xE0, 0xE0, 0xA0, 0xBF, 3},
        {0xE1, 0xEC, 0x80, 0xBF, 3}, {0xED, 0xED, 0x80, 0x9F, 3}, {0xEE, 0xEF, 0x80, 0xBF, 3},
        {0xF0, 0xF0, 0x90, 0xBF, 4}, {0xF1, 0xF3, 0x80, 0xBF, 4}, {0xF4, 0xF4, 0x80, 0x8F, 4},
    };
    const auto byte = [&](std::size_t at) { return static_cast<unsigned char>(bytes[at]); };
    for (const Row &row : Rows) {
        if (byte(i) < row.leadLow || byte(i) > row.leadHigh)
            continue;
        if (i + row.length > bytes.size())
            return 0;
        if (row.length > 1 && (byte(i + 1) < row.secondLow || byte(i + 1) > row.secondHigh))
            return 0;
        for (std::size_t k = 2; k < row.length; ++k) {
            if (byte(i + k) < 0x80 || byte(i + k) > 0xBF)
                return 0;
        }
        return row.length;
    }
    return 0;
}

Reading referenceReading(std::string_view file)
{
    if (file.substr(0, 3) == "\xEF\xBB\xBF")
        file.remove_prefix(3);
    Reading reading;
    bool sawSeparator = false, sawReturn = false, sawFeed = false;
    const auto at = [&](std::size_t i, std::string_view what) { return file.substr(i, what.size()) == what; };
    for (std::size_t i = 0; i < file.size();) {
        const std::size_t length = sequenceLength(file, i);
        if (length == 0)
            return {};
        if (!at(i, "\xE2\x80\xA8") && !at(i, "\r") && !at(i, "\n")) {
            reading.text.append(file.substr(i, length));
            i += length;
            continue;
        }
        if (at(i, "\xE2\x80\xA8")) {
            sawSeparator = true;
            i += 3;
        }
        if (at(i, "\r")) {
            sawReturn = true;
            ++i;
        }
        if (at(i, "\n")) {
            sawFeed = true;
            ++i;
        }
        reading.text += '\n';
    }
    reading.ok = true;
    if (sawSeparator)
        reading.form = LineBreak::Unicode;
    else if (sawReturn && !sawFeed)
        reading.form = LineBreak::Mac;
    else if (sawFeed && !sawReturn)
        reading.form = LineBreak::Unix;
    return reading;
}

// Piece sizes from 1 to 67 bytes, drawn from the input itself so that a failure replays exactly.
class Pieces {
public:
    explicit Pieces(std::string_view bytes)
        : m_state(0x9E3779B97F4A7C15ULL ^ bytes.size())
    {
        for (const char c : bytes)
            m_state = (m_state ^ static_cast<unsigned char>(c)) * 0x100000001B3ULL;
    }
    std::size_t next()
    {
        m_state ^= m_state << 13;
        m_state ^= m_state >> 7;
        m_state ^= m_state << 17;
        return 1 + m_state % 67;
    }

private:
    std::uint64_t m_state;
};

// Decodes the text after the mark as the reader does, the left-over bytes of a piece handed in again in
// front of the next piece.
Reading decodeInPieces(notes::NoteDecoder::Engine engine, std::string_view text, Pieces *pieces)
{
    notes::NoteDecoder decoder(engine);
    Reading reading;
    std::string pending;
    std::size_t fed = 0;
    for (;;) {
        const std::size_t take = pieces ? std::min(pieces->next(), text.size() - fed) : text.size() - fed;
        pending.append(text.substr(fed, take));
        fed += take;
        std::string room(pending.size(), '\0');
        const notes::DecodeStep step = decoder.decode(pending.data(), pending.size(), room.data());
        if (!step.ok)
            return {};
        check(step.consumed <= pending.size() && step.produced <= step.consumed, "decode step within bounds");
        reading.text.append(room.data(), step.produced);
        pending.erase(0, step.consumed);
        if (fed == text.size()) {
            reading.ok = pending.empty();
            reading.form = decoder.form();
            return reading.ok ? reading : Reading{};
        }
    }
}

bool same(const Reading &a, const Reading &b)
{
    return a.ok == b.ok && (!a.ok || (a.text == b.text && a.form == b.form));
}

std::string referenceFile(const std::string &text, LineBreak form)
{
    const notes::Separator separator = notes::separatorOf(form);
    std::string file = "\xEF\xBB\xBF";
    for (const char c : text) {
        if (c == '\n')
            file.append(separator.bytes, separator.size);
        else
            file += c;
    }
    return file;
}

std::string expanded(const std::string &text, LineBreak form, bool vector)
{
    const notes::Separator separator = notes::separatorOf(form);
    std::string out(text.size() * separator.size + notes::ExpandSlack, '\0');
    const std::size_t size = vector ? notes::expandLineFeedsVector(text.data(), text.size(), out.data(), separator)
                                    : notes::expandLineFeedsPortable(text.data(), text.size(), out.data(), separator);
    out.resize(size);
    return "\xEF\xBB\xBF" + out;
}

const QString &scratchFile()
{
    static const QTemporaryDir folder;
    static const QString path = folder.path() + QStringLiteral("/note.txt");
    return path;
}

QByteArray fileBytes(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<unreadable>");
}

void checkDecoding(std::string_view file, const Reading &expected)
{
    const std::string_view text = file.substr(0, 3) == "\xEF\xBB\xBF" ? file.substr(3) : file;
    Pieces pieces(file);
    check(same(decodeInPieces(notes::NoteDecoder::Engine::Portable, text, nullptr), expected),
          "portable engine, whole text, agrees with the reference");
    check(same(decodeInPieces(notes::NoteDecoder::Engine::Fastest, text, nullptr), expected),
          "fastest engine, whole text, agrees with the reference");
    check(same(decodeInPieces(notes::NoteDecoder::Engine::Portable, text, &pieces), expected),
          "portable engine, in pieces, agrees with the reference");
    check(same(decodeInPieces(notes::NoteDecoder::Engine::Fastest, text, &pieces), expected),
          "fastest engine, in pieces, agrees with the reference");
}

void checkReader(std::string_view file, const Reading &expected)
{
    {
        QFile out(scratchFile());
        check(out.open(QIODevice::WriteOnly | QIODevice::Truncate), "scratch file opens");
        check(out.write(file.data(), qint64(file.size())) == qint64(file.size()), "scratch file written");
    }
    notes::NoteText note{"untouched", LineBreak::Mac};
    const base::Result<> read = notes::readNote(scratchFile(), note);
    check(read.ok() == expected.ok, "the reader accepts exactly the valid notes");
    if (expected.ok) {
        check(note.text.toStdString() == expected.text && note.form == expected.form,
              "the reader gives the reference text and form");
    } else {
        check(note.text == "untouched" && note.form == LineBreak::Mac, "a refused read changes nothing");
        check(read.error()
                  == QStringLiteral("No mapping for the Unicode character exists in the target multi-byte code page"),
              "a refused read names the reason");
    }
}

// Every form writes the text back so that reading it gives the text again.
void checkRoundTrips(const std::string &text)
{
    for (const LineBreak form : {LineBreak::Dos, LineBreak::Unix, LineBreak::Mac, LineBreak::Unicode}) {
        const std::string file = referenceFile(text, form);
        check(expanded(text, form, false) == file, "portable expander writes the form's breaks");
        if (notes::hasAvx2())
            check(expanded(text, form, true) == file, "vector expander agrees with the portable one");
        const Reading again = referenceReading(file);
        const LineBreak detected = text.find('\n') == std::string::npos ? LineBreak::Dos : form;
        check(again.ok && again.text == text && again.form == detected, "a written note reads back unchanged");

        const base::Result<> written = notes::writeNote(scratchFile(), text.data(), text.size(), form);
        check(written.ok(), "the writer writes the note");
        check(fileBytes(scratchFile()).toStdString() == file, "the writer writes the mark and the form's breaks");
        notes::NoteText note;
        check(notes::readNote(scratchFile(), note).ok() && note.text.toStdString() == text && note.form == detected,
              "the note the writer wrote reads back unchanged");
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    const std::string_view file(reinterpret_cast<const char *>(data), size);
    const Reading expected = referenceReading(file);
    checkDecoding(file, expected);
    checkReader(file, expected);
    if (expected.ok)
        checkRoundTrips(expected.text);
    return 0;
}
