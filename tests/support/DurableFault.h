#pragma once

#include "base/DurableFile.h"

#include <ostream>

namespace testsupport {

// Makes one step of every durable write fail with error (the step itself is still done) while it lives: a
// failed flush or close cannot be caused on a healthy disk.
class DurableFault {
public:
    DurableFault(base::DurableStep step, int error)
        : m_step(step)
    {
        base::setDurableFaultForTesting(step, error);
    }
    ~DurableFault() { base::setDurableFaultForTesting(m_step, 0); }
    DurableFault(const DurableFault &) = delete;
    DurableFault &operator=(const DurableFault &) = delete;

private:
    base::DurableStep m_step;
};

struct DurableStepRow {
    const char *name;
    base::DurableStep step;
};

inline constexpr DurableStepRow DurableSteps[] = {
    {"flush_data", base::DurableStep::FlushData},
    {"close", base::DurableStep::Close},
    {"flush_folder", base::DurableStep::FlushFolder},
};

} // namespace testsupport
