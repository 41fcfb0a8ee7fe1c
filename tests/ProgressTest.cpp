/*
 * Tests for the progress helpers. ProgressPercent turns bytes into a whole percent, and
 * EstimateText turns a percent and elapsed seconds into the status line. StepFly advances a small
 * animation step, and Tick combines them over RunCounters to give the percent, status, window
 * caption and animation change. Tick takes the previous percent and returns it when the counters
 * cannot give a new one.
 */
#include <gtest/gtest.h>

#include <limits>

#include "runs/Progress.h"

namespace tarvok {
namespace {

// Multiplying kMax / 2 by 100 would overflow 64 bits, yet the result is 49, the floor of 49.99. A
// zero total gives -1 instead of dividing.
TEST(Progress, PercentIsTheFloorWithoutOverflow) {
    EXPECT_EQ(ProgressPercent(0, 10), 0);
    EXPECT_EQ(ProgressPercent(999, 1000), 99);
    EXPECT_EQ(ProgressPercent(1000, 1000), 100);
    EXPECT_EQ(ProgressPercent(2500, 1000), 250);  // decryption of well-compressed archives
    constexpr auto kMax = std::numeric_limits<std::uint64_t>::max();
    EXPECT_EQ(ProgressPercent(kMax / 2, kMax), 49);
    EXPECT_EQ(ProgressPercent(5, 0), -1);
}

TEST(Progress, EstimateText) {
    struct Case {
        std::int64_t p;
        std::int32_t elapsed;
        const char* text;
    } cases[] = {
        {0, 10, "Time elapsed:  16 minutes and  40 seconds"},
        {50, 51, "Time elapsed:  50 seconds"},
        {99, 100, "Time elapsed:  1 seconds"},
        {100, 12345, "Time elapsed:  0 seconds"},
        {0, 0, "Time elapsed:  0 seconds"},
        // Past midnight the estimate turns negative: minutes floor below it and the seconds
        // are what is left, so the label shows the rule's odd but harmless values.
        {50, -1, "Time elapsed:  59 seconds"},
        {0, -86000, "Time elapsed:  40 seconds"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(EstimateText(c.p, c.elapsed), c.text) << c.p << " " << c.elapsed;
    }
}

TEST(Progress, FlyCycleFromStartUp) {
    std::int16_t step = 0;
    const int expectShow[] = {1, 2, 3, 4, -1, 0, 1, 2};
    const int expectHide[] = {0, 1, 2, 3, 4, -1, 0, 1};
    // The show sequence runs 1, 2, 3, 4, -1, 0 and then repeats from 1. Hide always equals the
    // show of the call before, starting from 0.
    for (int i = 0; i < 8; ++i) {
        const FlyChange c = StepFly(step);
        EXPECT_EQ(c.show, expectShow[i]) << i;
        EXPECT_EQ(c.hide, expectHide[i]) << i;
    }
}

TEST(Progress, TickReadsTheCountersAndKeepsTheLastValueWithoutInput) {
    RunCounters c;
    c.TotalBytes = 1000;
    c.BytesFinished = 300;
    // BytesDone comes out as BytesFinished plus inputPosition: 300 + 200 = 500 of 1000, which is
    // 50%. The time 151 minus RunStart 100 gives the same 51 seconds as the EstimateText case {50,
    // 51}.
    c.inputPosition = 200;
    c.inputOpen = true;
    c.RunStart = 100;
    std::int16_t fly = 0;
    TickView v = Tick(c, 151, fly, 0);
    EXPECT_EQ(v.percent, 50);
    EXPECT_EQ(c.BytesDone, 500u);
    EXPECT_EQ(v.status, "Time elapsed:  50 seconds");
    EXPECT_EQ(v.caption, "Tarvok 1.0 - 50%");
    EXPECT_EQ(v.fly.show, 1);

    // With the input closed, or with a zero total, Tick returns the percent passed as its last
    // argument.
    c.inputOpen = false;
    c.inputPosition = 0;
    EXPECT_EQ(Tick(c, 152, fly, 50).percent, 50);
    c.inputOpen = true;
    c.TotalBytes = 0;
    EXPECT_EQ(Tick(c, 152, fly, 42).percent, 42);

    c.TotalBytes = 100;
    c.BytesFinished = 250;
    v = Tick(c, 152, fly, 0);
    EXPECT_EQ(v.percent, 250);
    EXPECT_EQ(v.caption, "Tarvok 1.0 - 250%");
    EXPECT_EQ(v.status, "Time elapsed:  0 seconds");  // the bar, read back, stops at 100
}

}  // namespace
}  // namespace tarvok
