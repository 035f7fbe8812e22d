#pragma once

#include "base/ParentFolder.h"

#include <QByteArray>

#include <sys/types.h>

#include <utility>

struct stat;

namespace notes {

// The hidden file one replace of a note writes into before it takes the note's place. A note has a few such
// names, short and derived from the note's name; each write claims one of its own, created exclusively and
// locked (flock) for as long as the write lives, so two writers of the same note (two copies of the program,
// a sync tool's helper) never write into, rename or remove each other's file. A writer that was killed leaves
// its file unlocked: the next write of the note removes it, so leftovers stay few and bounded.
class TemporaryFile {
public:
    // Names per note: as many writers of one note may be under way at once.
    static constexpr int Slots = 8;

    // The hidden name in slot (0 to Slots - 1) for the note called noteName: fixed length, whatever the
    // note's name is, so even a 255-byte name has room beside it.
    static QByteArray name(const QByteArray &noteName, int slot);

    // Removes the unlocked leftovers of noteName in the folder, then creates and locks a free name with the
    // given permissions. 0, or the errno of the step that failed (EBUSY when every name is held by a live
    // writer).
    int create(int folder, const QByteArray &noteName, mode_t mode);

    int fd() const { return m_file.get(); }
    const QByteArray &name() const { return m_name; }
    // The file's name still holds this file (not one that another program put there).
    bool holdsOurs() const;
    // The file at the note's name is this one.
    bool standsAt(const QByteArray &noteName) const;
    // The file was renamed away from its name: nothing to remove any more.
    void forgetName() { m_name.clear(); }
    // The file's descriptor, for its last steps once it was renamed away from its name; closing it drops the
    // lock.
    base::UniqueFd takeFile()
    {
        m_name.clear();
        return std::move(m_file);
    }
    // Removes the file if its name still holds it; closes it, which drops the lock.
    void remove();

private:
    bool isThisFile(const struct stat &status) const;

    int m_folder = -1;
    QByteArray m_name;
    base::UniqueFd m_file;
};

} // namespace notes
