#pragma once
// Render quality tiers: how much fill the renderer spends on multisampling, the key light's shadow
// map and its soft-shadow filter. The tier is picked at start from the GL renderer (a software
// rasteriser or a weak GLES device starts Low) and, in Auto mode, moved from the measured frame time:
// one step down when frames run long over a whole check window, one step up only after two windows
// of frames well inside the budget, and not back up for a while after a step down, so it never flips
// between two tiers. An explicit mode (--quality, the settings' "RenderQuality" preference) fixes it.
//
// Every tier draws the same scene with the same shaders: Low keeps the glossy jelly and soft
// shadows, with a smaller map and fewer filter taps, draws the scene at a lower resolution under
// the full-resolution UI, and lets capsules stand in for the shadows of the parts that move all the
// time (ShadowCapsule), so that the map is not redrawn for them.

#include <optional>
#include <string_view>

namespace jm {

enum class RenderQualityTier { Low, Medium, High };
enum class RenderQualityMode { Auto, Low, Medium, High };

struct RenderQualitySettings {
    bool multisampling;   // uses the window's samples (when it was made with them)
    int msaaSamples;      // samples asked for when the window is made
    int shadowResolution; // cap on the key light's shadow map side, in texels
    int shadowTaps;       // soft-shadow filter taps per lit pixel (each a 2 x 2 comparison)
    float sceneScale;     // the cameras' resolution against the screen's (the UI is always drawn
                          // at the screen's): below 1 the scene is drawn smaller and stretched up
    bool capsuleShadows;  // renderers under a ShadowCapsule leave the shadow map to their capsule
    bool lowDetailMeshes; // meshes with a low-detail list (Mesh::SetLowDetailTriangles) draw it
};

// Picks tiers from frame times. Pure logic, fed once a frame.
class RenderQualityGovernor {
public:
    static constexpr double WindowSeconds = 1.5;         // frame time is judged over this much real time
    static constexpr double SlowFraction = 1.25;         // mean frame above 1.25 periods: step down
    static constexpr double FastFraction = 0.6;          // mean below 0.6 periods (two windows): step up
                                                         // (scaled by the next tier's extra pixels)
    static constexpr double HoldAfterDownSeconds = 15.0; // no step up this long after a step down

    RenderQualityGovernor(RenderQualityTier start, double framePeriodSeconds);

    // One frame of `seconds` (its work, without the frame limiter's sleep). Returns the tier to use.
    RenderQualityTier OnFrame(double seconds);
    RenderQualityTier Tier() const { return tier_; }
    // The mean frame time of the last whole window, seconds (0 before the first).
    double LastMean() const { return lastMean_; }
    void Reset(RenderQualityTier tier);

private:
    RenderQualityTier tier_;
    double period_;
    double windowTime_ = 0.0;
    int windowFrames_ = 0;
    int fastWindows_ = 0;
    double sinceDown_ = 1e9;
    double lastMean_ = 0.0;
};

class RenderQuality {
public:
    static constexpr const char* PreferenceKey = "RenderQuality"; // "auto", "low", "medium", "high"

    static RenderQualitySettings SettingsOf(RenderQualityTier tier);
    // The starting tier for a GL renderer ("llvmpipe (LLVM 15.0.6, 256 bits)", "Mali-T720").
    static RenderQualityTier ChooseForDevice(std::string_view rendererName, bool gles);

    // "auto", "low", "medium", "high" (any case); nullopt for anything else.
    static std::optional<RenderQualityMode> ParseMode(std::string_view text);
    static const char* ModeName(RenderQualityMode mode);
    static const char* TierName(RenderQualityTier tier);

    // The tier in use and its settings (High until set).
    static RenderQualityTier Current();
    static const RenderQualitySettings& CurrentSettings();
    // Sets the mode: an explicit one fixes the tier; Auto starts from the device's tier and lets
    // frame times move it. `framePeriodSeconds` is the frame rate the loop aims at.
    static void SetMode(RenderQualityMode mode, double framePeriodSeconds = 1.0 / 60.0);
    static RenderQualityMode Mode();
    // Frame-time adjustment in Auto mode (off for reproducible runs with a fixed frame time).
    static void SetAdaptive(bool adaptive);
    // The loop reports every drawn frame's work time; in adaptive Auto mode this may change the tier.
    static void ReportFrameTime(double seconds);
    // Sets the tier directly (tests, benchmarks); the mode is left as it is.
    static void SetTier(RenderQualityTier tier);
};

} // namespace jm
