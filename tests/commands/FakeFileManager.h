#pragma once

#include <QDBusContext>
#include <QObject>
#include <QStringList>

// Stands in for a desktop file manager on a private bus: records ShowItems and refuses any URL holding
// "refuse", as a file manager that cannot show an item would.
class FakeFileManager : public QObject, protected QDBusContext {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.FileManager1")

public:
    QList<QStringList> shown;
    QStringList startupIds;

public slots:
    // NOLINTNEXTLINE(readability-identifier-naming): the D-Bus method's name
    void ShowItems(const QStringList &uris, const QString &startupId)
    {
        shown << uris;
        startupIds << startupId;
        if (!uris.isEmpty() && uris.first().contains(QStringLiteral("refuse")))
            sendErrorReply(QDBusError::Failed, QStringLiteral("cannot show"));
    }
};
