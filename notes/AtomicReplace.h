#pragma once

#include "notes/FileIdentity.h"
#include "notes/TemporaryFile.h"

#include "base/ParentFolder.h"

#include <QByteArray>

#include <cstddef>
#include <functional>
#include <utility>

struct stat;

namespace notes {

// One atomic replace of a file: a temporary file of its own in the same folder (see TemporaryFile) receives
// the bytes and takes the file's place, made durable as every new file is (see base/DurableFile.h). A write
// killed half-way leaves a few hidden leftovers at most, which the next replace of that file removes. A file
// reached through a symbolic link stays a link: its target is replaced. Every step works relative to the
// folder's descriptor, so the length of the whole path does not matter.
class AtomicReplace {
public:
    // Finds the file at nativePath (following links to the final target), checks that it may be replaced
    // and creates the temporary file. With CreateOnly a missing name is required and links are not followed.
    enum class Mode { Replace, CreateOnly };
    AtomicReplace(const QByteArray &nativePath, Mode mode);
    ~AtomicReplace(); // removes the temporary file unless it was renamed over the file
    AtomicReplace(const AtomicReplace &) = delete;
    AtomicReplace &operator=(const AtomicReplace &) = delete;

    // 0 once the temporary file is ready, else the errno of the step that failed (EACCES for a read-only
    // file, root included; EISDIR for a folder).
    int error() const { return m_error; }

    // Appends to the temporary file; false (with error() set) when the system refused.
    bool write(const char *data, std::size_t size);

    // Flushes the temporary file and puts it in the file's place. With an expected identity the file must
    // still be exactly that when it is replaced (for CreateOnly: still missing), or nothing is replaced and
    // the change is reported; a change that lands just after the replace, before commit() returns, is
    // reported too, since the new bytes are then in no file. Returns 0 or the errno of the step that failed; a
    // failed close or folder flush fails the commit although the new bytes already stand at the file's name.
    struct Committed {
        int error = 0;
        OutsideChange change = OutsideChange::None;
        FileIdentity identity; // the replaced file, on success
    };
    Committed commit(const FileIdentity *expected);

    // The moments of commit() at which a test may act as another program would, on the writing thread, with
    // the native path being written.
    enum class Moment {
        BeforeCheck,  // the new bytes are flushed; the file is about to be compared with the expected one
        AfterCheck,   // the file was as expected and is about to be replaced
        AfterReplace, // ours stands at the file's name; what came out of an exchange is about to be checked
    };
    static void setHookForTesting(Moment moment, std::function<void(const QByteArray &)> hook);
    static void setBeforeRenameHookForTesting(std::function<void(const QByteArray &)> hook)
    {
        setHookForTesting(Moment::BeforeCheck, std::move(hook));
    }

private:
    int findTarget(Mode mode, struct stat &status, bool &exists);
    int createTemporary(const struct stat *existing);
    OutsideChange outsideChange(const FileIdentity &expected) const;
    int rename(bool mayReplace);
    int flush();
    Committed replaceExpected(const FileIdentity &expected);
    Committed renameToName(const FileIdentity *expected);
    OutsideChange settleExchange(const FileIdentity &expected);
    void runHook(Moment moment) const;

    QByteArray m_nativePath;
    base::UniqueFd m_folder;
    QByteArray m_name;
    TemporaryFile m_temporary;
    Mode m_mode;
    int m_error = 0;
    bool m_folderGone = false; // the folder that held the file (or its link's target) is missing
};

} // namespace notes
