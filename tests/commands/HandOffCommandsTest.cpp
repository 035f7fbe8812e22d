#include "commands/CommandFakes.h"

#include <gtest/gtest.h>

using namespace commandtest;

namespace {

using testsupport::PrintTo;

struct HandOffCase {
    const char *name;
    Command command;
    QString current;
    QStringList events;
};

class HandOffCommands : public testing::TestWithParam<HandOffCase> {};

TEST_P(HandOffCommands, Run)
{
    const HandOffCase &row = GetParam();
    CommandHarness h;
    row.command(h.context(row.current));
    EXPECT_EQ(h.log, h.expand(row.events));
}

const QString oddNote = QStringLiteral("my notes; a,b \"q\" 'x'/plan #1.txt");

const HandOffCase handOffCases[] = {
    {"open folder", ui::openFolder, "Work", {"openFolder {root}Work"}},
    {"open folder of odd name", ui::openFolder, "my notes; a,b", {"openFolder {root}my notes; a,b"}},
    {"locate note", ui::locateNote, "Work/plan.txt", {"showInFileManager {root}Work/plan.txt"}},
    {"locate note of odd name", ui::locateNote, oddNote, {"showInFileManager {root}" + oddNote}},
    {"text editor", ui::openInTextEditor, "Work/plan.txt", {"openInTextEditor {root}Work/plan.txt"}},
    {"text editor upper case", ui::openInTextEditor, "Work/PLAN.TXT", {"openInTextEditor {root}Work/PLAN.TXT"}},
    {"text editor mixed case", ui::openInTextEditor, "Work/plan.Txt", {}},
    {"text editor on a folder", ui::openInTextEditor, "Work", {}},
    {"text editor of odd name", ui::openInTextEditor, oddNote, {"openInTextEditor {root}" + oddNote}},
};

INSTANTIATE_TEST_SUITE_P(Table, HandOffCommands, testing::ValuesIn(handOffCases), testsupport::RowName());

struct UpdateCase {
    const char *name;
    QString version;
    QString url;
};

class UpdatePage : public testing::TestWithParam<UpdateCase> {};

TEST_P(UpdatePage, ShowsTheContactThenOpensTheBrowser)
{
    CommandHarness h;
    ui::openUpdatePage(h.dialogs, h.shell, QStringLiteral("quillmereApp"), GetParam().version);
    EXPECT_EQ(h.log, (QStringList{"message " + ui::MakerContact.toString(), "openUrl " + GetParam().url}));
}

INSTANTIATE_TEST_SUITE_P(Versions, UpdatePage,
                         testing::Values(UpdateCase{"current", "1.02", "http://www.quillmere.app/?v=quillmereApp1.02"},
                                         UpdateCase{"other", "2.10", "http://www.quillmere.app/?v=quillmereApp2.10"}),
                         testsupport::RowName());

// Where no program can be started (no xdg-open, no file manager, no browser), each hand-off says so in the
// plain message box, naming what the user asked for as the tree shows it, instead of doing nothing visible.
void openTheUpdatePage(const ui::CommandContext &c)
{
    ui::openUpdatePage(c.dialogs, c.shell, QStringLiteral("quillmereApp"), QStringLiteral("1.02"));
}

const QString notUtf8 = QStringLiteral("Work/bad") + QChar(0xDCFF) + QStringLiteral(".txt");
const QString notUtf8Shown = QStringLiteral("Work/bad\uFFFD.txt");

const HandOffCase noProgramCases[] = {
    {"open_folder", ui::openFolder, "Work", {"openFolder {root}Work", "message 无法打开{root}Work:没有找到可用的程序"}},
    {"locate_note",
     ui::locateNote,
     "Work/plan.txt",
     {"showInFileManager {root}Work/plan.txt", "message 无法打开{root}Work/plan.txt:没有找到可用的程序"}},
    {"text_editor",
     ui::openInTextEditor,
     "Work/plan.txt",
     {"openInTextEditor {root}Work/plan.txt", "message 无法打开{root}Work/plan.txt:没有找到可用的程序"}},
    {"text_editor_name_not_utf8",
     ui::openInTextEditor,
     notUtf8,
     {"openInTextEditor {root}" + notUtf8, "message 无法打开{root}" + notUtf8Shown + ":没有找到可用的程序"}},
    {"name_holding_a_placeholder",
     ui::openFolder,
     "100%1 done",
     {"openFolder {root}100%1 done", "message 无法打开{root}100%1 done:没有找到可用的程序"}},
    {"update_page",
     openTheUpdatePage,
     "",
     {"message " + ui::MakerContact.toString(), "openUrl http://www.quillmere.app/?v=quillmereApp1.02",
      "message 无法打开http://www.quillmere.app/?v=quillmereApp1.02:没有找到可用的程序"}},
};

class NoProgram : public testing::TestWithParam<HandOffCase> {};

TEST_P(NoProgram, SaysSoInsteadOfNothing)
{
    const HandOffCase &row = GetParam();
    CommandHarness h;
    h.shell.noProgram = true;
    row.command(h.context(row.current));
    EXPECT_EQ(h.log, h.expand(row.events));
}

INSTANTIATE_TEST_SUITE_P(Table, NoProgram, testing::ValuesIn(noProgramCases), testsupport::RowName());

// The file manager answers after the command has returned; its refusal, and then the folder's, still reach
// the user.
TEST(NoProgramLater, LocateSaysSoWhenTheAnswerComes)
{
    CommandHarness h;
    h.shell.noProgram = true;
    h.shell.laterFailures = true;
    ui::locateNote(h.context(QStringLiteral("Work/plan.txt")));
    EXPECT_EQ(h.log, h.expand({"showInFileManager {root}Work/plan.txt"}));
    h.shell.reportLaterFailures();
    EXPECT_EQ(h.log, h.expand({"showInFileManager {root}Work/plan.txt",
                               "message 无法打开{root}Work/plan.txt:没有找到可用的程序"}));
}

} // namespace
