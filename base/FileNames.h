#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <QStringView>

// File names and paths are bytes to the kernel and need not be UTF-8. A path travels through the program as a
// QString that keeps those bytes exactly: well-formed UTF-8 is decoded as usual, and every byte of an
// ill-formed sequence becomes the lone surrogate U+DC00 + byte (the "surrogate escape" Python uses). Strict
// UTF-8 never encodes a surrogate, so the mapping back is exact: `bad\xff.txt` and `bad\xef\xbf\xbd.txt` stay
// two names. Every file operation encodes with encodeFileName, never QFile::encodeName, which is lossy.
namespace base {

QString decodeFileName(QByteArrayView bytes);
QByteArray encodeFileName(QStringView name);

// The name or path as the user sees it: each escaped byte shown as U+FFFD.
QString shownFileName(QStringView name);

// The most bytes one name may take in a folder (NAME_MAX on Linux).
inline constexpr qsizetype MaxNameBytes = 255;

// The longest start of the name's bytes that takes at most maxBytes and ends at a character: a well-formed
// UTF-8 sequence is kept or dropped whole, a byte outside one counts as a character of its own.
QByteArray cutNameBytes(QByteArrayView name, qsizetype maxBytes);
// The same cut for a name decoded by decodeFileName.
QString cutFileName(QStringView name, qsizetype maxBytes);

// True when unit stands for one raw byte of an ill-formed name.
constexpr bool isEscapedByte(char16_t unit)
{
    return unit >= 0xDC80 && unit <= 0xDCFF;
}

} // namespace base
