#pragma once

#include <QString>
#include <QStringList>

// One running copy per user: an exclusive lock on a file in a folder that only the user owns, held for the
// life of the process and released by the system however the process ends (a crash or a kill included).
//
// The folder is $XDG_RUNTIME_DIR when that names a folder of the user's own that no one else may enter;
// otherwise (unset, another user's after `su`, missing, or open to others) the folder Quillmere-<uid> in the
// temporary folder, created with mode 700. A folder or lock file that belongs to someone else, is open to
// others, or is a symbolic link is never used, so no other local user can hold the lock in our place.
class SingleInstance {
public:
    SingleInstance() = default;
    ~SingleInstance();
    SingleInstance(const SingleInstance &) = delete;
    SingleInstance &operator=(const SingleInstance &) = delete;

    // False only when another copy of the user's holds the lock. When no lock can be had at all, the reasons
    // go to standard error and the result is true: the program runs unguarded rather than not at all.
    bool acquire();
    // The folder where the lock was taken or found held: the user's own, where copies of the user's meet.
    // Empty when no folder could serve.
    const QString &folder() const { return m_folder; }

private:
    enum class Outcome { Acquired, HeldByAnotherCopy, Unusable };
    enum class Folder { Runtime, InSharedTemp };
    Outcome acquireIn(const QString &folder, Folder kind);

    int m_fd = -1;
    QString m_folder;
    QStringList m_problems; // why each folder tried could not hold the lock
};
