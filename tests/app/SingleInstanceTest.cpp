#include "RealProgram.h"
#include "support/Printers.h"

#include "support/Eventually.h"

#include <QDir>

#include <sys/stat.h>
#include <unistd.h>

#include <functional>

namespace {

using testsupport::PrintTo;

// A user that is not us (tests run as root): "nobody".
constexpr uid_t OtherUser = 65534;

const QString NoLockText = QStringLiteral("无法获得单实例锁,程序照常启动");

TEST_F(RealProgram, SecondStartEndsAtOnceWithZeroAndLeavesTheFirstRunning)
{
    auto first = start();
    ASSERT_EVENTUALLY_TRUE(lockIsHeld());
    auto second = start();
    expectEndsWithZero(*second);
    EXPECT_TRUE(second->readAllStandardOutput().isEmpty());
    EXPECT_EQ(first->state(), QProcess::Running);
    stop(*first);
}

TEST_F(RealProgram, StartSucceedsOnceTheFirstHasEnded)
{
    for (const bool killed : {false, true}) {
        auto first = start();
        ASSERT_EVENTUALLY_TRUE(lockIsHeld());
        killed ? first->kill() : first->terminate();
        ASSERT_TRUE(first->waitForFinished(10000));
        EXPECT_FALSE(lockIsHeld());

        auto next = start();
        ASSERT_EVENTUALLY_TRUE(lockIsHeld());
        EXPECT_EQ(next->state(), QProcess::Running) << (killed ? "after a kill" : "after an end");
        stop(*next);
    }
}

// A runtime folder that cannot serve: the lock moves to the user's own folder in the temporary folder, and
// still keeps a second copy out.
struct UnusableRuntime {
    const char *name;
    std::function<void(const QString &runtime, QProcessEnvironment &environment)> arrange;
};

class LockFallback : public RealProgram, public ::testing::WithParamInterface<UnusableRuntime> {};

TEST_P(LockFallback, UsesAFolderOfTheUsersOwnAndStillKeepsASecondCopyOut)
{
    QProcessEnvironment environment = this->environment();
    GetParam().arrange(m_runtime.path(), environment);

    auto first = start(environment);
    ASSERT_TRUE(waitUntilRunning(*first)) << first->readAllStandardError().toStdString();
    EXPECT_TRUE(lockIsHeld(fallbackLock()));
    struct stat folder;
    ASSERT_EQ(::lstat(QFile::encodeName(fallbackFolder()).constData(), &folder), 0);
    EXPECT_TRUE(S_ISDIR(folder.st_mode));
    EXPECT_EQ(folder.st_mode & 0777, 0700u);
    const QString error = QString::fromLocal8Bit(first->readAllStandardError());
    EXPECT_FALSE(error.contains(NoLockText)) << error.toStdString();

    auto second = start(environment);
    expectEndsWithZero(*second);
    EXPECT_EQ(first->state(), QProcess::Running);
    stop(*first);
}

INSTANTIATE_TEST_SUITE_P(
    App, LockFallback,
    ::testing::Values(UnusableRuntime{"runtime_folder_unset",
                                      [](const QString &, QProcessEnvironment &environment) {
                                          environment.remove(QStringLiteral("XDG_RUNTIME_DIR"));
                                      }},
                      UnusableRuntime{"runtime_folder_a_file",
                                      [](const QString &runtime, QProcessEnvironment &environment) {
                                          const QString file = runtime + QStringLiteral("/file");
                                          QFile(file).open(QIODevice::WriteOnly);
                                          environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), file);
                                      }},
                      // As after `su`: the variable still names the other user's folder. Root may write anywhere, so
                      // the owner is what tells the folder apart.
                      UnusableRuntime{"runtime_folder_of_another_user",
                                      [](const QString &runtime, QProcessEnvironment &) {
                                          ASSERT_EQ(
                                              ::chown(QFile::encodeName(runtime).constData(), OtherUser, OtherUser), 0);
                                      }},
                      UnusableRuntime{"runtime_folder_open_to_all",
                                      [](const QString &runtime, QProcessEnvironment &) {
                                          ASSERT_EQ(::chmod(QFile::encodeName(runtime).constData(), 01777), 0);
                                      }},
                      UnusableRuntime{"lock_file_of_another_user",
                                      [](const QString &runtime, QProcessEnvironment &) {
                                          const QByteArray lock =
                                              QFile::encodeName(runtime + QStringLiteral("/Quillmere.lock"));
                                          QFile(QString::fromLocal8Bit(lock)).open(QIODevice::WriteOnly);
                                          ASSERT_EQ(::chown(lock.constData(), OtherUser, OtherUser), 0);
                                      }},
                      UnusableRuntime{"lock_file_a_link",
                                      [](const QString &runtime, QProcessEnvironment &) {
                                          ASSERT_TRUE(QFile::link(runtime + QStringLiteral("/elsewhere"),
                                                                  runtime + QStringLiteral("/Quillmere.lock")));
                                      }}),
    testsupport::RowName());

