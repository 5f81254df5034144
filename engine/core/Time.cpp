#include "engine/core/Time.h"

#include <algorithm>

namespace jm {
namespace {

struct Clock {
    double gameTime = 0;
    double realTime = 0;
    float deltaTime = 0;
    float unscaledDeltaTime = 0;
    float smoothDeltaTime = 0;
    float timeScale = 1;
    long frameCount = 0;
    bool inFixedStep = false;
    double fixedTime = 0;
};
Clock clock;

} // namespace

float Time::GameTime() {
    return static_cast<float>(clock.inFixedStep ? clock.fixedTime : clock.gameTime);
}
float Time::RealTime() {
    return static_cast<float>(clock.realTime);
}
float Time::DeltaTime() {
    return clock.inFixedStep ? FixedDeltaTime * clock.timeScale : clock.deltaTime;
}
float Time::UnscaledDeltaTime() {
    return clock.unscaledDeltaTime;
}
float Time::SmoothDeltaTime() {
    return clock.smoothDeltaTime;
}
float Time::TimeScale() {
    return clock.timeScale;
}
void Time::SetTimeScale(float scale) {
    clock.timeScale = std::max(0.0f, scale);
}
long Time::FrameCount() {
    return clock.frameCount;
}
bool Time::InFixedStep() {
    return clock.inFixedStep;
}

void Time::BeginFrame(float realDeltaSeconds) {
    const float real = std::max(0.0f, realDeltaSeconds);
    clock.unscaledDeltaTime = real;
    clock.realTime += real;
    clock.deltaTime = std::min(real, MaximumDeltaTime) * clock.timeScale;
    clock.gameTime += clock.deltaTime;
    // Exponential smoothing; the first frame seeds it.
    clock.smoothDeltaTime = clock.frameCount == 0
                                ? clock.deltaTime
                                : clock.smoothDeltaTime + (clock.deltaTime - clock.smoothDeltaTime) * 0.2f;
    ++clock.frameCount;
}

void Time::BeginFixedStep(float fixedTime) {
    clock.inFixedStep = true;
    clock.fixedTime = fixedTime;
}

void Time::EndFixedStep() {
    clock.inFixedStep = false;
}

void Time::Reset() {
    clock = Clock{};
}

} // namespace jm
