// Installs the program already built in this build folder into temporary folders, as scripts/run and
// packagers do (`cmake --install`), and checks that the user's library survives every step.
#include "app/StartUp.h"
#include "support/Printers.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QCryptographicHash>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QIcon>
#include <QImage>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <functional>
#include <map>
#include <ostream>
#include <string>
#include <utility>

namespace {

using testsupport::PrintTo;

const QString SourceDir = QStringLiteral(QUILLMERE_SOURCE_DIR);
const QString BuildDir = QStringLiteral(QUILLMERE_BUILD_DIR);
const QString CMake = QStringLiteral(QUILLMERE_CMAKE_COMMAND);
const QString Generator = QStringLiteral(QUILLMERE_CMAKE_GENERATOR);
const QString SampleLibrary = SourceDir + QStringLiteral("/sample/Data");
const QString SomeNote = QStringLiteral("工作/周计划.txt");

struct Outcome {
    int exitCode = -1;
    QString output;
};

Outcome run(const QString &program, const QStringList &arguments, const QProcessEnvironment &environment)
{
    QProcess process;
    process.setProcessEnvironment(environment);
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.start(program, arguments);
    if (!process.waitForFinished(120000))
        return {-1, QStringLiteral("did not finish: ") + process.errorString()};
    const int code = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    return {code, QString::fromLocal8Bit(process.readAll())};
}

QByteArray contents(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<unreadable>");
}

// What a file holds, readable in a failure: short files as they are, long ones by size and hash.
std::string summary(const QByteArray &bytes)
{
    if (bytes.size() <= 200)
        return bytes.toStdString();
    return std::to_string(bytes.size()) + " bytes, sha256 "
           + QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex().left(16).toStdString();
}

using Snapshot = std::map<std::string, std::string>;

// Every file and folder below `root` (links not followed), each with its bytes: what a user would miss.
Snapshot snapshot(const QString &root)
{
    Snapshot entries;
    QDirIterator it(root, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QFileInfo entry(it.next());
        const std::string name = QDir(root).relativeFilePath(entry.filePath()).toStdString();
        entries[name] = entry.isSymLink() ? "-> " + entry.symLinkTarget().toStdString()
                        : entry.isDir()   ? std::string("<folder>")
                                          : summary(contents(entry.filePath()));
    }
    return entries;
}

// The sample library as a user should get it: the notes and attachments, nothing that only serves the
// checkout.
Snapshot expectedSample()
{
    Snapshot entries = snapshot(SampleLibrary);
    entries.erase(".gitattributes");
    return entries;
}

// A portable folder in a temporary place whose name has a space, as many home folders do.
class Install : public ::testing::Test {
protected:
    QTemporaryDir m_dir;
    const QString m_prefix = m_dir.filePath(QStringLiteral("My Quillmere"));
    const QString m_library = m_prefix + QStringLiteral("/Data");

    void install()
    {
        const QStringList arguments = {QStringLiteral("--install"), BuildDir, QStringLiteral("--prefix"), m_prefix};
        const Outcome outcome = run(CMake, arguments, QProcessEnvironment::systemEnvironment());
        ASSERT_EQ(outcome.exitCode, 0) << outcome.output.toStdString();
    }
};

TEST_F(Install, PlacesTheProgramBesideTheSampleLibraryAndNoCheckoutFile)
{
    install();
    EXPECT_TRUE(QFileInfo(m_prefix + QStringLiteral("/quillmere")).isExecutable());
    EXPECT_TRUE(QFileInfo(m_prefix + QStringLiteral("/install-desktop-entry")).isExecutable());
    EXPECT_TRUE(QFileInfo::exists(m_prefix + QStringLiteral("/quillmere.desktop.in")));
    EXPECT_EQ(snapshot(m_library), expectedSample());
}

TEST_F(Install, ReplacesTheProgram)
{
    install();
    const Snapshot installed = snapshot(m_prefix);
    const QString program = m_prefix + QStringLiteral("/quillmere");
    QFile stale(program);
    ASSERT_TRUE(stale.open(QIODevice::WriteOnly | QIODevice::Truncate));
    stale.write("an older build");
    stale.close();

    install();
    EXPECT_EQ(snapshot(m_prefix), installed);
}

// What the user did to the library between two installs; the second install must leave it exactly so.
struct LibraryCase {
    const char *name;
    std::function<void(const QString &library, const QString &elsewhere)> change;
};

class Reinstall : public Install, public ::testing::WithParamInterface<LibraryCase> {};

TEST_P(Reinstall, LeavesTheLibraryAsTheUserLeftIt)
{
    install();
    const QString elsewhere = m_dir.filePath(QStringLiteral("elsewhere"));
    GetParam().change(m_library, elsewhere);
    const Snapshot before = snapshot(m_dir.path());

    install();
    EXPECT_EQ(snapshot(m_dir.path()), before);
}

void writeFile(const QString &path, const QByteArray &bytes)
{
    QDir().mkpath(QFileInfo(path).path());
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate)) << path.toStdString();
    file.write(bytes);
}

