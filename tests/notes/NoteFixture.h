#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <ostream>

#include "notes/NoteFile.h"
#include "notes/Utf8.h"
#include "support/Bytes.h"
#include "support/Printers.h"

namespace notes {
// Lets failures print the form by name.
void PrintTo(LineBreak form, std::ostream *out);
void PrintTo(NoteDecoder::Engine engine, std::ostream *out);
} // namespace notes

namespace notes::test {

using testsupport::ByteOrderMark;
using testsupport::readBytes;
using testsupport::SameBytes;

// Bytes written as hexadecimal pairs, spaces allowed: "EF BB BF 61".
QByteArray hex(const char *pairs);

// A fresh folder per test for note files.
class NoteFolder {
public:
    QString path(const QString &name) const;
    QString writeFile(const QString &name, const QByteArray &bytes) const;
    QStringList entries() const;

private:
    QTemporaryDir m_dir;
};

} // namespace notes::test
