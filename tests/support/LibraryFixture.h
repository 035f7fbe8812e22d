#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

// A library folder "Data/" built on disk in a temporary folder for one test. Entries are named relative to
// it and their parent folders are made as needed.
class LibraryFixture {
public:
    LibraryFixture();

    // Ends with "/", like the program's library root.
    QString root() const { return m_root; }
    QString path(const QString &relative) const { return m_root + relative; }

    void folder(const QString &relative) const;
    void file(const QString &relative, const QByteArray &bytes = {}) const;
    // A symbolic link at relative whose target text is target (relative to the link's folder, or absolute).
    void link(const QString &relative, const QString &target) const;
    // "Work/" makes a folder, anything else a file whose bytes are its own relative name, so a snapshot
    // shows where each file's bytes went.
    void make(const QStringList &entries) const;

    // The file's bytes, or "<missing>".
    QByteArray bytes(const QString &relative) const;
    // Every entry below the library, hidden ones included, sorted: "Work/", "Work/plan.txt = Work/plan.txt",
    // "Work/new.txt = <bom>" for a note holding only the byte-order mark.
    QStringList snapshot() const;

private:
    QTemporaryDir m_dir;
    QString m_root;
};
