#pragma once

#include <QProcess>
#include <QString>
#include <QStringList>

#include <gtest/gtest.h>

namespace testsupport {

// A test that holds only in a process of its own (started from another folder, on another screen) is named
// DISABLED_...: an ordinary run of its program passes over it, CTest does not list it (tests/CMakeLists.txt
// leaves such tests out of the discovery), and its parent test runs the program again for just that test,
// with child's environment and working folder as the parent set them.
inline void expectChildTestPasses(QProcess &child, const QString &program, const QString &filter)
{
    child.start(program,
                {QStringLiteral("--gtest_also_run_disabled_tests"), QStringLiteral("--gtest_filter=") + filter});
    ASSERT_TRUE(child.waitForFinished(60000));
    const QString output = QString::fromUtf8(child.readAllStandardOutput());
    EXPECT_EQ(child.exitCode(), 0) << output.toStdString();
    EXPECT_TRUE(output.contains(QStringLiteral("[  PASSED  ] 1 test"))) << output.toStdString();
}

} // namespace testsupport
