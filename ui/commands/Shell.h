#pragma once

#include <QDBusConnection>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QUrl>

class QDBusMessage;

namespace ui {

// Every hand-off to another program goes through here, so that tests can record the calls. No hand-off goes
// through a shell: paths travel as URLs or single arguments, unchanged whatever characters they hold.
class Shell {
public:
    virtual ~Shell() = default;
    // The file manager at the folder.
    virtual void openFolder(const QString &folder) = 0;
    // The file manager showing file selected in its folder (org.freedesktop.FileManager1.ShowItems); its
    // folder is opened instead when no file manager answers.
    virtual void showInFileManager(const QString &file) = 0;
    // The desktop's default application for text/plain, on that one file.
    virtual void openInTextEditor(const QString &file) = 0;
    // The default browser.
    virtual void openUrl(const QUrl &url) = 0;
};

class DesktopShell : public Shell {
public:
    DesktopShell();
    // bus: where the file manager is asked; tests pass a private bus.
    explicit DesktopShell(const QDBusConnection &bus);

    void openFolder(const QString &folder) override;
    void showInFileManager(const QString &file) override;
    void openInTextEditor(const QString &file) override;
    void openUrl(const QUrl &url) override;

private:
    QDBusConnection m_bus;
    // Owns the calls still waiting for the file manager's answer; they end with the shell.
    QObject m_pendingCalls;
};

// The call that asks the file manager to show file selected: one file URL and an empty start-up id.
QDBusMessage showItemsCall(const QString &file);

} // namespace ui
