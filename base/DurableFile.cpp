/*
 * Runs the real write, flush and close calls and turns each outcome into 0 or an errno. The
 * flushes and the close pass their result through withFault, which reports a planted error only
 * when the call itself succeeded; writeAll has no such hook.
 */
#include "base/DurableFile.h"

#include <atomic>
#include <cerrno>
#include <utility>

#include <unistd.h>

namespace base {
namespace {

// Must match the number of DurableStep values, since they index the fault array directly.
constexpr int StepCount = 3;

std::atomic<int> &faultOf(DurableStep step)
{
    static std::atomic<int> faults[StepCount];
    return faults[static_cast<int>(step)];
}

// error, unless a test made the step fail.
int withFault(DurableStep step, int error)
{
    const int fault = faultOf(step).load(std::memory_order_relaxed);
    return error == 0 ? fault : error;
}

int closeChecked(UniqueFd file)
{
    // Never retried after EINTR: on Linux the descriptor is released whatever close answers.
    return withFault(DurableStep::Close, ::close(file.release()) == 0 ? 0 : errno);
}

int flushFolder(int folder)
{
    return withFault(DurableStep::FlushFolder, ::fsync(folder) != 0 && errno != EINVAL ? errno : 0);
}

} // namespace

int writeAll(int fd, const char *data, std::size_t size)
{
    while (size > 0) {
        const ssize_t written = ::write(fd, data, size);
        if (written < 0) {
            if (errno == EINTR)
                continue;
            return errno;
        }
        // After 4 of 10 bytes are taken, the next round starts 4 bytes further on with 6 left.
        data += written;
        size -= std::size_t(written);
    }
    return 0;
}

int flushData(int fd)
{
    return withFault(DurableStep::FlushData, ::fdatasync(fd) == 0 ? 0 : errno);
}

int finishNewFile(UniqueFd file, int folder)
{
    // A failed close ends the work here, with the folder left unflushed.
    if (const int error = closeChecked(std::move(file)))
        return error;
    return flushFolder(folder);
}

void setDurableFaultForTesting(DurableStep step, int error)
{
    faultOf(step).store(error, std::memory_order_relaxed);
}

} // namespace base
