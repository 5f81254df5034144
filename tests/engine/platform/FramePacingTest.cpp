#include "engine/platform/FramePacing.h"

#include <algorithm>
#include <gtest/gtest.h>

namespace jm {
namespace {

constexpr double Never = std::numeric_limits<double>::infinity();

// A screen on which nothing has changed for a while, no task waits and nobody asks for frames.
FramePacingInputs Still() {
    FramePacingInputs in;
    in.secondsSinceChange = 10.0;
    in.secondsSinceFrame = 0.2;
    return in;
}

TEST(FramePacingTest, AStillScreenSleepsAndEachChangeWakesIt) {
    const FramePacingDecision still = FramePacing::Decide(Still());
    EXPECT_EQ(still.action, FrameAction::Sleep);
    EXPECT_GT(still.sleepSeconds, 0.0);
    EXPECT_LE(still.sleepSeconds, FramePacing::MaxSleepSeconds);

    struct Case {
        const char* change;
        void (*make)(FramePacingInputs&);
        FrameAction action;
    };
    const Case cases[] = {
        {"an input or window event", [](FramePacingInputs& in) { in.events = true; }, FrameAction::Draw},
        {"the picture changed just now (a tween, a body, a particle, the syringe)",
         [](FramePacingInputs& in) { in.secondsSinceChange = 0.0; }, FrameAction::Draw},
        {"the picture changed a moment ago: frames until it settles",
         [](FramePacingInputs& in) { in.secondsSinceChange = 0.9 * FramePacing::SettleSeconds; },
         FrameAction::Draw},
        {"a task waits for the next frame", [](FramePacingInputs& in) { in.tasksWaitForFrame = true; },
         FrameAction::Draw},
        {"a wake source asks (the painter injecting)",
         [](FramePacingInputs& in) { in.secondsUntilWake = 0.0; }, FrameAction::Draw},
        {"a timed wait is due", [](FramePacingInputs& in) { in.secondsUntilTimer = 0.0; },
         FrameAction::LogicOnly},
        {"a second without any frame", [](FramePacingInputs& in) { in.secondsSinceFrame = 1.0; },
         FrameAction::LogicOnly},
        {"a timer later on", [](FramePacingInputs& in) { in.secondsUntilTimer = 3.0; }, FrameAction::Sleep},
    };
    for (const Case& c : cases) {
        FramePacingInputs in = Still();
        c.make(in);
        EXPECT_EQ(FramePacing::Decide(in).action, c.action) << c.change;
    }
}

TEST(FramePacingTest, TheSleepEndsInTimeForTheNextTimerWakeOrHeartbeat) {
    FramePacingInputs in = Still();
    in.secondsUntilTimer = 0.05;
    EXPECT_DOUBLE_EQ(FramePacing::Decide(in).sleepSeconds, 0.05);
    in = Still();
    in.secondsUntilWake = 0.02;
    EXPECT_DOUBLE_EQ(FramePacing::Decide(in).sleepSeconds, 0.02);
    in = Still();
    in.secondsSinceFrame = 0.9;
    EXPECT_NEAR(FramePacing::Decide(in).sleepSeconds, FramePacing::HeartbeatSeconds - 0.9, 1e-9);
    in = Still();
    in.secondsUntilTimer = Never;
    EXPECT_DOUBLE_EQ(FramePacing::Decide(in).sleepSeconds, FramePacing::MaxSleepSeconds);
}

TEST(FramePacingTest, TheLimiterHoldsTheRateWhileFramesTakeLessThanAPeriodOnAverage) {
    constexpr double Period = 1.0 / 60.0;
    // Frames of 12 ms and 20 ms in turn (16 ms on average): each starts one period after the last
    // one's start, the late ones made up by the next, so 60 frames take one second.
    double start = 0.0, now = 0.0;
    for (int frame = 0; frame < 60; ++frame) {
        now += frame % 2 ? 0.020 : 0.012;
        start = FramePacing::NextFrameStart(start, now, Period);
        now = std::max(now, start); // the limiter waits until then
    }
    EXPECT_NEAR(now, 60 * Period, 0.004);

    // More than a period behind (a long frame, a sleep): the next frame starts now, no burst of
    // frames to catch up.
    EXPECT_DOUBLE_EQ(FramePacing::NextFrameStart(1.0, 1.1, Period), 1.1);
    EXPECT_DOUBLE_EQ(FramePacing::NextFrameStart(1.0, 1.0 + 1.5 * Period, Period), 1.0 + Period);
}

} // namespace
} // namespace jm
