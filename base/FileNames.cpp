#include "base/FileNames.h"
#include "base/Utf8Sequence.h"

#include <QStringDecoder>

#include <algorithm>

namespace base {
namespace {

// The length of the well-formed UTF-8 sequence at p, or 0 when the bytes there do not form one.
int sequenceLength(const unsigned char *p, const unsigned char *end)
{
    char32_t code;
    return utf8Sequence(p, end, code);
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

QByteArray cutNameBytes(QByteArrayView name, qsizetype maxBytes)
{
    const auto *begin = reinterpret_cast<const unsigned char *>(name.data());
    const auto *end = begin + name.size();
    const auto *p = begin;
    while (p < end) {
        const int length = std::max(sequenceLength(p, end), 1);
        if (p + length - begin > maxBytes)
            break;
        p += length;
    }
    return name.first(p - begin).toByteArray();
}

QString cutFileName(QStringView name, qsizetype maxBytes)
{
    return decodeFileName(cutNameBytes(encodeFileName(name), maxBytes));
}

} // namespace base
