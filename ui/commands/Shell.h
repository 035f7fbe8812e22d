#pragma once

#include <QDBusConnection>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QUrl>

#include <functional>

class QDBusMessage;

namespace ui {

// Runs when no program could be started for a hand-off, at most once per hand-off. For showInFileManager it
// can run after the call has returned, once the file manager has answered.
using HandOffFailed = std::function<void()>;

// Every hand-off to another program goes through here, so that tests can record the calls. No hand-off goes
// through a shell: paths travel as URLs or single arguments, unchanged whatever characters they hold.
class Shell {
public:
    virtual ~Shell() = default;
    // The file manager at the folder.
    virtual void openFolder(const QString &folder, const HandOffFailed &failed) = 0;
    // The file manager showing file selected in its folder (org.freedesktop.FileManager1.ShowItems); its
    // folder is opened instead when no file manager answers, and failed runs when that fails too.
    virtual void showInFileManager(const QString &file, const HandOffFailed &failed) = 0;
    // The desktop's default application for text/plain, on that one file.
    virtual void openInTextEditor(const QString &file, const HandOffFailed &failed) = 0;
    // The default browser.
    virtual void openUrl(const QUrl &url, const HandOffFailed &failed) = 0;
};

class DesktopShell : public Shell {
public:
    DesktopShell();
    // bus: where the file manager is asked; tests pass a private bus.
    explicit DesktopShell(const QDBusConnection &bus);

    void openFolder(const QString &folder, const HandOffFailed &failed) override;
    void showInFileManager(const QString &file, const HandOffFailed &failed) override;
    void openInTextEditor(const QString &file, const HandOffFailed &failed) override;
    void openUrl(const QUrl &url, const HandOffFailed &failed) override;

private:
    QDBusConnection m_bus;
    // Owns the calls still waiting for the file manager's answer; they end with the shell, and so do their
    // failure reports, which is why whatever those reach must outlive the shell.
    QObject m_pendingCalls;
};

// The call that asks the file manager to show file selected: one file URL and an empty start-up id.
QDBusMessage showItemsCall(const QString &file);

} // namespace ui
