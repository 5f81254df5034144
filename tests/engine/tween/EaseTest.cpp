/*
 * Samples the easing curves at their ends, just inside them, outside the range and at known points
 * in between.
 */
#include "engine/tween/Ease.h"

#include <gtest/gtest.h>

namespace jm {
namespace {

TEST(EaseTest, EveryCurveStartsAtZeroEndsAtOneAndClampsProgress) {
    // Relies on the enum values running without gaps from Linear to InOutBounce; a curve placed
    // outside that range is not tested here.
    for (int e = static_cast<int>(Ease::Linear); e <= static_cast<int>(Ease::InOutBounce); ++e) {
        const Ease ease = static_cast<Ease>(e);
        SCOPED_TRACE(e);
        EXPECT_EQ(EvaluateEase(ease, 0.0f), 0.0f);
        EXPECT_EQ(EvaluateEase(ease, 1.0f), 1.0f);
        EXPECT_EQ(EvaluateEase(ease, -0.5f), 0.0f);
        EXPECT_EQ(EvaluateEase(ease, 1.5f), 1.0f);
        // Continuous near both ends (no jump onto the exact end values).
        EXPECT_NEAR(EvaluateEase(ease, 1e-4f), 0.0f, 0.01f);
        EXPECT_NEAR(EvaluateEase(ease, 1.0f - 1e-4f), 1.0f, 0.01f);
    }
}

TEST(EaseTest, CurvesHaveTheirShapes) {
    struct Case {
        Ease ease;
        float at;
        float expected;
    };
    // OutQuad at 0.25 is 1 - 0.75^2 = 0.4375. OutBack and OutElastic exceed 1 at half time, so
    // callers must accept values beyond the end in mid-curve.
    const Case cases[] = {
        {Ease::Linear, 0.5f, 0.5f},           {Ease::InQuad, 0.5f, 0.25f},
        {Ease::OutQuad, 0.5f, 0.75f},         {Ease::OutQuad, 0.25f, 0.4375f},
        {Ease::InOutQuad, 0.25f, 0.125f},     {Ease::InOutQuad, 0.75f, 0.875f},
        {Ease::OutCubic, 0.5f, 0.875f},       {Ease::InOutSine, 0.5f, 0.5f},
        {Ease::InOutSine, 0.25f, 0.1464466f}, {Ease::OutBack, 0.5f, 1.0876975f},
        {Ease::OutElastic, 0.5f, 1.015625f},  {Ease::OutBounce, 0.5f, 0.765625f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.ease));
        EXPECT_NEAR(EvaluateEase(c.ease, c.at), c.expected, 1e-5f);
    }
}

} // namespace
} // namespace jm
