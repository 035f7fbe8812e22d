#pragma once

#include "base/ParentFolder.h"

#include <cstddef>

// One way to make a new file durable, for every file the program writes (a note's replacement, a conflict
// copy, a backup copy): its bytes are flushed (fdatasync, which also flushes the size a new file needs) before
// the file takes its name; once it stands at its name its descriptor is closed with the result checked, as a
// close may report a write that never reached the disk, and the folder that holds the name is flushed, without
// which a power cut can lose the name. A failure of any step is a failed write. Each function gives 0 or the
// errno of the failed step.
namespace base {

// Writes all of data, going on after an interrupted or partial write.
int writeAll(int fd, const char *data, std::size_t size);

// The first step, before the file takes its name.
int flushData(int fd);

// The last steps, once the file stands at its name in folder: the checked close, then the folder's flush. A
// file system that cannot flush a folder (EINVAL) has nothing to flush there.
int finishNewFile(UniqueFd file, int folder);

// Tests: the step is done as usual and then reports error (0 takes the fault away), on every thread.
enum class DurableStep { FlushData, Close, FlushFolder };
void setDurableFaultForTesting(DurableStep step, int error);

} // namespace base
