#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <ctime>
#include <functional>
#include <ostream>

#include "notes/AtomicReplace.h"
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
using testsupport::sameBytes;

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

// A name of exactly the given number of bytes, ending in ".txt", made of one repeated character.
QString nameOfBytes(int bytes, const QString &character);

// Runs change once, as another program would act, at the given moment of the next commit of a note.
class AtMoment {
public:
    AtMoment(AtomicReplace::Moment moment, std::function<void()> change);
    ~AtMoment();
    AtMoment(const AtMoment &) = delete;
    AtMoment &operator=(const AtMoment &) = delete;

private:
    AtomicReplace::Moment m_moment;
};

// Waits until the clock that stamps files has moved past time, so the next change of a file gets a later
// change time than a file stamped at time (file times advance in coarse ticks of a few milliseconds).
void waitForTimestampTick(const timespec &time);

} // namespace notes::test
