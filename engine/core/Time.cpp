/*
 * Advances a clock from measured frame lengths and forwards the static Time calls to the current
 * scene's clock. BeginFrame updates the stored deltas and running totals. From BeginFixedStep
 * until EndFixedStep the game time and delta getters answer for the step instead, without touching
 * the frame's values.
 */
#include "engine/core/Time.h"

#include "engine/core/Scene.h"

#include <algorithm>

namespace jm {
namespace {

GameClock& CurrentClock() {
    static GameClock idle; // no scene alive: time stands at zero
    Scene* scene = Scene::Current();
    return scene ? scene->Clock() : idle;
}

} // namespace

float GameClock::GameTime() const {
    return static_cast<float>(inFixedStep_ ? fixedTime_ : gameTime_);
}

float GameClock::DeltaTime() const {
    return inFixedStep_ ? Time::FixedDeltaTime * timeScale_ : deltaTime_;
}

void GameClock::SetTimeScale(float scale) {
    // A negative scale becomes zero, so game time can stop but not run backwards.
    timeScale_ = std::max(0.0f, scale);
}

void GameClock::BeginFrame(float realDeltaSeconds) {
    const float real = std::max(0.0f, realDeltaSeconds);
    unscaledDeltaTime_ = real;
    realTime_ += real;
    // The cap comes before the scale: a 2 s frame at scale 0.5 adds about 0.167 s of game time,
    // while real time gains the full 2 s.
    deltaTime_ = std::min(real, Time::MaximumDeltaTime) * timeScale_;
    gameTime_ += deltaTime_;
    // Exponential smoothing; the first frame seeds it.
    smoothDeltaTime_ =
        frameCount_ == 0 ? deltaTime_ : smoothDeltaTime_ + (deltaTime_ - smoothDeltaTime_) * 0.2f;
    ++frameCount_;
}

void GameClock::BeginFixedStep(double fixedTime) {
    inFixedStep_ = true;
    fixedTime_ = fixedTime;
}

float Time::GameTime() {
    return CurrentClock().GameTime();
}
float Time::RealTime() {
    return CurrentClock().RealTime();
}
float Time::DeltaTime() {
    return CurrentClock().DeltaTime();
}
float Time::UnscaledDeltaTime() {
    return CurrentClock().UnscaledDeltaTime();
}
float Time::SmoothDeltaTime() {
    return CurrentClock().SmoothDeltaTime();
}
float Time::TimeScale() {
    return CurrentClock().TimeScale();
}
void Time::SetTimeScale(float scale) {
    CurrentClock().SetTimeScale(scale);
}
long Time::FrameCount() {
    return CurrentClock().FrameCount();
}
bool Time::InFixedStep() {
    return CurrentClock().InFixedStep();
}

} // namespace jm
