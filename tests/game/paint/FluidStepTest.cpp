// The painter frame's order of binds and dispatches, its derived sizes and its per-frame values.

#include "game/paint/FluidStep.h"

#include "engine/compute/ComputeShader.h"
#include "engine/compute/CpuComputeBackend.h"
#include "game/paint/FluidKernels.h"

#include <algorithm>
#include <cmath>
#include <gtest/gtest.h>
#include <limits>
#include <memory>

namespace jm {
namespace {

// Drives FluidStep directly on the CPU backend, with no scene or GL context. The helpers for grid
// size, force, dye and diffusion alpha are checked by themselves; the frame tests call
// FluidStep::Run and then read the shader's counters or the texels of V1 and colorRT1. Velocity
// and colour stay in the buffers from one Run to the next, so a case that needs a clean start
// makes a new Painter.
constexpr float Dt = 1.0f / 60.0f;

TEST(FluidStepTest, GridSizesRoundUpToWholeGroups) {
    struct Case {
        int requested, resolution, groups;
    };
    // Groups are 8 cells wide: 500 / 8 = 62.5 rounds up to 63 groups, or 504 cells. Requests too
    // small for one group, negative ones included, still get one.
    for (const Case& c : {Case{500, 504, 63}, Case{512, 512, 64}, Case{513, 520, 65}, Case{8, 8, 1},
                          Case{9, 16, 2}, Case{3, 8, 1}, Case{-20, 8, 1}}) {
        const FluidGrid grid = FluidGrid::For(c.requested);
        EXPECT_EQ(grid.resolution, c.resolution) << c.requested;
        EXPECT_EQ(grid.groups, c.groups) << c.requested;
    }
}

// What one FluidStep::Run works on, at one shared resolution. The counters live in compute, so
// they cover just the frames run on this painter.
struct Painter {
    explicit Painter(int resolution) : buffers(resolution), colors(resolution) {}
    ComputeShader compute{FluidKernels::Program(), std::make_unique<CpuComputeBackend>()};
    FluidVelocityBuffers buffers;
    FluidColorBuffers colors;
};

TEST(FluidStepTest, FrameDispatchesFourPlusFourPerIteration) {
    for (int iteration : {0, 1, 50}) {
        Painter p(32);
        FluidFrame frame;
        frame.deltaTime = Dt;
        frame.iteration = iteration;
        FluidStep::Run(p.compute, p.buffers, p.colors, frame);
        EXPECT_EQ(p.compute.DispatchCount(), FluidStep::DispatchesPerFrame(iteration));
        EXPECT_EQ(p.compute.CopyCount(), 1);
    }
    // A count of 50 gives 4 + 4 * 50 = 204; a negative count is treated as 0 and leaves the fixed
    // 4.
    EXPECT_EQ(FluidStep::DispatchesPerFrame(0), 4);
    EXPECT_EQ(FluidStep::DispatchesPerFrame(50), 204);
    EXPECT_EQ(FluidStep::DispatchesPerFrame(-3), 4);
}

// The dye pass writes the second buffer and the two swap, so the first always holds the latest colour.
TEST(FluidStepTest, ColourBuffersSwapAfterTheDyePass) {
    Painter p(16);
    p.colors.colorRT1->Fill(Vector4(0.2f, 0.4f, 0.6f, 1.0f));
    ComputeTexture* before = p.colors.colorRT1.get();
    FluidFrame frame;
    frame.deltaTime = Dt;
    frame.injection = true;
    frame.exponent = 0.0f; // dye everywhere
    frame.color = Color(1, 0, 0, 1);
    FluidStep::Run(p.compute, p.buffers, p.colors, frame);
    // The swap exchanges pointers: the old front texture, still holding the fill colour, is now
    // colorRT2.
    EXPECT_EQ(p.colors.colorRT2.get(), before);
    EXPECT_EQ(p.colors.colorRT1->Get(3, 9), Vector4(1, 0, 0, 1));
    EXPECT_EQ(p.colors.colorRT2->Get(3, 9), Vector4(0.2f, 0.4f, 0.6f, 1.0f));
}

TEST(FluidStepTest, ForceVectorFollowsInjectionThenPointer) {
    const Vector2 input(0.1f, 0.2f), previous(0.05f, 0.1f), disc(0.6f, -0.8f);
    // Injection wins even with the second flag set. In x the disc gives 0.6 * 0.025 * 300 / 60 =
    // 0.075, while the pointer's movement below gives 0.05 * 300 / 60 = 0.25.
    EXPECT_EQ(FluidStep::ForceVector(true, true, input, previous, disc, 300.0f, Dt),
              disc * 0.025f * 300.0f * Dt);
    EXPECT_EQ(FluidStep::ForceVector(false, true, input, previous, disc, 300.0f, Dt),
              (input - previous) * 300.0f * Dt);
    EXPECT_EQ(FluidStep::ForceVector(false, false, input, previous, disc, 300.0f, Dt), Vector2(0.0f));
}

TEST(FluidStepTest, DyeSourceMovesAwayWhileNotInjecting) {
    FluidFrame frame;
    frame.input = Vector2(0.1f, -0.2f);
    frame.exponent = 150.0f;
    frame.color = Color(0, 1, 0, 1);
    frame.deltaTime = Dt;
    frame.injection = true;
    EXPECT_EQ(FluidStep::Dye(frame).forceOrigin, frame.input);
    frame.injection = false;
    const FluidDye dye = FluidStep::Dye(frame);
    // Neighbouring floats are 1 apart at this size, so the 0.1 and -0.2 are rounded away and both
    // parts come out as 10000000.
    EXPECT_EQ(dye.forceOrigin, Vector2(0.1f + 10000000.0f, -0.2f + 10000000.0f));
    EXPECT_EQ(dye.forceExponent, 150.0f);
    EXPECT_EQ(dye.color, frame.color);
    EXPECT_EQ(dye.deltaTime, Dt);
}

TEST(FluidStepTest, DiffusionAlphaUsesThePaintersScaling) {
    // The step is the frame time over the grid size, not 1 / 512, so alpha is dt^3 / (R^2 *
    // viscosity), about 1.77e-5 here.
    const float h = Dt / 512;
    EXPECT_NEAR(FluidStep::DiffusionAlpha(Dt, 512, 1e-6f), Dt * h * h / 1e-6f, 1e-9f);
    EXPECT_EQ(FluidStep::DiffusionAlpha(0.0f, 512, 1e-6f), 0.0f);
    // Plain division by a viscosity of 0 would give infinity, which turns into NaN once divided by
    // itself, so the result must stay finite.
    const float still = FluidStep::DiffusionAlpha(Dt, 512, 0.0f);
    EXPECT_TRUE(std::isfinite(still));
    EXPECT_TRUE(std::isfinite(still + 4.0f));
}

// Quality levels may set a viscosity of 0, and a paused game has a frame time of 0: neither may
// poison the field.
TEST(FluidStepTest, ZeroViscosityOrTimeStepKeepsTheFieldFinite) {
    for (const auto& [viscosity, dt] : {std::pair{0.0f, Dt}, std::pair{1e-6f, 0.0f}, std::pair{0.0f, 0.0f}}) {
        Painter p(16);
        FluidFrame frame;
        frame.viscosity = viscosity;
        // The first frame takes a real time step in every case, so the field is already moving
        // when the tested step follows.
        frame.deltaTime = Dt;
        frame.iteration = 5;
        frame.injection = true;
        frame.forceVector = Vector2(0.3f, 0.1f);
        FluidStep::Run(p.compute, p.buffers, p.colors, frame); // stir first
        frame.deltaTime = dt;
        FluidStep::Run(p.compute, p.buffers, p.colors, frame);
        for (int y = 0; y < 16; ++y)
            for (int x = 0; x < 16; ++x) {
                const Vector4 v = p.buffers.V1.Get(x, y), c = p.colors.colorRT1->Get(x, y);
                ASSERT_TRUE(std::isfinite(v.x) && std::isfinite(v.y)) << viscosity << " " << dt;
                ASSERT_TRUE(std::isfinite(c.x) && std::isfinite(c.w)) << viscosity << " " << dt;
            }
    }
}

// A viscosity too low to move any value skips the diffusion: the frames come out as when the solve
// runs just below the skip's threshold (where a sweep moves a value by less than the field's
// rounding), and the game's viscosities still run every sweep.
TEST(FluidStepTest, DiffusionThatCannotMoveTheFieldIsSkipped) {
    constexpr int R = 16;
    const auto stir = [&](float viscosity) {
        auto p = std::make_unique<Painter>(R);
        p->colors.colorRT1->Fill(Vector4(1.0f));
        FluidFrame frame;
        frame.deltaTime = Dt;
        frame.viscosity = viscosity;
        frame.iteration = 6;
        frame.exponent = 60.0f;
        frame.injection = true;
        frame.color = Color(0.9f, 0.2f, 0.3f, 1.0f);
        for (const Vector2 push : {Vector2(0.4f, 0.1f), Vector2(-0.2f, 0.3f), Vector2(0.1f, -0.5f)}) {
            frame.input = push * 0.3f;
            // Injection uses the disc's push, so equal input and previous points do not matter:
            // the force is push * 0.025 * 600 / 60, or (0.1, 0.025) in the first frame.
            frame.forceVector =
                FluidStep::ForceVector(true, false, frame.input, frame.input, push, 600.0f, Dt);
            FluidStep::Run(p->compute, p->buffers, p->colors, frame);
        }
        return p;
    };
    // Alpha = dt^3 / (R^2 viscosity): half the skip's threshold, so this one runs its sweeps.
    const float runsViscosity = Dt * Dt * Dt / (R * R * 0.5f * FluidStep::StillDiffusionAlpha);
    // Alpha grows as viscosity falls, so the skip applies to large alphas. Without this guard the
    // test could compare two skipped runs and prove nothing.
    ASSERT_TRUE(FluidStep::DiffusionChangesField(FluidStep::DiffusionAlpha(Dt, R, runsViscosity)));
    const auto skipped = stir(0.0f);
    const auto ran = stir(runsViscosity);
    EXPECT_EQ(ran->compute.DispatchCount(), 3 * FluidStep::DispatchesPerFrame(6));
    // A frame of 6 iterations has 4 + 4 * 6 = 28 dispatches. Diffusion takes two per iteration, so
    // skipping it leaves 16: 48 against 84 over three frames. The copy goes with it.
    EXPECT_EQ(skipped->compute.DispatchCount(), 3 * (FluidStep::DispatchesPerFrame(6) - 2 * 6));
    EXPECT_EQ(skipped->compute.CopyCount(), 0);

    float largest = 0.0f;
    for (int y = 0; y < R; ++y)
        for (int x = 0; x < R; ++x) {
            const Vector4 v = ran->buffers.V1.Get(x, y);
            largest = std::max({largest, std::fabs(v.x), std::fabs(v.y)});
        }
    ASSERT_GT(largest, 1e-3f); // the field really moved
    // The tolerance follows the strongest velocity: for 0.1 it would be 4 * 0.1 * 1.19e-7, about
    // 4.8e-8.
    const float rounding = 4.0f * largest * std::numeric_limits<float>::epsilon();
    for (int y = 0; y < R; ++y)
        for (int x = 0; x < R; ++x) {
            const Vector4 a = skipped->buffers.V1.Get(x, y), b = ran->buffers.V1.Get(x, y);
            ASSERT_NEAR(a.x, b.x, rounding) << x << "," << y;
            ASSERT_NEAR(a.y, b.y, rounding) << x << "," << y;
            // Green separates dye from background most clearly: the fill has 1.0 and the dye 0.2.
            const Vector4 ca = skipped->colors.colorRT1->Get(x, y), cb = ran->colors.colorRT1->Get(x, y);
            ASSERT_NEAR(ca.y, cb.y, 1e-3f) << x << "," << y; // half floats
        }

    // The game's viscosities, on its grid and on a small one, still diffuse.
    for (const float viscosity : {1e-9f, 1e-10f})
        for (const int resolution : {16, 512})
            EXPECT_TRUE(
                FluidStep::DiffusionChangesField(FluidStep::DiffusionAlpha(Dt, resolution, viscosity)))
                << viscosity << " " << resolution;
}

} // namespace
} // namespace jm