const LibraryCase libraryCases[] = {
    {"changed_note", [](const QString &library,
                        const QString &) { writeFile(library + '/' + SomeNote, "\xEF\xBB\xBFmy own words\r\n"); }},
    {"deleted_note", [](const QString &library, const QString &) { QFile::remove(library + '/' + SomeNote); }},
    {"emptied_library",
     [](const QString &library, const QString &) {
         QDir(library).removeRecursively();
         QDir().mkpath(library);
     }},
    {"library_moved_behind_a_link",
     [](const QString &library, const QString &elsewhere) {
         QDir().mkpath(elsewhere);
         QDir(library).removeRecursively();
         writeFile(elsewhere + QStringLiteral("/Data/mine.txt"), "mine");
         QFile::link(elsewhere + QStringLiteral("/Data"), library);
     }},
    {"link_to_an_unmounted_library",
     [](const QString &library, const QString &elsewhere) {
         QDir(library).removeRecursively();
         QFile::link(elsewhere + QStringLiteral("/Data"), library);
     }},
};

INSTANTIATE_TEST_SUITE_P(Table, Reinstall, ::testing::ValuesIn(libraryCases), testsupport::RowName());

// The per-user desktop entry written by the installed script, in a private home.
class DesktopEntry : public Install {
protected:
    QTemporaryDir m_home;
    const QString m_entry = m_home.filePath(QStringLiteral(".local/share/applications/quillmere.desktop"));
    const QString m_icon = m_home.filePath(QStringLiteral(".local/share/icons/hicolor/scalable/apps/quillmere.svg"));

    QProcessEnvironment home() const
    {
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("HOME"), m_home.path());
        environment.remove(QStringLiteral("XDG_DATA_HOME"));
        environment.insert(QStringLiteral("QUILLMERE_HOME"), m_prefix);
        return environment;
    }

    void runInstalled(const QStringList &arguments = {})
    {
        const Outcome outcome = run(m_prefix + QStringLiteral("/install-desktop-entry"), arguments, home());
        ASSERT_EQ(outcome.exitCode, 0) << outcome.output.toStdString();
    }

    static bool canValidate()
    {
        return !QStandardPaths::findExecutable(QStringLiteral("desktop-file-validate")).isEmpty();
    }

    // desktop-file-validate's complaints about the entry; empty when it is valid.
    QString complaints() const
    {
        const Outcome outcome =
            run(QStringLiteral("desktop-file-validate"), {QStringLiteral("--no-hints"), m_entry}, home());
        return outcome.exitCode == 0 ? outcome.output : QStringLiteral("failed: ") + outcome.output;
    }

    QString value(const QString &key) const
    {
        for (const QByteArray &line : contents(m_entry).split('\n'))
            if (line.startsWith(key.toUtf8() + '='))
                return QString::fromUtf8(line.mid(key.size() + 1));
        return QStringLiteral("<missing>");
    }
};

// Splits an Exec value into arguments the way a desktop reads it: string escapes first, then the command
// line's rules: arguments separated by spaces, reserved characters only inside double quotes (where a
// backslash escapes the next character), percent signs doubled.
QStringList execArguments(const QString &exec)
{
    QString line;
    for (qsizetype i = 0; i < exec.size(); ++i)
        line += exec[i] == '\\' && i + 1 < exec.size() && exec[i + 1] == '\\' ? exec[++i] : exec[i];
    const QString reserved = QStringLiteral("\t\n\"'\\><~|&;$*?#()`");
    QStringList arguments;
    QString argument;
    bool quoted = false;
    for (qsizetype i = 0; i < line.size(); ++i) {
        const QChar c = line[i];
        const bool escaped =
            (c == '%' && i + 1 < line.size() && line[i + 1] == '%') || (quoted && c == '\\' && i + 1 < line.size());
        if (escaped)
            argument += line[++i];
        else if (c == '"')
            quoted = !quoted;
        else if (!quoted && c == ' ')
            arguments += std::exchange(argument, QString());
        else if (!quoted && reserved.contains(c))
            return {QStringLiteral("<unquoted ") + c + '>'};
        else
            argument += c;
    }
    arguments += argument;
    return arguments;
}

TEST_F(DesktopEntry, NamesTheInstalledProgramAndItsIcon)
{
    install();
    runInstalled();
    EXPECT_EQ(execArguments(value(QStringLiteral("Exec"))), QStringList{m_prefix + QStringLiteral("/quillmere")});
    EXPECT_EQ(value(QStringLiteral("TryExec")), m_prefix + QStringLiteral("/quillmere"));
    EXPECT_EQ(value(QStringLiteral("Name")), QStringLiteral("Quillmere"));
    EXPECT_EQ(value(QStringLiteral("Categories")), QStringLiteral("Office;Utility;"));
    EXPECT_EQ(value(QStringLiteral("Icon")), QStringLiteral("quillmere"));
    EXPECT_EQ(contents(m_icon), contents(m_prefix + QStringLiteral("/quillmere.svg")));
}

