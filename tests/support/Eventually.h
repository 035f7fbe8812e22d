#pragma once

#include <gtest/gtest.h>

#include <QTest>

// Qt Test's QTRY_ macros report to Qt Test, which a GoogleTest run never reads: these wait the same way
// (processing events, up to the timeout) and then check with GoogleTest, so a failure shows its values.
inline constexpr int EventuallyTimeoutMs = 5000;

#define EXPECT_EVENTUALLY_EQ(actual, expected)                                                                         \
    do {                                                                                                               \
        (void)QTest::qWaitFor([&] { return (actual) == (expected); }, EventuallyTimeoutMs);                            \
        EXPECT_EQ(actual, expected);                                                                                   \
    } while (false)

#define EXPECT_EVENTUALLY_TRUE(condition)                                                                              \
    do {                                                                                                               \
        (void)QTest::qWaitFor([&] { return bool(condition); }, EventuallyTimeoutMs);                                   \
        EXPECT_TRUE(condition);                                                                                        \
    } while (false)

#define ASSERT_EVENTUALLY_TRUE(condition)                                                                              \
    do {                                                                                                               \
        (void)QTest::qWaitFor([&] { return bool(condition); }, EventuallyTimeoutMs);                                   \
        ASSERT_TRUE(condition);                                                                                        \
    } while (false)
