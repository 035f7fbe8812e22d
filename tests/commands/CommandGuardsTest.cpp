/*
 * Runs the commands with input that must leave the library untouched: typed names that are not one
 * plain path part, and an empty current path. A row supplies a command and its clicked path, the
 * harness a library and scripted replies. The test then compares the event log and a snapshot
 * taken before the run with the state afterwards.
 */
#include "commands/CommandFakes.h"

#include <gtest/gtest.h>

#include <tuple>

using namespace commandtest;

namespace {

using testsupport::PrintTo;

struct NamedCommand {
    const char *name;
    Command command;
    QString current;
};

const NamedCommand askingCommands[] = {
    {"N13", ui::newTopLevelFolder, "Work"}, {"N10", ui::newSubfolder, "Work"},       {"XT1", ui::newNote, "Work"},
    {"N1", ui::renameFolder, "Work"},       {"N2", ui::renameNote, "Work/plan.txt"},
};

struct InvalidName {
    const char *name;
    QString text;
};

// QStringLiteral takes its length from the literal's array, so the "nul" row stays three
// characters long; a conversion that stops at the NUL would test the valid name "a" instead.
const InvalidName invalidNames[] = {
    {"slash", "a/b"},
    {"backslash", "a\\b"},
    {"dot", "."},
    {"dotdot", ".."},
    {"dotdot_slash", "../Escape"},
    {"slash_alone", "/"},
    {"nul", QStringLiteral("a\0b")},
};

class InvalidNames : public testing::TestWithParam<std::tuple<NamedCommand, InvalidName>> {};

// A typed name is joined into a path: one holding a separator or a dot name must change nothing anywhere.
TEST_P(InvalidNames, AreRefusedAndNothingChanges)
{
    const auto &[command, name] = GetParam();
    CommandHarness h;
    h.library.make({"Work/plan.txt"});
    const QStringList before = h.library.snapshot();
    h.dialogs.script({ok(name.text)}, {});
    command.command(h.context(command.current));
    // The question differs between commands, so its text is left open; the refusal must match
    // exactly.
    expectEvents({"ask *", "message 名称无效,不能包含/或\\,也不能是.或.."}, h.log);
    EXPECT_EQ(h.library.snapshot(), before);
}

INSTANTIATE_TEST_SUITE_P(Commands, InvalidNames,
                         testing::Combine(testing::ValuesIn(askingCommands), testing::ValuesIn(invalidNames)),
                         [](const auto &test) {
                             // gtest accepts letters, digits and underscores in a test name, hence
                             // joined names such as "N13_slash".
                             return std::string(std::get<0>(test.param).name) + "_" + std::get<1>(test.param).name;
                         });

const NamedCommand itemCommands[] = {
    {"N10", ui::newSubfolder, ""}, {"XT1", ui::newNote, ""},   {"N1", ui::renameFolder, ""},
    {"N2", ui::renameNote, ""},    {"N5", ui::deleteNote, ""}, {"N6", ui::deleteFolder, ""},
    {"N18", ui::openFolder, ""},   {"N4", ui::locateNote, ""}, {"N3", ui::openInTextEditor, ""},
};

class NothingClicked : public testing::TestWithParam<NamedCommand> {};

// After a refresh nothing is current: a command acting on the empty path would reach the working folder.
TEST_P(NothingClicked, ReturnsAtOnce)
{
    CommandHarness h;
    h.library.make({"Work/plan.txt"});
    const QStringList before = h.library.snapshot();
    // No replies are scripted: a delete has to return before it even asks for confirmation.
    GetParam().command(h.context(""));
    EXPECT_EQ(h.log, QStringList());
    EXPECT_EQ(h.library.snapshot(), before);
}

INSTANTIATE_TEST_SUITE_P(Commands, NothingClicked, testing::ValuesIn(itemCommands), testsupport::RowName());

} // namespace
