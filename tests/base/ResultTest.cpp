#include "base/Result.h"

#include <gtest/gtest.h>

namespace base {
namespace {

Result<int> parsed(bool succeed)
{
    if (succeed)
        return 7;
    return failure(QStringLiteral("Cannot open file \"a.txt\". Permission denied"));
}

// The checks must hold in the optimised build the tests run, where a plain assert is compiled out.
using ResultDeathTest = testing::Test;

TEST_F(ResultDeathTest, TheValueOfAFailureStopsTheProgramWithItsMessage)
{
    EXPECT_DEATH((void)parsed(false).value(), "value\\(\\) asked of a failure: Cannot open file");
    EXPECT_DEATH((void)*parsed(false), "value\\(\\) asked of a failure");
}

TEST_F(ResultDeathTest, TheErrorOfASuccessStopsTheProgram)
{
    EXPECT_DEATH((void)parsed(true).error(), "error\\(\\) asked of a success");
    EXPECT_DEATH((void)Result<>().error(), "error\\(\\) asked of a success");
}

} // namespace
} // namespace base
