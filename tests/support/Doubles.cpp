#include "support/Doubles.h"

#include <QUrl>

#include <utility>

#include <gtest/gtest.h>

namespace testsupport {

void ScriptedDialogs::script(const std::vector<Answer> &answers, const std::vector<bool> &confirmations)
{
    m_answers.assign(answers.begin(), answers.end());
    m_confirmations.assign(confirmations.begin(), confirmations.end());
}

QString ScriptedDialogs::askText(const QString &caption, const QString &prompt, const QString &preset)
{
    m_log << QStringLiteral("ask %1 | %2 | %3").arg(caption, prompt, preset);
    if (m_answers.empty()) {
        ADD_FAILURE() << "input dialog shown without a scripted answer";
        return preset;
    }
    const Answer answer = m_answers.front();
    m_answers.pop_front();
    return answer.text.value_or(preset);
}

void ScriptedDialogs::message(const QString &text)
{
    m_log << QStringLiteral("message ") + text;
}

bool ScriptedDialogs::confirm(const QString &question)
{
    m_log << QStringLiteral("confirm ") + question;
    if (m_confirmations.empty()) {
        ADD_FAILURE() << "confirmation shown without a scripted answer";
        return false;
    }
    const bool confirmed = m_confirmations.front();
    m_confirmations.pop_front();
    return confirmed;
}

void ScriptedDialogs::error(const QString &text)
{
    m_log << QStringLiteral("error ") + text;
}

void RecordingShell::record(const QString &event, const ui::HandOffFailed &failed)
{
    m_log << event;
    if (!noProgram)
        return;
    if (laterFailures)
        m_later.push_back(failed);
    else
        failed();
}

void RecordingShell::reportLaterFailures()
{
    for (const ui::HandOffFailed &failed : std::exchange(m_later, {}))
        failed();
}

void RecordingShell::openFolder(const QString &folder, const ui::HandOffFailed &failed)
{
    record(QStringLiteral("openFolder ") + folder, failed);
}

void RecordingShell::showInFileManager(const QString &file, const ui::HandOffFailed &failed)
{
    record(QStringLiteral("showInFileManager ") + file, failed);
}

void RecordingShell::openInTextEditor(const QString &file, const ui::HandOffFailed &failed)
{
    record(QStringLiteral("openInTextEditor ") + file, failed);
}

void RecordingShell::openUrl(const QUrl &url, const ui::HandOffFailed &failed)
{
    record(QStringLiteral("openUrl ") + url.toString(), failed);
}

} // namespace testsupport
