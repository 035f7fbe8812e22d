#include "RealProgram.h"
#include "support/Printers.h"

#include "library/LibraryLock.h"

#include <QDir>

#include <sys/stat.h>

#include <functional>

namespace {

using testsupport::PrintTo;

using library::FolderIdentity;
using library::LibraryLock;
using Outcome = LibraryLock::Outcome;

} // namespace

namespace library {
void PrintTo(const FolderIdentity &folder, std::ostream *out)
{
    *out << "device " << folder.device << " inode " << folder.inode;
}
} // namespace library

namespace {

FolderIdentity identityOf(const QString &folder)
{
    struct stat status = {};
    EXPECT_EQ(::stat(QFile::encodeName(folder).constData(), &status), 0) << folder.toStdString();
    return {status.st_dev, status.st_ino};
}

// A program folder of its own; its library "Data" is made by each test as it needs it.
class LibraryLockTest : public ::testing::Test {
protected:
    QTemporaryDir m_install;

    QString install() const { return m_install.path(); }
    QString dataRoot() const { return install() + QStringLiteral("/Data/"); }
    void makeLibrary() const { ASSERT_TRUE(QDir().mkpath(install() + QStringLiteral("/Data"))); }
};

// Every path that reaches the library reaches its one lock.
struct PathToLibrary {
    const char *name;
    std::function<QString(const QString &install)> arrange; // gives the second copy's library path
};

class SecondLock : public LibraryLockTest, public ::testing::WithParamInterface<PathToLibrary> {};

TEST_P(SecondLock, IsRefusedAndNamesTheFolderTheFirstHolds)
{
    makeLibrary();
    LibraryLock first;
    ASSERT_EQ(first.acquire(dataRoot()), Outcome::Acquired);
    EXPECT_EQ(first.meetingFolders().front(), identityOf(install() + QStringLiteral("/Data")));

    LibraryLock second;
    EXPECT_EQ(second.acquire(GetParam().arrange(install())), Outcome::HeldByAnotherCopy);
    ASSERT_EQ(second.meetingFolders().size(), 1u);
    EXPECT_EQ(second.meetingFolders().front(), first.meetingFolders().front());
}

INSTANTIATE_TEST_SUITE_P(
    App, SecondLock,
    ::testing::Values(PathToLibrary{"same_path",
                                    [](const QString &install) { return install + QStringLiteral("/Data/"); }},
                      PathToLibrary{"without_the_final_slash",
                                    [](const QString &install) { return install + QStringLiteral("/Data"); }},
                      PathToLibrary{"with_dot_dot_on_the_way",
                                    [](const QString &install) { return install + QStringLiteral("/Data/../Data/"); }},
                      // Another installation whose library is a link to ours, as a user shares one library between two.
                      PathToLibrary{"another_program_folder_linking_the_library",
                                    [](const QString &install) {
                                        const QString other = install + QStringLiteral("/other");
                                        EXPECT_TRUE(QDir().mkpath(other));
                                        EXPECT_TRUE(QFile::link(install + QStringLiteral("/Data"),
                                                                other + QStringLiteral("/Data")));
                                        return other + QStringLiteral("/Data/");
                                    }},
                      PathToLibrary{"a_link_to_the_program_folder",
                                    [](const QString &install) {
                                        EXPECT_TRUE(QFile::link(install, install + QStringLiteral("/linked")));
                                        return install + QStringLiteral("/linked/Data/");
                                    }}),
    testsupport::RowName());

// No library to lock yet: the program can start without one and create it. The folder that would hold it
// stands in, and still keeps a second copy out once the library exists.
struct LibraryNotThere {
    const char *name;
    std::function<void(const QString &data)> arrange;
};

class NoLibraryYet : public LibraryLockTest, public ::testing::WithParamInterface<LibraryNotThere> {};

TEST_P(NoLibraryYet, IsClaimedThroughItsFolderAlsoAfterItIsMade)
{
    const QString data = install() + QStringLiteral("/Data");
    GetParam().arrange(data);
    LibraryLock first;
    ASSERT_EQ(first.acquire(dataRoot()), Outcome::Acquired);
    EXPECT_EQ(first.meetingFolders(), std::vector<FolderIdentity>{identityOf(install())});

    LibraryLock whileMissing;
    EXPECT_EQ(whileMissing.acquire(dataRoot()), Outcome::HeldByAnotherCopy);

    // The new top-level folder command makes the library.
    QFile::remove(data);
    ASSERT_TRUE(QDir().mkpath(data));
    LibraryLock afterMade;
    EXPECT_EQ(afterMade.acquire(dataRoot()), Outcome::HeldByAnotherCopy);
    EXPECT_EQ(afterMade.meetingFolders(), first.meetingFolders());
}

INSTANTIATE_TEST_SUITE_P(
    App, NoLibraryYet,
    ::testing::Values(LibraryNotThere{"missing", [](const QString &) {}},
                      LibraryNotThere{"a_file_in_its_place",
                                      [](const QString &data) { ASSERT_TRUE(QFile(data).open(QIODevice::WriteOnly)); }},
                      LibraryNotThere{
                          "a_dangling_link",
                          [](const QString &data) { ASSERT_TRUE(QFile::link(data + QStringLiteral("-gone"), data)); }}),
    testsupport::RowName());

// The library moved away (by hand or by a sync tool) under the copy that holds it: a start now finds no
// library, and still meets the first copy in the folder that held it.
TEST_F(LibraryLockTest, LibraryMovedAwayUnderTheHolderStillKeepsASecondCopyOut)
{
    makeLibrary();
    LibraryLock first;
    ASSERT_EQ(first.acquire(dataRoot()), Outcome::Acquired);
    ASSERT_TRUE(QDir(install()).rename(QStringLiteral("Data"), QStringLiteral("Data-moved")));

    LibraryLock second;
    EXPECT_EQ(second.acquire(dataRoot()), Outcome::HeldByAnotherCopy);
    EXPECT_EQ(second.meetingFolders(), std::vector<FolderIdentity>{identityOf(install())});
}

TEST_F(LibraryLockTest, IsFreeAgainOnceTheHolderIsGone)
{
    makeLibrary();
    {
        LibraryLock first;
        ASSERT_EQ(first.acquire(dataRoot()), Outcome::Acquired);
    }
    LibraryLock next;
    EXPECT_EQ(next.acquire(dataRoot()), Outcome::Acquired);
}

// A program we start (the text editor hand-off) must not inherit the lock and keep holding it after us.
TEST_F(LibraryLockTest, IsNotInheritedByAProgramWeStart)
{
    for (const bool libraryExists : {true, false}) {
        QTemporaryDir install;
        const QString root = install.path() + QStringLiteral("/Data/");
        if (libraryExists) {
            ASSERT_TRUE(QDir().mkpath(root));
        }
        QProcess child;
        {
            LibraryLock first;
            ASSERT_EQ(first.acquire(root), Outcome::Acquired);
            child.start(QStringLiteral("cat"), {}); // lives until its input ends
            ASSERT_TRUE(child.waitForStarted());
        }
        LibraryLock next;
        EXPECT_EQ(next.acquire(root), Outcome::Acquired) << (libraryExists ? "library" : "its folder");
        child.closeWriteChannel();
        ASSERT_TRUE(child.waitForFinished());
    }
}

TEST_F(LibraryLockTest, NoFolderToLockIsUnusableAndSaysWhichAndWhy)
{
    LibraryLock lock;
    EXPECT_EQ(lock.acquire(install() + QStringLiteral("/missing/Data/")), Outcome::Unusable);
    EXPECT_TRUE(lock.problem().contains(install() + QStringLiteral("/missing"))) << lock.problem().toStdString();
    EXPECT_TRUE(lock.problem().contains(QStringLiteral("No such file or directory"))) << lock.problem().toStdString();
}

} // namespace
