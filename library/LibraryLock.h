#pragma once

#include "base/ParentFolder.h"

#include <QString>

#include <sys/types.h>

#include <vector>

namespace library {

// Where two copies of the program meet: a folder, known by its device and inode, so that two paths to it
// (a symbolic link, a bind mount) are one.
struct FolderIdentity {
    dev_t device = 0;
    ino_t inode = 0;
    bool operator==(const FolderIdentity &) const = default;
};

// One writer per library: an exclusive `flock` on the library folder itself, held for the life of the process
// and released by the system however the process ends.
//
// The folder, not a lock file inside it: sync tools (Syncthing syncs dot files by default) copy a file to
// other machines and may replace it by a rename, so a copy holding the old file's inode would no longer meet
// a copy that opens the new one. A folder is neither synced as a file nor replaced under us, locking it needs
// no write permission, and it leaves nothing behind in the library.
//
// A library that does not exist yet (the program starts without one and can create it) is claimed through
// the folder that would hold it. Every copy that finds the library also takes a shared lock on that folder,
// so a copy that started before the library was created still keeps a later one out.
//
// Every descriptor is close-on-exec: programs we hand notes to must not inherit the lock and outlive us
// holding it.
class LibraryLock {
public:
    enum class Outcome { Acquired, HeldByAnotherCopy, Unusable };

    // dataRoot is the library folder, ending in "/".
    Outcome acquire(const QString &dataRoot);

    // After Acquired: the folders this copy holds, where a later copy may come looking for it. After
    // HeldByAnotherCopy: the one folder that another copy holds.
    const std::vector<FolderIdentity> &meetingFolders() const { return m_meeting; }
    // After Unusable: the folder and the system's reason.
    const QString &problem() const { return m_problem; }

private:
    Outcome lock(base::UniqueFd &folder, int operation, const QString &path);

    std::vector<base::UniqueFd> m_held;
    std::vector<FolderIdentity> m_meeting;
    QString m_problem;
};

} // namespace library
