#pragma once
// Clocks. Each scene owns a GameClock and advances it once per frame; Time reads the clock of the
// current scene (the one running a frame, else the one that ran the last frame; see Scene::Current).
// With no scene alive Time reads a clock that stands at zero.

namespace jm {

class GameClock {
public:
    void BeginFrame(float realDeltaSeconds);
    void BeginFixedStep(double fixedTime);
    void EndFixedStep() { inFixedStep_ = false; }
    void SetTimeScale(float scale);

    float GameTime() const;
    float RealTime() const { return static_cast<float>(realTime_); }
    float DeltaTime() const;
    float UnscaledDeltaTime() const { return unscaledDeltaTime_; }
    float SmoothDeltaTime() const { return smoothDeltaTime_; }
    float TimeScale() const { return timeScale_; }
    long FrameCount() const { return frameCount_; }
    bool InFixedStep() const { return inFixedStep_; }

private:
    double gameTime_ = 0;
    double realTime_ = 0;
    double fixedTime_ = 0;
    float deltaTime_ = 0;
    float unscaledDeltaTime_ = 0;
    float smoothDeltaTime_ = 0;
    float timeScale_ = 1;
    long frameCount_ = 0;
    bool inFixedStep_ = false;
};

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
};

} // namespace jm
