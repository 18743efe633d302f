// The tests' wait factor: the build's, times the machine's load over its cores, so that a wait sized
// for a quiet machine still holds beside twice as many busy processes as there are cores.
#include "testtime.h"

#include <gtest/gtest.h>

namespace {

TEST(TestWaits, TheLoadFactorIsTheLoadOverTheCoresRoundedUpAndBounded)
{
    struct Case
    {
        double load;
        int cores;
        int factor;
    };
    const Case cases[] = {
        { 0.0, 15, 1 },
        { 3.5, 15, 1 },
        { 15.0, 15, 1 },
        { 15.5, 15, 2 },
        { 30.0, 15, 2 },
        { 45.0, 15, 3 },
        { 150.0, 15, hux_test::MaxLoadFactor },
        { 17.0, 8, 3 },
        // What cannot be read waits as on a quiet machine.
        { -1.0, 15, 1 },
        { 20.0, 0, 1 },
    };
    for (const Case& c : cases)
        EXPECT_EQ(hux_test::loadFactor(c.load, c.cores), c.factor) << c.load << " on " << c.cores;
}

TEST(TestWaits, AWaitIsScaledByTheBuildAndTheMachineAndForEverStaysForEver)
{
    const int machine = hux_test::machineLoadFactor();
    EXPECT_GE(machine, 1);
    EXPECT_LE(machine, hux_test::MaxLoadFactor);
    const int factor = hux_test::timeFactor();
    EXPECT_GE(factor, hux_test::buildTimeFactor());
    EXPECT_EQ(factor % hux_test::buildTimeFactor(), 0);
    EXPECT_GE(hux_test::scaledMsec(1000), 1000 * hux_test::buildTimeFactor());
    EXPECT_LE(hux_test::scaledMsec(1000), 1000 * hux_test::buildTimeFactor() * hux_test::MaxLoadFactor);
    EXPECT_EQ(hux_test::scaledMsec(-1), -1);
}

} // namespace
