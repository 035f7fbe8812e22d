#pragma once

#include <gtest/gtest.h>

#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <csignal>
#include <memory>
#include <string>

// Puts the program built here into folder (a hard link where it can, a copy where not) and gives its path.
// The library is the folder "Data" beside the executable, so each folder has a library of its own.
inline QString installProgram(const QString &folder)
{
    const QString program = folder + QStringLiteral("/quillmere");
    if (::link(QUILLMERE_EXECUTABLE, QFile::encodeName(program).constData()) != 0) {
        EXPECT_TRUE(QFile::copy(QStringLiteral(QUILLMERE_EXECUTABLE), program)) << program.toStdString();
        QFile(program).setPermissions(QFile(QStringLiteral(QUILLMERE_EXECUTABLE)).permissions());
    }
    return program;
}

// The real program, started as a user starts it, each test with its own runtime and temporary folders so
// its per-user lock is its own, and its own program folder so its library is its own.
class RealProgram : public ::testing::Test {
protected:
    QTemporaryDir m_runtime;
    QTemporaryDir m_temp;
    QTemporaryDir m_install;
    QString m_program = installProgram(m_install.path());

    QString library() const { return m_install.path() + QStringLiteral("/Data"); }

    QString runtimeLock() const { return m_runtime.path() + QStringLiteral("/Quillmere.lock"); }
    QString fallbackFolder() const { return m_temp.path() + QStringLiteral("/Quillmere-%1").arg(::geteuid()); }
    QString fallbackLock() const { return fallbackFolder() + QStringLiteral("/Quillmere.lock"); }

    QProcessEnvironment environment() const
    {
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), m_runtime.path());
        environment.insert(QStringLiteral("TMPDIR"), m_temp.path());
        environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        return environment;
    }

    std::unique_ptr<QProcess> start(const QProcessEnvironment &environment, const QString &program)
    {
        auto process = std::make_unique<QProcess>();
        process->setProcessEnvironment(environment);
        process->setWorkingDirectory(m_runtime.path());
        process->start(program, {});
        EXPECT_TRUE(process->waitForStarted(10000));
        return process;
    }
    std::unique_ptr<QProcess> start(const QProcessEnvironment &environment) { return start(environment, m_program); }
    std::unique_ptr<QProcess> start() { return start(environment()); }

    // The window exists once the program catches SIGTERM: it starts doing so right after creating it.
    static bool catchesTermination(const QProcess &process)
    {
        QFile status(QStringLiteral("/proc/%1/status").arg(process.processId()));
        if (!status.open(QIODevice::ReadOnly))
            return false;
        for (const QByteArray &line : status.readAll().split('\n')) {
            if (line.startsWith("SigCgt:"))
                return (line.mid(7).trimmed().toULongLong(nullptr, 16) >> (SIGTERM - 1)) & 1;
        }
        return false;
    }

    static bool waitUntilRunning(QProcess &process)
    {
        return QTest::qWaitFor([&] { return process.state() != QProcess::Running || catchesTermination(process); },
                               20000)
               && process.state() == QProcess::Running;
    }

    // True when some process holds the lock file at path.
    static bool lockIsHeld(const QString &path)
    {
        const int fd = ::open(QFile::encodeName(path).constData(), O_RDWR | O_CLOEXEC);
        if (fd < 0)
            return false;
        const bool held = ::flock(fd, LOCK_EX | LOCK_NB) != 0;
        ::close(fd);
        return held;
    }
    bool lockIsHeld() const { return lockIsHeld(runtimeLock()); }

    static void expectEndsWithZero(QProcess &process)
    {
        ASSERT_TRUE(process.waitForFinished(20000));
        EXPECT_EQ(process.exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(process.exitCode(), 0);
    }

    static void stop(QProcess &process)
    {
        process.kill();
        process.waitForFinished();
    }
};