// The X11 window class is the application name; the desktop matches the window to its entry by it.
TEST_F(DesktopEntry, WindowClassAndIconMatchTheEntry)
{
    install();
    runInstalled();
    prepareApplication(*qApp);
    EXPECT_EQ(value(QStringLiteral("StartupWMClass")), QApplication::applicationName());

    const QSize size(64, 64);
    const QImage window = QApplication::windowIcon().pixmap(size).toImage().convertToFormat(QImage::Format_ARGB32);
    const QImage installed = QIcon(m_icon).pixmap(size).toImage().convertToFormat(QImage::Format_ARGB32);
    ASSERT_FALSE(installed.isNull());
    EXPECT_EQ(window, installed);
}

TEST_F(DesktopEntry, Validates)
{
    if (!canValidate())
        GTEST_SKIP() << "desktop-file-validate is not installed (Debian package desktop-file-utils)";
    install();
    runInstalled();
    EXPECT_EQ(complaints().toStdString(), "");
}

TEST_F(DesktopEntry, RemovalLeavesProgramAndLibrary)
{
    install();
    runInstalled();
    const Snapshot before = snapshot(m_prefix);
    runInstalled({QStringLiteral("--remove")});
    EXPECT_FALSE(QFileInfo::exists(m_entry));
    EXPECT_FALSE(QFileInfo::exists(m_icon));
    EXPECT_EQ(snapshot(m_prefix), before);
}

TEST_F(DesktopEntry, UninstallRemovesAllButTheLibrary)
{
    install();
    runInstalled();
    writeFile(m_library + '/' + SomeNote, "changed");
    const Snapshot library = snapshot(m_library);

    const Outcome outcome = run(SourceDir + QStringLiteral("/scripts/uninstall"), {}, home());
    ASSERT_EQ(outcome.exitCode, 0) << outcome.output.toStdString();
    EXPECT_EQ(QDir(m_prefix).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
              QStringList{QStringLiteral("Data")});
    EXPECT_EQ(snapshot(m_library), library);
    EXPECT_FALSE(QFileInfo::exists(m_entry));
    EXPECT_FALSE(QFileInfo::exists(m_icon));
}

// A user who only wants the program builds it without GoogleTest and Google Benchmark: configuring with
// both made unfindable must still succeed.
TEST(ProgramBuild, NeedsNeitherTestNorBenchmarkLibrary)
{
    QTemporaryDir build;
    const QStringList arguments = {QStringLiteral("-S"),
                                   SourceDir,
                                   QStringLiteral("-B"),
                                   build.path(),
                                   QStringLiteral("-G"),
                                   Generator,
                                   QStringLiteral("-DBUILD_TESTING=OFF"),
                                   QStringLiteral("-DCMAKE_DISABLE_FIND_PACKAGE_GTest=ON"),
                                   QStringLiteral("-DCMAKE_DISABLE_FIND_PACKAGE_benchmark=ON")};
    const Outcome outcome = run(CMake, arguments, QProcessEnvironment::systemEnvironment());
    EXPECT_EQ(outcome.exitCode, 0) << outcome.output.toStdString();
}

// Folder names a desktop entry must quote or escape; the entry must still name exactly that program.
struct FolderCase {
    const char *name;
    const char *folder;
};

class DesktopEntryFolder : public DesktopEntry, public ::testing::WithParamInterface<FolderCase> {};

// The folder is moved there after installing, as a user moves a portable folder.
TEST_P(DesktopEntryFolder, ExecNamesTheProgram)
{
    install();
    const QString folder = m_dir.filePath(QString::fromUtf8(GetParam().folder));
    ASSERT_TRUE(QDir().rename(m_prefix, folder));
    const Outcome outcome = run(folder + QStringLiteral("/install-desktop-entry"), {}, home());
    ASSERT_EQ(outcome.exitCode, 0) << outcome.output.toStdString();
    EXPECT_EQ(execArguments(value(QStringLiteral("Exec"))), QStringList{folder + QStringLiteral("/quillmere")});
    EXPECT_EQ(value(QStringLiteral("TryExec")).replace(QStringLiteral("\\\\"), QStringLiteral("\\")),
              folder + QStringLiteral("/quillmere"));
    if (canValidate()) {
        EXPECT_EQ(complaints().toStdString(), "");
    }
}

const FolderCase folderCases[] = {
    {"plain", "Quillmere"},       {"space", "Notes and Quillmere"},
    {"chinese", "笔记本"},        {"shell_characters", "a\"b$c`d'e;f&g"},
    {"backslash", "back\\slash"}, {"percent", "100%"},
};

INSTANTIATE_TEST_SUITE_P(Table, DesktopEntryFolder, ::testing::ValuesIn(folderCases), testsupport::RowName());

} // namespace
