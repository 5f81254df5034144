// The painter frame's order of binds and dispatches, its derived sizes and its per-frame values.

#include "game/paint/FluidStep.h"

#include "engine/compute/ComputeShader.h"
#include "engine/compute/CpuComputeBackend.h"
#include "game/paint/FluidKernels.h"

#include <cmath>
#include <gtest/gtest.h>
#include <memory>

namespace jm {
namespace {

constexpr float Dt = 1.0f / 60.0f;

TEST(FluidStepTest, GridSizesRoundUpToWholeGroups) {
    struct Case {
        int requested, resolution, groups;
    };
    for (const Case& c : {Case{500, 504, 63}, Case{512, 512, 64}, Case{513, 520, 65}, Case{8, 8, 1},
                          Case{9, 16, 2}, Case{3, 8, 1}, Case{-20, 8, 1}}) {
        const FluidGrid grid = FluidGrid::For(c.requested);
        EXPECT_EQ(grid.resolution, c.resolution) << c.requested;
        EXPECT_EQ(grid.groups, c.groups) << c.requested;
    }
}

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
    EXPECT_EQ(p.colors.colorRT2.get(), before);
    EXPECT_EQ(p.colors.colorRT1->Get(3, 9), Vector4(1, 0, 0, 1));
    EXPECT_EQ(p.colors.colorRT2->Get(3, 9), Vector4(0.2f, 0.4f, 0.6f, 1.0f));
}

TEST(FluidStepTest, ForceVectorFollowsInjectionThenPointer) {
    const Vector2 input(0.1f, 0.2f), previous(0.05f, 0.1f), disc(0.6f, -0.8f);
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
    EXPECT_EQ(dye.forceOrigin, Vector2(0.1f + 10000000.0f, -0.2f + 10000000.0f));
    EXPECT_EQ(dye.forceExponent, 150.0f);
    EXPECT_EQ(dye.color, frame.color);
    EXPECT_EQ(dye.deltaTime, Dt);
}

TEST(FluidStepTest, DiffusionAlphaUsesThePaintersScaling) {
    const float h = Dt / 512;
    EXPECT_NEAR(FluidStep::DiffusionAlpha(Dt, 512, 1e-6f), Dt * h * h / 1e-6f, 1e-9f);
    EXPECT_EQ(FluidStep::DiffusionAlpha(0.0f, 512, 1e-6f), 0.0f);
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

} // namespace
} // namespace jm
