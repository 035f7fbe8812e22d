#pragma once

#include "ui/commands/Commands.h"

#include <QStringList>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <deque>
#include <optional>
#include <ostream>
#include <vector>

// Failures show texts, not bytes.
inline void PrintTo(const QString &text, std::ostream *out)
{
    *out << '"' << text.toStdString() << '"';
}

// Doubles for the window, the boxes and the hand-offs. All three write into one event log, so a test sees
// what the user would have seen, in order: "ask <caption> | <prompt> | <preset>", "message <text>",
// "confirm <question>", "error <text>", "refresh", "box <search text>", "select <node>", "clearEditor",
// "openFolder <path>"...
namespace commandtest {

// One scripted reply to the input dialog: OK with a text, or Cancel (which gives the preset back).
struct Answer {
    std::optional<QString> text;
};
inline Answer ok(const QString &text) { return {text}; }
inline Answer cancel() { return {std::nullopt}; }

class ScriptedDialogs : public ui::Dialogs {
public:
    explicit ScriptedDialogs(QStringList &log) : m_log(log) {}
    void script(const std::vector<Answer> &answers, const std::vector<bool> &confirmations);

    QString askText(const QString &caption, const QString &prompt, const QString &preset) override;
    void message(const QString &text) override;
    bool confirm(const QString &question) override;
    void error(const QString &text) override;

private:
    QStringList &m_log;
    std::deque<Answer> m_answers;
    std::deque<bool> m_confirmations;
};

class RecordingShell : public ui::Shell {
public:
    explicit RecordingShell(QStringList &log) : m_log(log) {}
    void openFolder(const QString &folder) override;
    void showInFileManager(const QString &file) override;
    void openInTextEditor(const QString &file) override;
    void openUrl(const QUrl &url) override;

private:
    QStringList &m_log;
};

// The window as far as the commands see it. Its search scans the library on disk the way the window's would
// and logs the node it would select, so a row shows which node the user ends up on.
class FakeView : public ui::LibraryView {
public:
    FakeView(QStringList &log, const QString &dataRoot) : m_log(log), m_dataRoot(dataRoot) {}
    void refresh() override;
    void setSearchText(const QString &text) override;
    void search() override;
    void clearEditor() override;

private:
    QStringList &m_log;
    QString m_dataRoot;
    QString m_searchText;
};

// A library folder "Data/" in a temporary folder. Entries are named relative to it: "Work/" is a folder,
// anything else a file whose bytes are its own relative name, so a snapshot shows where each file's bytes went.
class LibraryFixture {
public:
    LibraryFixture();
    QString root() const { return m_root; } // ends with "/"
    // root() + relative, or empty for an empty relative.
    QString path(const QString &relative) const;
    void make(const QStringList &entries) const;
    void writeFile(const QString &relative, const QByteArray &bytes) const;
    QByteArray bytes(const QString &relative) const;
    // Every entry below the library, hidden ones included, sorted: "Work/", "Work/plan.txt = Work/plan.txt",
    // "Work/new.txt = <bom>" for a note holding only the byte-order mark.
    QStringList snapshot() const;

private:
    QTemporaryDir m_dir;
    QString m_root;
};

// The library, the three doubles and a context on a fixed day (7 March 2024).
struct CommandHarness {
    LibraryFixture library;
    QStringList log;
    ScriptedDialogs dialogs{log};
    RecordingShell shell{log};
    FakeView view{log, library.root()};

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
    QString current;   // relative to the library; empty: nothing clicked since the last refresh
    QStringList before; // see LibraryFixture
    std::vector<Answer> answers;
    std::vector<bool> confirmations;
    QStringList events;
    QStringList after; // LibraryFixture::snapshot
};

inline void PrintTo(const CommandCase &row, std::ostream *out)
{
    *out << row.name;
}

void runCommandCase(const CommandCase &row);

// The command tables of every file share this fixture and its one test; each file instantiates its rows.
class CommandTable : public testing::TestWithParam<CommandCase> {};
// Compares logs line by line with the "*" rule above.
void expectEvents(const QStringList &expected, const QStringList &actual);

std::string caseName(const char *name);

} // namespace commandtest
