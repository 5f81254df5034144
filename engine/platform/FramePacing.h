#pragma once
// What a windowed frame loop does next when it may sleep while nothing changes: draw a frame, run
// a frame of logic without drawing it (a timed wait is due, nothing on screen moves), or sleep until
// the next event or timer. A phone game saves its battery this way; the frame on screen stays.
//
// A frame is drawn while any of these holds: an input or window event came in; what the cameras
// draw changed less than SettleSeconds ago (a tween, a physics body, a wobble, a particle, the
// syringe: all of them move renderers); a task waits for the next frame; a wake source (the painter
// injecting, a running tween) asks for frames. While idle, a frame of logic still runs once every
// HeartbeatSeconds, so that a component that starts moving of itself (it looks at the clock in its
// Update) is seen within that time.

#include <algorithm>
#include <limits>

namespace jm {

struct FramePacingInputs {
    bool events = false;             // handled since the last frame
    double secondsSinceChange = 0.0; // real time since the picture last changed
    bool tasksWaitForFrame = false;  // a coroutine waits for the next frame
    double secondsUntilTimer = std::numeric_limits<double>::infinity(); // earliest timed wait; 0: due
    double secondsUntilWake = std::numeric_limits<double>::infinity();  // wake sources; 0: now
    double secondsSinceFrame = 0.0;                                     // real time since any frame ran
};

enum class FrameAction { Draw, LogicOnly, Sleep };

struct FramePacingDecision {
    FrameAction action = FrameAction::Draw;
    double sleepSeconds = 0.0; // for Sleep: at most MaxSleepSeconds
};

class FramePacing {
public:
    static constexpr double SettleSeconds = 0.5;    // frames keep coming this long after the last change
    static constexpr double MaxSleepSeconds = 0.5;  // the loop looks again at least this often
    static constexpr double HeartbeatSeconds = 1.0; // a frame of logic at least this often

    static FramePacingDecision Decide(const FramePacingInputs& in) {
        if (in.events || in.secondsSinceChange < SettleSeconds || in.tasksWaitForFrame ||
            in.secondsUntilWake <= 0.0)
            return {FrameAction::Draw, 0.0};
        if (in.secondsUntilTimer <= 0.0 || in.secondsSinceFrame >= HeartbeatSeconds)
            return {FrameAction::LogicOnly, 0.0};
        return {FrameAction::Sleep, std::min({in.secondsUntilTimer, in.secondsUntilWake, MaxSleepSeconds,
                                              HeartbeatSeconds - in.secondsSinceFrame})};
    }

    // When a frame limiter lets the next frame start (a display without vsync): one period after the
    // last frame's start time, not after this frame's end, so that a frame a little late is made
    // up by the next and the rate holds while frames take less than a period on average. A loop
    // more than a period behind (a long frame, a sleep) starts again from `now` instead of
    // racing to catch up.
    static double NextFrameStart(double lastStart, double now, double period) {
        const double next = lastStart + period;
        return next < now - period ? now : next;
    }
};

} // namespace jm
