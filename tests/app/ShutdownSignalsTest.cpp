#include "RealProgram.h"
#include "support/Printers.h"

#include <csignal>

namespace {

using testsupport::PrintTo;

struct ShutdownSignal {
    const char *name;
    int number;
};

class SignalToTheProgram : public RealProgram, public ::testing::WithParamInterface<ShutdownSignal> {};

// Logout, shutdown, `kill` and Ctrl+C end the program as its close button does: a clean end, status 0.
TEST_P(SignalToTheProgram, EndsItLikeTheCloseButtonWithStatusZero)
{
    auto program = start();
    ASSERT_TRUE(waitUntilRunning(*program));
    ASSERT_TRUE(lockIsHeld());

    ASSERT_EQ(::kill(static_cast<pid_t>(program->processId()), GetParam().number), 0);
    expectEndsWithZero(*program);
    EXPECT_FALSE(lockIsHeld());
}

INSTANTIATE_TEST_SUITE_P(App, SignalToTheProgram,
                         ::testing::Values(ShutdownSignal{"SIGTERM", SIGTERM}, ShutdownSignal{"SIGINT", SIGINT},
                                           ShutdownSignal{"SIGHUP", SIGHUP}),
                         testsupport::RowName());

} // namespace
