/*
 * Checks the commands that create a top level folder, a subfolder and a note, for both the events
 * the user sees and the resulting files. The table rows go through the shared CommandTable test:
 * the "before" entries are put on disk, the replies scripted, the command run, and log and
 * snapshot compared. Two separate tests cover a library folder that is missing when the command
 * starts, a state the rows cannot describe.
 */
#include "commands/CommandFakes.h"

#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

using namespace commandtest;

namespace {

// The parts of an "ask" event are title, label and preset text. The top level question carries a
// preset, the other two end in an empty one, and this decides what a cancel does in the rows
// below.
const QString AskTopLevel = QStringLiteral("ask 请输入新目录名称 | 目录名称： | 一级目录");
const QString AskSubfolder = QStringLiteral("ask 请输入新建子目录名称 | 子目录名称： | ");
const QString AskNote = QStringLiteral("ask 请输入新建TXT名称 | TXT名称： | ");

// A cancelled question counts as its preset: the top level command goes on to create 一级目录, while
// subfolder and note get an empty name and stop without a message. In "before" a trailing slash
// makes a folder; other entries become files holding their own path, so "Archive = Archive" proves
// the file was not overwritten. A new note holds just the byte order mark. The extension is added
// to whatever was typed, so "plan.txt" gives plan.txt.txt. The search after creation picks the
// first match, so a new Work/plan.txt can leave Alpha/plan.txt selected.
const CommandCase createCases[] = {
    {"top level folder",
     ui::newTopLevelFolder,
     "",
     {"Work/"},
     {ok("Archive")},
     {},
     {AskTopLevel, "message 创建成功{root}Archive", "refresh"},
     {"Archive/", "Work/"}},
    {"top level folder ignores the clicked folder",
     ui::newTopLevelFolder,
     "Work",
     {"Work/"},
     {ok("Archive")},
     {},
     {AskTopLevel, "message 创建成功{root}Archive", "refresh"},
     {"Archive/", "Work/"}},
    {"top level cancel creates the preset",
     ui::newTopLevelFolder,
     "",
     {},
     {cancel()},
     {},
     {AskTopLevel, "message 创建成功{root}一级目录", "refresh"},
     {"一级目录/"}},
    {"top level cancel with the preset taken",
     ui::newTopLevelFolder,
     "",
     {"一级目录/"},
     {cancel()},
     {},
     {AskTopLevel, "message 创建失败,该目录已存在"},
     {"一级目录/"}},
    {"top level taken",
     ui::newTopLevelFolder,
     "",
     {"Work/"},
     {ok("Work")},
     {},
     {AskTopLevel, "message 创建失败,该目录已存在"},
     {"Work/"}},
    {"top level empty answer", ui::newTopLevelFolder, "", {}, {ok("")}, {}, {AskTopLevel}, {}},
    {"top level name taken by a file",
     ui::newTopLevelFolder,
     "",
     {"Archive"},
     {ok("Archive")},
     {},
     {AskTopLevel, "message 创建失败,该目录已存在"},
     {"Archive = Archive"}},
    {"top level name kept as typed",
     ui::newTopLevelFolder,
     "",
     {},
     {ok(" 2024 旧 ")},
     {},
     {AskTopLevel, "message 创建成功{root} 2024 旧 ", "refresh"},
     {" 2024 旧 /"}},

    {"subfolder",
     ui::newSubfolder,
     "Work",
     {"Work/"},
     {ok("2024")},
     {},
     {AskSubfolder, "message 创建子目录成功", "refresh"},
     {"Work/", "Work/2024/"}},
    {"subfolder taken",
     ui::newSubfolder,
     "Work",
     {"Work/2024/"},
     {ok("2024")},
     {},
     {AskSubfolder, "message 创建失败,该子目录已存在"},
     {"Work/", "Work/2024/"}},
    {"subfolder cancel", ui::newSubfolder, "Work", {"Work/"}, {cancel()}, {}, {AskSubfolder}, {"Work/"}},
    {"subfolder empty answer", ui::newSubfolder, "Work", {"Work/"}, {ok("")}, {}, {AskSubfolder}, {"Work/"}},
    {"subfolder hidden by the scan",
     ui::newSubfolder,
     "Work",
     {"Work/"},
     {ok("x_bak")},
     {},
     {AskSubfolder, "message 创建子目录成功", "refresh"},
     {"Work/", "Work/x_bak/"}},
    {"subfolder of a folder gone meanwhile",
     ui::newSubfolder,
     "Gone",
     {},
     {ok("2024")},
     {},
     {AskSubfolder, "error Cannot create folder \"{root}Gone/2024\". No such file or directory"},
     {}},

    {"note",
     ui::newNote,
     "Work",
     {"Work/"},
     {ok("plan")},
     {},
     {AskNote, "message 创建TXT成功", "refresh", "box plan.txt", "select Work/plan.txt", "clearEditor"},
     {"Work/", "Work/plan.txt = <bom>"}},
    {"note name with the extension typed",
     ui::newNote,
     "Work",
     {"Work/"},
     {ok("plan.txt")},
     {},
     {AskNote, "message 创建TXT成功", "refresh", "box plan.txt.txt", "select Work/plan.txt.txt", "clearEditor"},
     {"Work/", "Work/plan.txt.txt = <bom>"}},
    {"note search finds an earlier node",
     ui::newNote,
     "Work",
     {"Alpha/plan.txt", "Work/"},
     {ok("plan")},
     {},
     {AskNote, "message 创建TXT成功", "refresh", "box plan.txt", "select Alpha/plan.txt", "clearEditor"},
     {"Alpha/", "Alpha/plan.txt = Alpha/plan.txt", "Work/", "Work/plan.txt = <bom>"}},
    {"note hidden by the scan",
     ui::newNote,
     "Work",
     {"Work/"},
     {ok(".hidden")},
     {},
     {AskNote, "message 创建TXT成功", "refresh", "box .hidden.txt", "select (none)", "clearEditor"},
     {"Work/", "Work/.hidden.txt = <bom>"}},
    {"note taken",
     ui::newNote,
     "Work",
     {"Work/plan.txt"},
     {ok("plan")},
     {},
     {AskNote, "message 创建TXT失败,该TXT已存在"},
     {"Work/", "Work/plan.txt = Work/plan.txt"}},
    {"note cancel", ui::newNote, "Work", {"Work/"}, {cancel()}, {}, {AskNote}, {"Work/"}},
    {"note name taken by a folder",
     ui::newNote,
     "Work",
     {"Work/x.txt/"},
     {ok("x")},
     {},
     {AskNote, "message 创建TXT失败,该TXT已存在"},
     {"Work/", "Work/x.txt/"}},
    {"note in a folder gone meanwhile",
     ui::newNote,
     "Gone",
     {},
     {ok("x")},
     {},
     {AskNote, "error Cannot create file \"{root}Gone/x.txt\". No such file or directory"},
     {}},
};

INSTANTIATE_TEST_SUITE_P(Create, CommandTable, testing::ValuesIn(createCases), testsupport::RowName());

// The missing parent is created silently: the log shows the same three events as for an existing
// library.
TEST(CreateCommandsLibrary, TopLevelFolderCreatesAMissingLibraryFirst)
{
    CommandHarness h;
    // Asserted, because with the folder still there the test would pass without touching the case
    // it is for.
    ASSERT_TRUE(QDir(h.library.root()).removeRecursively());
    h.dialogs.script({ok("Archive")}, {});
    ui::newTopLevelFolder(h.context(""));
    expectEvents(h.expand({AskTopLevel, "message 创建成功{root}Archive", "refresh"}), h.log);
    EXPECT_EQ(h.library.snapshot(), QStringList{"Archive/"});
}

TEST(CreateCommandsLibrary, MissingLibraryThatCannotBeCreatedIsReported)
{
    CommandHarness h;
    // The root ends in a slash, which cannot name a regular file, so the slash is cut off to let a
    // file take the folder's place.
    const QString root = h.library.root().chopped(1);
    ASSERT_TRUE(QDir(root).removeRecursively());
    QFile blocker(root);
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    // The empty file stays on disk after closing and makes creating the folder fail with "File
    // exists".
    blocker.close();
    h.dialogs.script({ok("Archive")}, {});
    ui::newTopLevelFolder(h.context(""));
    // The error names the library folder itself rather than Archive, and no "refresh" follows. The
    // braces hold the finished path, so expand is not needed here.
    expectEvents({AskTopLevel, "error Cannot create folder \"" + root + "\". File exists"}, h.log);
}

} // namespace
