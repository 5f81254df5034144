#include "engine/render/RenderQuality.h"

#include "engine/core/Log.h"
#include "engine/render/GraphicsDevice.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <string>

namespace jm {
namespace {

std::string Lower(std::string_view text) {
    std::string out(text);
    std::transform(out.begin(), out.end(), out.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return out;
}

bool Contains(const std::string& haystack, std::string_view needle) {
    return haystack.find(needle) != std::string::npos;
}

struct State {
    RenderQualityMode mode = RenderQualityMode::High;
    RenderQualityTier tier = RenderQualityTier::High;
    bool adaptive = true;
    RenderQualityGovernor governor{RenderQualityTier::High, 1.0 / 60.0};
};

State& TheState() {
    static State state;
    return state;
}

// Six tenths of the screen's width and height: about a third of the pixels to shade, and the
// jelly's edges and highlights still read cleanly once stretched back up.
constexpr float LowSceneScale = 0.6f;

RenderQualityTier Step(RenderQualityTier tier, int by) {
    return static_cast<RenderQualityTier>(std::clamp(static_cast<int>(tier) + by, 0, 2));
}

// How many times the pixels of `tier` the next tier up shades (its scene drawn at a larger scale).
double StepUpPixels(RenderQualityTier tier) {
    const float from = RenderQuality::SettingsOf(tier).sceneScale;
    const float to = RenderQuality::SettingsOf(Step(tier, +1)).sceneScale;
    return from > 0.0f ? std::max(1.0, static_cast<double>(to / from) * (to / from)) : 1.0;
}

} // namespace

// --- governor ---

RenderQualityGovernor::RenderQualityGovernor(RenderQualityTier start, double framePeriodSeconds)
    : tier_(start), period_(std::max(framePeriodSeconds, 1e-3)) {}

void RenderQualityGovernor::Reset(RenderQualityTier tier) {
    tier_ = tier;
    windowTime_ = 0.0;
    windowFrames_ = 0;
    fastWindows_ = 0;
    sinceDown_ = 1e9;
}

RenderQualityTier RenderQualityGovernor::OnFrame(double seconds) {
    seconds = std::clamp(seconds, 0.0, 1.0); // a hitch (a file dialog, a debugger) is not a trend
    windowTime_ += seconds;
    sinceDown_ += seconds;
    ++windowFrames_;
    if (windowTime_ < WindowSeconds) return tier_;
    const double mean = windowTime_ / windowFrames_;
    lastMean_ = mean;
    windowTime_ = 0.0;
    windowFrames_ = 0;
    if (mean > SlowFraction * period_) {
        fastWindows_ = 0;
        if (tier_ != RenderQualityTier::Low) {
            tier_ = Step(tier_, -1);
            sinceDown_ = 0.0;
        }
    } else if (mean * StepUpPixels(tier_) < FastFraction * period_ && sinceDown_ >= HoldAfterDownSeconds) {
        // The next tier up must fit with its frames as much longer as it has more pixels to shade:
        // else a screen that is cheap at a small scale (little moving) raises it, and the next
        // busy screen drops it again, a stall at each change.
        if (++fastWindows_ >= 2 && tier_ != RenderQualityTier::High) {
            tier_ = Step(tier_, +1);
            fastWindows_ = 0;
        }
    } else {
        fastWindows_ = 0;
    }
    return tier_;
}

// --- tiers ---

RenderQualitySettings RenderQuality::SettingsOf(RenderQualityTier tier) {
    switch (tier) {
    case RenderQualityTier::Low:
        return {false, 1, 512, 4, LowSceneScale, true, true};
    case RenderQualityTier::Medium:
        return {true, 4, 1024, 8, 1.0f, false, false};
    case RenderQualityTier::High:
        break;
    }
    return {true, 4, 2048, 12, 1.0f, false, false};
}

RenderQualityTier RenderQuality::ChooseForDevice(std::string_view rendererName, bool gles) {
    const std::string name = Lower(rendererName);
    // Rasterisers on the CPU: every pixel is shaded by the same cores that run the game.
    static constexpr std::array<std::string_view, 6> software = {"llvmpipe",    "softpipe", "swrast",
                                                                 "swiftshader", "software", "basic render"};
    for (std::string_view s : software)
        if (Contains(name, s)) return RenderQualityTier::Low;
    if (!gles) return RenderQualityTier::High;
    // Phone and single-board GPUs that fall behind at a phone's resolution.
    static constexpr std::array<std::string_view, 7> weak = {
        "mali-4", "mali-t6", "mali-t7", "adreno (tm) 3", "adreno (tm) 4", "powervr sgx", "videocore"};
    for (std::string_view w : weak)
        if (Contains(name, w)) return RenderQualityTier::Low;
    return RenderQualityTier::Medium;
}

std::optional<RenderQualityMode> RenderQuality::ParseMode(std::string_view text) {
    const std::string t = Lower(text);
    if (t == "auto") return RenderQualityMode::Auto;
    if (t == "low") return RenderQualityMode::Low;
    if (t == "medium") return RenderQualityMode::Medium;
    if (t == "high") return RenderQualityMode::High;
    return std::nullopt;
}

const char* RenderQuality::ModeName(RenderQualityMode mode) {
    switch (mode) {
    case RenderQualityMode::Auto:
        return "auto";
    case RenderQualityMode::Low:
        return "low";
    case RenderQualityMode::Medium:
        return "medium";
    case RenderQualityMode::High:
        break;
    }
    return "high";
}

const char* RenderQuality::TierName(RenderQualityTier tier) {
    return tier == RenderQualityTier::Low ? "low" : tier == RenderQualityTier::Medium ? "medium" : "high";
}

// --- the running game's tier ---

RenderQualityTier RenderQuality::Current() {
    return TheState().tier;
}

const RenderQualitySettings& RenderQuality::CurrentSettings() {
    static RenderQualitySettings settings[3] = {SettingsOf(RenderQualityTier::Low),
                                                SettingsOf(RenderQualityTier::Medium),
                                                SettingsOf(RenderQualityTier::High)};
    return settings[static_cast<int>(TheState().tier)];
}

void RenderQuality::SetMode(RenderQualityMode mode, double framePeriodSeconds) {
    State& s = TheState();
    s.mode = mode;
    RenderQualityTier tier = RenderQualityTier::High;
    switch (mode) {
    case RenderQualityMode::Auto:
        tier = ChooseForDevice(GraphicsDevice::RendererName(), GraphicsDevice::IsGles());
        break;
    case RenderQualityMode::Low:
        tier = RenderQualityTier::Low;
        break;
    case RenderQualityMode::Medium:
        tier = RenderQualityTier::Medium;
        break;
    case RenderQualityMode::High:
        break;
    }
    s.governor = RenderQualityGovernor(tier, framePeriodSeconds);
    SetTier(tier);
}

RenderQualityMode RenderQuality::Mode() {
    return TheState().mode;
}

void RenderQuality::SetAdaptive(bool adaptive) {
    TheState().adaptive = adaptive;
}

void RenderQuality::ReportFrameTime(double seconds) {
    State& s = TheState();
    if (s.mode != RenderQualityMode::Auto || !s.adaptive) return;
    const RenderQualityTier next = s.governor.OnFrame(seconds);
    if (next != s.tier) {
        Log::Info("render: frames take %.1f ms; quality %s -> %s", s.governor.LastMean() * 1000.0,
                  TierName(s.tier), TierName(next));
        SetTier(next);
    }
}

void RenderQuality::SetTier(RenderQualityTier tier) {
    TheState().tier = tier;
}

} // namespace jm
