#include "base/FileNames.h"

#include <QStringDecoder>

namespace base {
namespace {

bool isContinuation(unsigned char byte)
{
    return (byte & 0xC0) == 0x80;
}

// The length of the well-formed UTF-8 sequence at p, or 0 when the bytes there do not form one (overlong
// forms, encoded surrogates, code points beyond U+10FFFF, stray or missing continuation bytes).
int sequenceLength(const unsigned char *p, const unsigned char *end)
{
    const unsigned char lead = *p;
    if (lead < 0x80)
        return 1;
    const int length = lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : 2;
    if (lead < 0xC2 || lead > 0xF4 || end - p < length)
        return 0;
    char32_t code = lead & (0x7F >> length);
    for (int i = 1; i < length; ++i) {
        if (!isContinuation(p[i]))
            return 0;
        code = code << 6 | (p[i] & 0x3F);
    }
    const char32_t smallest = length == 2 ? 0x80 : length == 3 ? 0x800 : 0x10000;
    if (code < smallest || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF))
        return 0;
    return length;
}

} // namespace

QString decodeFileName(QByteArrayView bytes)
{
    QString name;
    name.reserve(bytes.size());
    const auto *p = reinterpret_cast<const unsigned char *>(bytes.data());
    const auto *end = p + bytes.size();
    while (p < end) {
        const auto *run = p;
        int length = 0;
        while (p < end && (length = sequenceLength(p, end)) > 0)
            p += length;
        if (p > run)
            name += QString::fromUtf8(reinterpret_cast<const char *>(run), p - run);
        if (p < end)
            name += QChar(char16_t(0xDC00 + *p++));
    }
    return name;
}

QByteArray encodeFileName(QStringView name)
{
    QByteArray bytes;
    bytes.reserve(name.size() * 3);
    qsizetype runStart = 0;
    const auto flushRun = [&](qsizetype runEnd) {
        if (runEnd > runStart)
            bytes += name.sliced(runStart, runEnd - runStart).toUtf8();
    };
    for (qsizetype i = 0; i < name.size(); ++i) {
        const char16_t unit = name[i].unicode();
        const bool paired = i > 0 && QChar::isHighSurrogate(name[i - 1].unicode());
        if (isEscapedByte(unit) && !paired) {
            flushRun(i);
            bytes += char(unit - 0xDC00);
            runStart = i + 1;
        }
    }
    flushRun(name.size());
    return bytes;
}

QString shownFileName(QStringView name)
{
    QString shown = name.toString();
    for (qsizetype i = 0; i < shown.size(); ++i) {
        const bool paired = i > 0 && QChar::isHighSurrogate(shown[i - 1].unicode());
        if (isEscapedByte(shown[i].unicode()) && !paired)
            shown[i] = QChar::ReplacementCharacter;
    }
    return shown;
}

} // namespace base
