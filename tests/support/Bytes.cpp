#include "support/Bytes.h"

#include <QFile>

#include <ctime>
#include <sys/stat.h>

#include <algorithm>

namespace testsupport {

namespace {

constexpr qsizetype ContextBytes = 8;

// The bytes from offset - ContextBytes to offset + ContextBytes, as hexadecimal pairs with the byte at
// offset in brackets: "61 62 [63] 64".
std::string around(const QByteArray &bytes, qsizetype offset)
{
    std::string text;
    const qsizetype first = std::max<qsizetype>(0, offset - ContextBytes);
    const qsizetype end = std::min(bytes.size(), offset + ContextBytes + 1);
    if (first > 0)
        text += "... ";
    for (qsizetype i = first; i < end; ++i) {
        const std::string pair = QByteArray(1, bytes[i]).toHex().toUpper().toStdString();
        text += i == offset ? "[" + pair + "]" : pair;
        if (i + 1 < end)
            text += ' ';
    }
    if (offset >= bytes.size())
        text += offset == 0 ? "[end]" : " [end]";
    if (end < bytes.size())
        text += " ...";
    return text;
}

} // namespace

testing::AssertionResult sameBytes(const QByteArray &expected, const QByteArray &actual)
{
    const qsizetype common = std::min(expected.size(), actual.size());
    qsizetype offset = 0;
    while (offset < common && expected[offset] == actual[offset])
        ++offset;
    if (offset == common && expected.size() == actual.size())
        return testing::AssertionSuccess();
    return testing::AssertionFailure() << "the bytes differ first at offset " << offset << " (expected "
                                       << expected.size() << " bytes, got " << actual.size()
                                       << ")\n  expected: " << around(expected, offset)
                                       << "\n    actual: " << around(actual, offset);
}

void writeBytes(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(bytes) != bytes.size())
        ADD_FAILURE() << "cannot write the test fixture " << path.toStdString() << ": "
                      << file.errorString().toStdString();
}

QByteArray readBytes(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return QByteArray("<missing>");
    return file.readAll();
}

void waitForFileClockPast(const QString &path)
{
    struct stat status {};
    ASSERT_EQ(::stat(QFile::encodeName(path).constData(), &status), 0) << path.toStdString();
    timespec now{};
    do
        ::clock_gettime(CLOCK_REALTIME_COARSE, &now);
    while (now.tv_sec < status.st_ctim.tv_sec
           || (now.tv_sec == status.st_ctim.tv_sec && now.tv_nsec <= status.st_ctim.tv_nsec));
}

} // namespace testsupport
