/*
 * Checks renaming and deleting of notes and folders through the shared CommandTable test,
 * comparing both the events and the files left on disk. File contents show where a note came from,
 * since a file made by the table holds its original path. Two separate tests cover what a row
 * cannot express: two deletes in one library, and a backup compared byte by byte. The backup names
 * rest on the harness's fixed day.
 */
#include "commands/CommandFakes.h"
#include "support/Bytes.h"

#include <gtest/gtest.h>

using namespace commandtest;

namespace {

// The text ends where the preset begins; a row appends the last part of the current path, so
// Work/2024 asks with "2024".
const QString AskFolder = QStringLiteral("ask 修改目录名称 | 目录名称： | ");
// For a note the appended preset is the file name without ".txt".
const QString AskNote = QStringLiteral("ask 请输入新目录名称 | 目录名称： | ");
// After a rename the search box is filled to select the renamed item and then put back to this
// text, which is why it closes the successful rows.
const QString Idle = QStringLiteral("box 查询...");
const QString ConfirmNote = QStringLiteral("confirm 确认要删除该文件吗？");
const QString ConfirmFolder = QStringLiteral("confirm 确认要删除该目录吗？");

// A cancel counts as the preset, normally the present name, and so ends in the "already exists"
// message. Presets of notes lose each ".txt": "a.txt.txt" is offered as "a", and a cancel
// therefore renames it to a.txt, or is refused where that name is taken. The match is
// case-sensitive, so "a.TXT.txt" offers "a.TXT" and a cancel leads back to the same name. An empty
// answer stops silently. When the note has gone, the error is followed by the refresh and search,
// which selects nothing, but not by the success message.
const CommandCase renameCases[] = {
    {"folder", ui::renameFolder, "Work", {"Work/plan.txt"}, {ok("Jobs")}, {},
     {AskFolder + "Work", "refresh", "box Jobs", "select Jobs", Idle}, {"Jobs/", "Jobs/plan.txt = Work/plan.txt"}},
    {"folder cancel", ui::renameFolder, "Work", {"Work/"}, {cancel()}, {},
     {AskFolder + "Work", "message 该目录名称已经存在"}, {"Work/"}},
    {"folder taken", ui::renameFolder, "Work", {"Work/", "Jobs/"}, {ok("Jobs")}, {},
     {AskFolder + "Work", "message 该目录名称已经存在"}, {"Jobs/", "Work/"}},
    {"folder empty answer", ui::renameFolder, "Work", {"Work/"}, {ok("")}, {}, {AskFolder + "Work"}, {"Work/"}},
    {"folder onto a name taken by a file", ui::renameFolder, "Work", {"Work/", "Jobs"}, {ok("Jobs")}, {},
     {AskFolder + "Work", "message 该目录名称已经存在"}, {"Jobs = Jobs", "Work/"}},
    {"subfolder keeps its parent", ui::renameFolder, "Work/2024", {"Work/2024/"}, {ok("2025")}, {},
     {AskFolder + "2024", "refresh", "box 2025", "select Work/2025", Idle}, {"Work/", "Work/2025/"}},

    {"note", ui::renameNote, "Work/plan.txt", {"Work/plan.txt"}, {ok("idea")}, {},
     {AskNote + "plan", "refresh", "message 修改成功", "box idea.txt", "select Work/idea.txt", Idle},
     {"Work/", "Work/idea.txt = Work/plan.txt"}},
    {"note cancel", ui::renameNote, "Work/plan.txt", {"Work/plan.txt"}, {cancel()}, {},
     {AskNote + "plan", "message 修改失败,该文件名已经存在"}, {"Work/", "Work/plan.txt = Work/plan.txt"}},
    {"note taken", ui::renameNote, "Work/plan.txt", {"Work/plan.txt", "Work/idea.txt"}, {ok("idea")}, {},
     {AskNote + "plan", "message 修改失败,该文件名已经存在"},
     {"Work/", "Work/idea.txt = Work/idea.txt", "Work/plan.txt = Work/plan.txt"}},
    {"note with two extensions cancel", ui::renameNote, "Work/a.txt.txt", {"Work/a.txt.txt"}, {cancel()}, {},
     {AskNote + "a", "refresh", "message 修改成功", "box a.txt", "select Work/a.txt", Idle},
     {"Work/", "Work/a.txt = Work/a.txt.txt"}},
    {"note with two extensions cancel onto a taken name", ui::renameNote, "Work/a.txt.txt",
     {"Work/a.txt.txt", "Work/a.txt"}, {cancel()}, {},
     {AskNote + "a", "message 修改失败,该文件名已经存在"},
     {"Work/", "Work/a.txt = Work/a.txt", "Work/a.txt.txt = Work/a.txt.txt"}},
    {"note preset keeps other letter cases", ui::renameNote, "Work/a.TXT.txt", {"Work/a.TXT.txt"}, {cancel()}, {},
     {AskNote + "a.TXT", "message 修改失败,该文件名已经存在"}, {"Work/", "Work/a.TXT.txt = Work/a.TXT.txt"}},
    {"note answer with the extension", ui::renameNote, "Work/plan.txt", {"Work/plan.txt"}, {ok("plan2.txt")}, {},
     {AskNote + "plan", "refresh", "message 修改成功", "box plan2.txt.txt", "select Work/plan2.txt.txt", Idle},
     {"Work/", "Work/plan2.txt.txt = Work/plan.txt"}},
    {"note search finds an earlier node", ui::renameNote, "Work/plan.txt", {"Alpha/idea.txt", "Work/plan.txt"},
     {ok("idea")}, {},
     {AskNote + "plan", "refresh", "message 修改成功", "box idea.txt", "select Alpha/idea.txt", Idle},
     {"Alpha/", "Alpha/idea.txt = Alpha/idea.txt", "Work/", "Work/idea.txt = Work/plan.txt"}},
    {"note onto a name taken by a folder", ui::renameNote, "Work/plan.txt", {"Work/plan.txt", "Work/idea.txt/"},
     {ok("idea")}, {}, {AskNote + "plan", "message 修改失败,该文件名已经存在"},
     {"Work/", "Work/idea.txt/", "Work/plan.txt = Work/plan.txt"}},
    {"note gone meanwhile", ui::renameNote, "Work/plan.txt", {"Work/"}, {ok("idea")}, {},
     {AskNote + "plan", "error Cannot rename \"{root}Work/plan.txt\" to \"{root}Work/idea.txt\". No such file or directory",
      "refresh", "box idea.txt", "select (none)", Idle},
     {"Work/"}},
};

INSTANTIATE_TEST_SUITE_P(Rename, CommandTable, testing::ValuesIn(renameCases),
                         testsupport::RowName());

// A deleted note moves to _bak under the day and its old name: plan.txt on 7 March 2024 becomes
// 20240307删除_plan.txt. A taken name gets a number before the extension, starting with (2), and the
// next free one after that. The note stays where it is if the backup cannot be made, here because
// a file named _bak blocks the folder. A folder must be really empty: hidden files, skipped
// folders and files other than notes do not show in the tree but still prevent its removal. In a
// snapshot "plan (2).txt" comes before "plan.txt", as a space sorts before a dot.
const CommandCase deleteCases[] = {
    {"note", ui::deleteNote, "Work/plan.txt", {"Work/plan.txt", "_bak/"}, {}, {true}, {ConfirmNote, "refresh"},
     {"Work/", "_bak/", "_bak/20240307删除_plan.txt = Work/plan.txt"}},
    {"note without a backup folder", ui::deleteNote, "Work/plan.txt", {"Work/plan.txt"}, {}, {true},
     {ConfirmNote, "refresh"}, {"Work/", "_bak/", "_bak/20240307删除_plan.txt = Work/plan.txt"}},
    {"note cancel", ui::deleteNote, "Work/plan.txt", {"Work/plan.txt"}, {}, {false}, {ConfirmNote},
     {"Work/", "Work/plan.txt = Work/plan.txt"}},
    {"note backed up twice the same day", ui::deleteNote, "Work/plan.txt",
     {"Work/plan.txt", "_bak/20240307删除_plan.txt"}, {}, {true}, {ConfirmNote, "refresh"},
     {"Work/", "_bak/", "_bak/20240307删除_plan (2).txt = Work/plan.txt",
      "_bak/20240307删除_plan.txt = _bak/20240307删除_plan.txt"}},
    {"note backed up a third time", ui::deleteNote, "Work/plan.txt",
     {"Work/plan.txt", "_bak/20240307删除_plan.txt", "_bak/20240307删除_plan (2).txt"}, {}, {true},
     {ConfirmNote, "refresh"},
     {"Work/", "_bak/", "_bak/20240307删除_plan (2).txt = _bak/20240307删除_plan (2).txt",
      "_bak/20240307删除_plan (3).txt = Work/plan.txt", "_bak/20240307删除_plan.txt = _bak/20240307删除_plan.txt"}},
    {"note kept when no backup can be made", ui::deleteNote, "Work/plan.txt", {"Work/plan.txt", "_bak"}, {}, {true},
     {ConfirmNote, "error Cannot create folder \"{root}_bak\". File exists"},
     {"Work/", "Work/plan.txt = Work/plan.txt", "_bak = _bak"}},
    {"note gone meanwhile", ui::deleteNote, "Work/plan.txt", {"Work/", "_bak/"}, {}, {true},
     {ConfirmNote, "error Cannot open file \"{root}Work/plan.txt\". No such file or directory"}, {"Work/", "_bak/"}},

    {"folder", ui::deleteFolder, "Work", {"Work/", "Keep/"}, {}, {true},
     {ConfirmFolder, "message 删除目录成功", "refresh"}, {"Keep/"}},
    {"folder cancel", ui::deleteFolder, "Work", {"Work/"}, {}, {false}, {ConfirmFolder}, {"Work/"}},
    {"folder with a note", ui::deleteFolder, "Work", {"Work/plan.txt"}, {}, {true},
     {ConfirmFolder, "message 删除空目录失败"}, {"Work/", "Work/plan.txt = Work/plan.txt"}},
    {"folder with only a hidden file", ui::deleteFolder, "Work", {"Work/.hidden"}, {}, {true},
     {ConfirmFolder, "message 删除空目录失败"}, {"Work/", "Work/.hidden = Work/.hidden"}},
    {"folder with only a skipped folder", ui::deleteFolder, "Work", {"Work/old_bak/"}, {}, {true},
     {ConfirmFolder, "message 删除空目录失败"}, {"Work/", "Work/old_bak/"}},
    {"folder with only a file that is not a note", ui::deleteFolder, "Work", {"Work/scan.pdf"}, {}, {true},
     {ConfirmFolder, "message 删除空目录失败"}, {"Work/", "Work/scan.pdf = Work/scan.pdf"}},
};

INSTANTIATE_TEST_SUITE_P(Delete, CommandTable, testing::ValuesIn(deleteCases),
                         testsupport::RowName());

// A note deleted, written anew and deleted again on the same day leaves both earlier texts in the backup.
TEST(DeleteNoteTwice, KeepsBothCopies)
{
    CommandHarness h;
    h.library.file("Work/plan.txt", "first");
    // Both confirmations are scripted up front and used up one per delete.
    h.dialogs.script({}, {true, true});
    ui::deleteNote(h.context("Work/plan.txt"));
    // Puts a new note at the path the first delete has emptied, so the second backup wants the
    // same name again.
    h.library.file("Work/plan.txt", "second");
    ui::deleteNote(h.context("Work/plan.txt"));
    // The first copy keeps the plain name and the second takes (2); an overwritten backup would
    // leave one file holding "second".
    EXPECT_EQ(h.library.snapshot(), (QStringList{"Work/", "_bak/", "_bak/20240307删除_plan (2).txt = second",
                                                 "_bak/20240307删除_plan.txt = first"}));
}

// Guards against a backup made as text, which could drop the byte order mark, turn "\r\n" into
// "\n" or stop at a NUL.
TEST(DeleteNoteBytes, BackupHoldsEveryByte)
{
    CommandHarness h;
    // The explicit length keeps the bytes after the embedded NUL; 9 counts the eight written
    // characters and the literal's closing NUL.
    QByteArray note = testsupport::ByteOrderMark + QByteArray("a\r\nb\0c\r\n", 9);
    // Adds 65536 bytes. As 7 and 256 share no factor, i * 7 modulo 256 runs through all 256 byte
    // values before repeating (0, 7, 14, ... and 3 at i = 37), so the pattern occurs 256 times and
    // includes bytes that are not valid UTF-8.
    for (int i = 0; i < 1 << 16; ++i)
        note.append(char(i * 7));
    h.library.file("Work/big.txt", note);
    h.dialogs.script({}, {true});
    ui::deleteNote(h.context("Work/big.txt"));
    EXPECT_TRUE(testsupport::sameBytes(note, h.library.bytes("_bak/20240307删除_big.txt")));
    // The original must be gone as well, or the delete would have been a mere copy.
    EXPECT_FALSE(QFile::exists(h.library.path("Work/big.txt")));
}

} // namespace