// A runtime folder that does not exist yet is made (Qt would make it anyway), and the lock stays there.
TEST_F(RealProgram, MissingRuntimeFolderIsMadeAndHoldsTheLock)
{
    QProcessEnvironment environment = this->environment();
    const QString runtime = m_runtime.path() + QStringLiteral("/not-yet");
    environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtime);

    auto first = start(environment);
    ASSERT_TRUE(waitUntilRunning(*first));
    EXPECT_TRUE(lockIsHeld(runtime + QStringLiteral("/Quillmere.lock")));
    auto second = start(environment);
    expectEndsWithZero(*second);
    stop(*first);
}

// Another local user prepares the fallback so that we could never lock it: the program starts all the same
// and says why on standard error.
struct BlockedFallback {
    const char *name;
    std::function<void(const QString &folder)> arrange;
};

class NoLockAtAll : public RealProgram, public ::testing::WithParamInterface<BlockedFallback> {};

TEST_P(NoLockAtAll, StartsAnywayAndSaysSoOnStandardError)
{
    QProcessEnvironment environment = this->environment();
    environment.remove(QStringLiteral("XDG_RUNTIME_DIR"));
    GetParam().arrange(fallbackFolder());

    auto first = start(environment);
    ASSERT_TRUE(waitUntilRunning(*first));
    const QString error = QString::fromLocal8Bit(first->readAllStandardError());
    EXPECT_TRUE(error.contains(NoLockText)) << error.toStdString();
    EXPECT_TRUE(error.contains(fallbackFolder())) << error.toStdString();
    EXPECT_FALSE(lockIsHeld(fallbackLock()));
    stop(*first);
}

INSTANTIATE_TEST_SUITE_P(
    App, NoLockAtAll,
    ::testing::Values(
        BlockedFallback{"folder_of_another_user",
                        [](const QString &folder) {
                            ASSERT_TRUE(QDir().mkpath(folder));
                            ASSERT_EQ(::chown(QFile::encodeName(folder).constData(), OtherUser, OtherUser), 0);
                        }},
        BlockedFallback{"folder_open_to_all",
                        [](const QString &folder) {
                            ASSERT_TRUE(QDir().mkpath(folder));
                            ASSERT_EQ(::chmod(QFile::encodeName(folder).constData(), 0777), 0);
                        }},
        BlockedFallback{"folder_a_link_to_another_folder",
                        [](const QString &folder) {
                            ASSERT_TRUE(QDir().mkpath(folder + QStringLiteral("-target")));
                            ::chmod(QFile::encodeName(folder + QStringLiteral("-target")).constData(), 0700);
                            ASSERT_TRUE(QFile::link(folder + QStringLiteral("-target"), folder));
                        }},
        BlockedFallback{"lock_file_of_another_user",
                        [](const QString &folder) {
                            ASSERT_TRUE(QDir().mkpath(folder));
                            ::chmod(QFile::encodeName(folder).constData(), 0700);
                            const QString lock = folder + QStringLiteral("/Quillmere.lock");
                            QFile(lock).open(QIODevice::WriteOnly);
                            ASSERT_EQ(::chown(QFile::encodeName(lock).constData(), OtherUser, OtherUser), 0);
                        }}),
    testsupport::RowName());

} // namespace
