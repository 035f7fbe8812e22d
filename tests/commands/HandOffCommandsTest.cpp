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

INSTANTIATE_TEST_SUITE_P(Table, HandOffCommands, testing::ValuesIn(handOffCases),
                         testsupport::RowName());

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

} // namespace
