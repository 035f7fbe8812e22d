#pragma once

#include <QByteArray>
#include <QString>

#include <gtest/gtest.h>

namespace testsupport {

// EF BB BF, which every note the program writes starts with.
inline const QByteArray ByteOrderMark("\xEF\xBB\xBF");

// EXPECT_TRUE(SameBytes(expected, actual)): on a difference, says where the first one is and shows a few
// bytes around it from both sides, so a wrong byte in megabytes is found without printing them all.
testing::AssertionResult SameBytes(const QByteArray &expected, const QByteArray &actual);

// Writes bytes as they are (no text mode), replacing the file; a failure of the test if it cannot.
void writeBytes(const QString &path, const QByteArray &bytes);
// The file's bytes, or "<missing>" when it cannot be read, so a comparison shows the difference.
QByteArray readBytes(const QString &path);

} // namespace testsupport
