#pragma once

#include "support/Doubles.h"
#include "support/LibraryFixture.h"
#include "support/Printers.h"
#include "ui/commands/Commands.h"

#include <QStringList>

#include <gtest/gtest.h>

#include <vector>

// The commands' own double for the window; the boxes and hand-offs are the shared ones of tests/support. All
// of them write into one event log: "refresh", "box <search text>", "select <node>", "clearEditor" beside the
// boxes' and hand-offs' events.
namespace commandtest {

using testsupport::Answer;
using testsupport::cancel;
using testsupport::ok;
using testsupport::PrintTo;

// The window as far as the commands see it. Its search scans the library on disk the way the window's would
// and logs the node it would select, so a row shows which node the user ends up on.
class FakeView : public ui::LibraryView {
public:
    FakeView(QStringList &log, const QString &dataRoot)
        : m_log(log)
        , m_dataRoot(dataRoot)
    {}
    void refresh() override;
    void setSearchText(const QString &text) override;
    void search() override;
    void clearEditor() override;

private:
    QStringList &m_log;
    QString m_dataRoot;
    QString m_searchText;
};

// The library, the three doubles and a context on a fixed day (7 March 2024).
struct CommandHarness {
    LibraryFixture library;
    QStringList log;
    testsupport::ScriptedDialogs dialogs{log};
    testsupport::RecordingShell shell{log};
    FakeView view{log, library.root()};

    // current is relative to the library; empty: nothing clicked since the last refresh.
    ui::CommandContext context(const QString &current);
    // lines with "{root}" replaced by the library folder.
    QStringList expand(const QStringList &lines) const;
};

using Command = void (*)(const ui::CommandContext &);

// One command run against a small library: what is on disk first, the replies, the events and what is on
// disk afterwards. An expected event ending in "*" matches any event that starts with the text before it.
struct CommandCase {
    const char *name;
    Command command;
    QString current;    // relative to the library; empty: nothing clicked since the last refresh
    QStringList before; // see LibraryFixture
    std::vector<Answer> answers;
    std::vector<bool> confirmations;
    QStringList events;
    QStringList after; // LibraryFixture::snapshot
};

void runCommandCase(const CommandCase &row);

// The command tables of every file share this fixture and its one test; each file instantiates its rows.
class CommandTable : public testing::TestWithParam<CommandCase> {};
// Compares logs line by line with the "*" rule above.
void expectEvents(const QStringList &expected, const QStringList &actual);

} // namespace commandtest
