#pragma once
// Clocks of the running scene. The scene advances them once per frame; everything reads them here.

namespace jm {

class Time {
public:
    static constexpr float FixedDeltaTime = 0.02f;         // seconds of game time per fixed step
    static constexpr float MaximumDeltaTime = 1.0f / 3.0f; // a longer frame counts as this much game time

    // Seconds of scaled game time since start (within a fixed step: the time of that step).
    static float GameTime();
    // Seconds of real time since start, unaffected by the time scale.
    static float RealTime();
    // Scaled seconds of this frame (within a fixed step: FixedDeltaTime).
    static float DeltaTime();
    // Real seconds of this frame.
    static float UnscaledDeltaTime();
    // DeltaTime smoothed over recent frames.
    static float SmoothDeltaTime();
    static float TimeScale();
    static void SetTimeScale(float scale);
    static long FrameCount();
    static bool InFixedStep();

    // Called by the scene's loop.
    static void BeginFrame(float realDeltaSeconds);
    static void BeginFixedStep(float fixedTime);
    static void EndFixedStep();
    // Back to the start (tests, a new scene).
    static void Reset();
};

} // namespace jm
