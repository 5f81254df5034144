#include "game/physics/JellySpring.h"

#include <cmath>
#include <gtest/gtest.h>
#include <vector>

namespace jm::jelly {
namespace {

TEST(JellySpringTest, ZeroScaleMovesNothingAndPushesNothing) {
    std::vector<float> rest{0, 0, 0, 1, 0, 0}, displaced{0.1f, 0, 0, 1, 0, 0}, velocity(6, 0.0f);
    PushFrom(displaced, velocity, Vector3(-1, 0, 0), 100.0f, 0.0f, 0.02f);
    for (float v : velocity)
        EXPECT_EQ(v, 0.0f);
    SpringStep(rest, displaced, velocity, {1100, 15, 0}, 0.02f);
    EXPECT_FLOAT_EQ(displaced[0], 0.1f);
}

TEST(JellySpringTest, VertexAtPushPointGetsNoPushOthersPointAway) {
    std::vector<float> displaced{0, 0, 0, 1, 0, 0}, velocity(6, 0.0f);
    PushFrom(displaced, velocity, Vector3(0, 0, 0), 100.0f, 3.0f, 0.02f);
    EXPECT_EQ(velocity[0], 0.0f);
    // r = (1, 0, 0) * 3, |r|^2 = 9: dv = 100 / 10 * 0.02 = 0.2 along +x.
    EXPECT_NEAR(velocity[3], 0.2f, 1e-6f);
    EXPECT_EQ(velocity[4], 0.0f);
}

TEST(JellySpringTest, SpringStepMatchesTheFormula) {
    std::vector<float> rest{0, 0, 0}, displaced{0.01f, 0, 0}, velocity{0.5f, 0, 0};
    const float s = 3, k = 1100, a = 15, dt = 0.02f;
    SpringStep(rest, displaced, velocity, {k, a, s}, dt);
    const float v = (0.5f - 0.01f * s * k * dt) * (1 - a * dt);
    EXPECT_NEAR(velocity[0], v, 1e-6f);
    EXPECT_NEAR(displaced[0], 0.01f + v * dt / s, 1e-7f);
}

// Two bodies that differ only in uniform scale: the one with twice the scale has its vertices twice
// as far apart in local units... expressed in world units (local * scale) both wobble the same.
TEST(JellySpringTest, WobbleInWorldUnitsIsScaleIndependent) {
    auto run = [](float localScale) {
        const float s = 3 * localScale;
        std::vector<float> rest{0, 0, 0}, displaced{0.05f / localScale, 0, 0}, velocity(3, 0.0f);
        std::vector<float> trace;
        for (int f = 0; f < 60; ++f) {
            SpringStep(rest, displaced, velocity, {1100, 15, s}, 1.0f / 60);
            trace.push_back(displaced[0] * localScale);
        }
        return trace;
    };
    const auto a = run(1.0f), b = run(2.5f);
    for (std::size_t i = 0; i < a.size(); ++i)
        EXPECT_NEAR(a[i], b[i], 1e-5f) << "frame " << i;
}

TEST(JellySpringTest, NormalSolverMatchesScatterNormals) {
    // A tilted quad and a fan: both methods give the same unit normals.
    const std::vector<float> positions{0, 0, 0, 1, 0, 0, 1, 1, 1, 0, 1, 0, 0.5f, 0.5f, -0.3f};
    const std::vector<std::uint32_t> indices{0, 1, 4, 1, 2, 4, 2, 3, 4, 3, 0, 4};
    std::vector<float> a(positions.size()), b(positions.size());
    RecalculateNormals(positions, indices, a);
    NormalSolver solver(indices, positions.size() / 3);
    solver.Solve(positions, b);
    for (std::size_t i = 0; i < a.size(); ++i)
        EXPECT_NEAR(a[i], b[i], 1e-6f);
    for (std::size_t v = 0; v < a.size() / 3; ++v)
        EXPECT_NEAR(a[3 * v] * a[3 * v] + a[3 * v + 1] * a[3 * v + 1] + a[3 * v + 2] * a[3 * v + 2], 1.0f,
                    1e-5f);
}

} // namespace
} // namespace jm::jelly

namespace jm::jelly {
namespace {

// A vertex pulled 5 cm from its rest and let go, at three frame times up to the cap: the motion
// stays bounded, settles within about a second, and tracks the 60 fps motion at shared times.
TEST(JellySpringTest, StableAndTheSameMotionAtEveryFrameTimeUpToTheCap) {
    const float s = 3.0f, start = 0.05f;
    auto run = [&](float dt, float seconds) {
        std::vector<float> rest{0, 0, 0}, displaced{start / s * 3.0f, 0, 0}, velocity(3, 0.0f);
        std::vector<std::pair<float, float>> trace; // (time, displacement)
        float t = 0;
        for (int f = 0; t < seconds - 1e-4f; ++f) {
            SpringStep(rest, displaced, velocity, {1100, 15, s}, dt);
            t += dt;
            trace.emplace_back(t, displaced[0]);
        }
        return trace;
    };
    const auto reference = run(1.0f / 60, 2.0f);
    for (float dt : {1.0f / 60, 1.0f / 10, 1.0f / 3}) {
        const auto trace = run(dt, 2.0f);
        for (const auto& [t, x] : trace) {
            ASSERT_TRUE(std::isfinite(x)) << "dt " << dt << " t " << t;
            EXPECT_LE(std::abs(x), start * 1.001f) << "dt " << dt << " t " << t;
            if (t >= 1.0f) {
                EXPECT_LT(std::abs(x), start * 0.02f) << "dt " << dt << " t " << t;
            }
            // Nearest reference sample: the motion is the same within a few millimetres.
            const auto& r = reference[static_cast<std::size_t>(std::lround(t * 60.0f)) - 1];
            EXPECT_NEAR(x, r.second, start * 0.25f) << "dt " << dt << " t " << t;
        }
    }
    // At 60 fps a frame is one step of the plain formula, as before.
    std::vector<float> rest{0, 0, 0}, displaced{0.01f, 0, 0}, velocity{0.5f, 0, 0};
    SpringStep(rest, displaced, velocity, {1100, 15, s}, 1.0f / 60);
    const float v = (0.5f - 0.01f * s * 1100 / 60) * (1 - 15.0f / 60);
    EXPECT_NEAR(velocity[0], v, 1e-6f);
    EXPECT_EQ(SpringSubSteps(1.0f / 60), 1);
    EXPECT_EQ(SpringSubSteps(0.02f), 1);
    EXPECT_EQ(SpringSubSteps(1.0f / 3), 17);
}

} // namespace
} // namespace jm::jelly
