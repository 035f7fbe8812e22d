#pragma once

#include "ui/commands/Dialogs.h"
#include "ui/commands/Shell.h"

#include <QStringList>

#include <deque>
#include <optional>
#include <vector>

// Doubles for the boxes and the hand-offs. Both write into one event log that the test owns (the window's
// or the commands' fakes may add to it too), so a test sees what the user would have seen, in order:
// "ask <caption> | <prompt> | <preset>", "message <text>", "confirm <question>", "error <text>",
// "openFolder <path>", "showInFileManager <path>", "openInTextEditor <path>", "openUrl <url>".
namespace testsupport {

// One scripted reply to the input dialog: OK with a text, or Cancel (which gives the preset back).
struct Answer {
    std::optional<QString> text;
};
inline Answer ok(const QString &text)
{
    return {text};
}
inline Answer cancel()
{
    return {std::nullopt};
}

// Boxes answered from a script. A box shown with no reply left is a test failure: the test did not
// expect it.
class ScriptedDialogs : public ui::Dialogs {
public:
    explicit ScriptedDialogs(QStringList &log)
        : m_log(log)
    {}
    void script(const std::vector<Answer> &answers, const std::vector<bool> &confirmations = {});

    QString askText(const QString &caption, const QString &prompt, const QString &preset) override;
    void message(const QString &text) override;
    bool confirm(const QString &question) override;
    void error(const QString &text) override;

private:
    QStringList &m_log;
    std::deque<Answer> m_answers;
    std::deque<bool> m_confirmations;
};

// Hand-offs recorded instead of starting other programs. With noProgram set, each hand-off is recorded and
// then reported as failed, as on a desktop with nothing to start; with laterFailures set, the failures are
// kept until reportLaterFailures(), as a file manager's late answer would come.
class RecordingShell : public ui::Shell {
public:
    explicit RecordingShell(QStringList &log)
        : m_log(log)
    {}
    void openFolder(const QString &folder, const ui::HandOffFailed &failed) override;
    void showInFileManager(const QString &file, const ui::HandOffFailed &failed) override;
    void openInTextEditor(const QString &file, const ui::HandOffFailed &failed) override;
    void openUrl(const QUrl &url, const ui::HandOffFailed &failed) override;

    bool noProgram = false;
    bool laterFailures = false;
    void reportLaterFailures();

private:
    void record(const QString &event, const ui::HandOffFailed &failed);

    QStringList &m_log;
    std::vector<ui::HandOffFailed> m_later;
};

} // namespace testsupport
