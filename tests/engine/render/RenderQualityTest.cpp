#include "engine/render/RenderQuality.h"

#include <gtest/gtest.h>

namespace jm {
namespace {

constexpr double Period = 1.0 / 60.0;

// Feeds `seconds` of frames of `frame` seconds each; returns the tier after them.
RenderQualityTier Feed(RenderQualityGovernor& governor, double frame, double seconds) {
    RenderQualityTier tier = governor.Tier();
    for (double t = 0.0; t < seconds; t += frame)
        tier = governor.OnFrame(frame);
    return tier;
}

TEST(RenderQualityTest, TheStartingTierFollowsTheRenderer) {
    struct Case {
        const char* renderer;
        bool gles;
        RenderQualityTier tier;
    };
    const Case cases[] = {
        {"llvmpipe (LLVM 15.0.6, 256 bits)", false, RenderQualityTier::Low},
        {"llvmpipe (LLVM 15.0.6, 256 bits)", true, RenderQualityTier::Low},
        {"softpipe", false, RenderQualityTier::Low},
        {"Google SwiftShader", true, RenderQualityTier::Low},
        {"NVIDIA GeForce RTX 3060/PCIe/SSE2", false, RenderQualityTier::High},
        {"AMD Radeon RX 6600 (radeonsi, navi23, LLVM 15.0.6, DRM 3.49)", false, RenderQualityTier::High},
        {"Mali-T720", true, RenderQualityTier::Low},
        {"Adreno (TM) 306", true, RenderQualityTier::Low},
        {"Adreno (TM) 650", true, RenderQualityTier::Medium},
        {"ANGLE (Apple, Apple M1, OpenGL 4.1)", true, RenderQualityTier::Medium},
        {"", false, RenderQualityTier::High},
    };
    for (const Case& c : cases)
        EXPECT_EQ(RenderQuality::ChooseForDevice(c.renderer, c.gles), c.tier)
            << c.renderer << " gles " << c.gles;
}

TEST(RenderQualityTest, ModesParseAndTiersCostLessGoingDown) {
    EXPECT_EQ(RenderQuality::ParseMode("auto"), RenderQualityMode::Auto);
    EXPECT_EQ(RenderQuality::ParseMode("Low"), RenderQualityMode::Low);
    EXPECT_EQ(RenderQuality::ParseMode("medium"), RenderQualityMode::Medium);
    EXPECT_EQ(RenderQuality::ParseMode("HIGH"), RenderQualityMode::High);
    EXPECT_FALSE(RenderQuality::ParseMode("ultra"));
    EXPECT_FALSE(RenderQuality::ParseMode(""));
    for (RenderQualityMode m : {RenderQualityMode::Auto, RenderQualityMode::Low, RenderQualityMode::High})
        EXPECT_EQ(RenderQuality::ParseMode(RenderQuality::ModeName(m)), m);

    const RenderQualitySettings low = RenderQuality::SettingsOf(RenderQualityTier::Low);
    const RenderQualitySettings medium = RenderQuality::SettingsOf(RenderQualityTier::Medium);
    const RenderQualitySettings high = RenderQuality::SettingsOf(RenderQualityTier::High);
    EXPECT_FALSE(low.multisampling);
    EXPECT_TRUE(high.multisampling);
    EXPECT_LT(low.shadowResolution, medium.shadowResolution);
    EXPECT_LT(medium.shadowResolution, high.shadowResolution);
    EXPECT_LT(low.shadowTaps, medium.shadowTaps);
    EXPECT_EQ(high.shadowTaps, 12);
    EXPECT_GE(low.shadowTaps, 4) << "Low keeps soft shadows";
    EXPECT_LT(low.sceneScale, 1.0f);
    EXPECT_GE(low.sceneScale, 0.5f) << "Low still looks like the game";
    EXPECT_EQ(medium.sceneScale, 1.0f);
    EXPECT_EQ(high.sceneScale, 1.0f);
}

TEST(RenderQualityTest, SlowFramesStepDownOneTierPerWindow) {
    RenderQualityGovernor governor(RenderQualityTier::High, Period);
    EXPECT_EQ(Feed(governor, 0.040, 1.0), RenderQualityTier::High) << "judged over a whole window";
    EXPECT_EQ(Feed(governor, 0.040, 0.6), RenderQualityTier::Medium);
    EXPECT_EQ(Feed(governor, 0.040, 1.6), RenderQualityTier::Low);
    EXPECT_EQ(Feed(governor, 0.040, 5.0), RenderQualityTier::Low) << "nothing below Low";
    // Frames around the budget, a little over or well under it, never move it.
    RenderQualityGovernor steady(RenderQualityTier::Medium, Period);
    EXPECT_EQ(Feed(steady, 1.2 * Period, 30.0), RenderQualityTier::Medium);
    EXPECT_EQ(Feed(steady, 0.7 * Period, 30.0), RenderQualityTier::Medium);
    // One long hitch among quick frames is not a slow window.
    RenderQualityGovernor hitch(RenderQualityTier::High, Period);
    hitch.OnFrame(0.5);
    EXPECT_EQ(Feed(hitch, 0.008, 1.5), RenderQualityTier::High);
}

TEST(RenderQualityTest, FastFramesStepUpOnlyAfterTheHoldAndTwoWindows) {
    RenderQualityGovernor governor(RenderQualityTier::Medium, Period);
    EXPECT_EQ(Feed(governor, 0.030, 1.6), RenderQualityTier::Low);
    // Quick frames right after the step down: held at Low.
    EXPECT_EQ(Feed(governor, 0.005, RenderQualityGovernor::HoldAfterDownSeconds - 1.0),
              RenderQualityTier::Low);
    // Past the hold, frames quick at Low's scale but not with Medium's extra pixels keep it at
    // Low (a screen where little moves is cheap there, and the next busy one would drop it again).
    const double pixels = 1.0 / (RenderQuality::SettingsOf(RenderQualityTier::Low).sceneScale *
                                 RenderQuality::SettingsOf(RenderQualityTier::Low).sceneScale);
    EXPECT_EQ(Feed(governor, 0.9 * RenderQualityGovernor::FastFraction * Period, 6.0),
              RenderQualityTier::Low);
    // Two quick enough windows in a row raise it one step, then two more the next (Medium and
    // High draw the same pixels).
    // (Three windows' worth: the first may have begun with the slower frames.)
    EXPECT_EQ(Feed(governor, 0.9 * RenderQualityGovernor::FastFraction * Period / pixels, 4.6),
              RenderQualityTier::Medium);
    EXPECT_EQ(Feed(governor, 0.9 * RenderQualityGovernor::FastFraction * Period, 4.6),
              RenderQualityTier::High);

    // A load that is slow at one tier and quick at the next changes it once per hold, not every window.
    RenderQualityGovernor flip(RenderQualityTier::High, Period);
    int changes = 0;
    RenderQualityTier last = flip.Tier();
    for (int window = 0; window < 40; ++window) { // 60 s
        const double frame = last == RenderQualityTier::High ? 0.030 : 0.008;
        const RenderQualityTier now = Feed(flip, frame, RenderQualityGovernor::WindowSeconds);
        changes += now != last;
        last = now;
    }
    EXPECT_LE(changes, 2 * static_cast<int>(60.0 / RenderQualityGovernor::HoldAfterDownSeconds) + 1);
    EXPECT_GE(changes, 1);
}

TEST(RenderQualityTest, AnExplicitModeFixesTheTierAutoAdjustsIt) {
    RenderQuality::SetMode(RenderQualityMode::Low);
    EXPECT_EQ(RenderQuality::Current(), RenderQualityTier::Low);
    for (int i = 0; i < 1000; ++i)
        RenderQuality::ReportFrameTime(0.001);
    EXPECT_EQ(RenderQuality::Current(), RenderQualityTier::Low) << "the player chose Low";

    RenderQuality::SetMode(RenderQualityMode::Auto); // no GL context: an unknown desktop renderer
    EXPECT_EQ(RenderQuality::Mode(), RenderQualityMode::Auto);
    EXPECT_EQ(RenderQuality::Current(), RenderQualityTier::High);
    for (int i = 0; i < 35; ++i) // one window of slow frames
        RenderQuality::ReportFrameTime(0.05);
    EXPECT_EQ(RenderQuality::Current(), RenderQualityTier::Medium);
    EXPECT_EQ(RenderQuality::CurrentSettings().shadowResolution,
              RenderQuality::SettingsOf(RenderQualityTier::Medium).shadowResolution);

    RenderQuality::SetAdaptive(false);
    for (int i = 0; i < 100; ++i)
        RenderQuality::ReportFrameTime(0.05);
    EXPECT_EQ(RenderQuality::Current(), RenderQualityTier::Medium) << "a reproducible run keeps its tier";
    RenderQuality::SetAdaptive(true);
    RenderQuality::SetMode(RenderQualityMode::High);
}

} // namespace
} // namespace jm
