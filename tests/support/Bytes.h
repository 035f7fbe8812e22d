#pragma once

#include <QByteArray>
#include <QString>

#include <gtest/gtest.h>

namespace testsupport {

// EF BB BF, which every note the program writes starts with.
inline const QByteArray ByteOrderMark("\xEF\xBB\xBF");

// EXPECT_TRUE(sameBytes(expected, actual)): on a difference, says where the first one is and shows a few
// bytes around it from both sides, so a wrong byte in megabytes is found without printing them all.
testing::AssertionResult sameBytes(const QByteArray &expected, const QByteArray &actual);

// Writes bytes as they are (no text mode), replacing the file; a failure of the test if it cannot.
void writeBytes(const QString &path, const QByteArray &bytes);
// The file's bytes, or "<missing>" when it cannot be read, so a comparison shows the difference.
QByteArray readBytes(const QString &path);

// Waits until the clock that stamps files has passed the change time of path, so the next change of that file
// gets a later change time (file times advance in coarse ticks of a few milliseconds).
void waitForFileClockPast(const QString &path);

} // namespace testsupport
