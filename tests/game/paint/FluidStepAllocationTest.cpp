// Counts heap allocations while the painter runs frames: once made, a frame allocates nothing.

#include "engine/compute/ComputeShader.h"
#include "engine/compute/CpuComputeBackend.h"
#include "game/paint/FluidKernels.h"
#include "game/paint/FluidStep.h"
#include "support/AllocationCounter.h"

#include <gtest/gtest.h>
#include <memory>

namespace jm {
namespace {

TEST(FluidStepAllocationTest, FramesAllocateNothing) {
    ComputeShader compute(FluidKernels::Program(), std::make_unique<CpuComputeBackend>());
    FluidVelocityBuffers buffers(64);
    FluidColorBuffers colors(64);
    FluidFrame frame;
    frame.deltaTime = 1.0f / 60.0f;
    frame.iteration = 50;
    FluidStep::Run(compute, buffers, colors, frame); // warm up: the pool's threads start

    if (!test::AllocationCounter::Available())
        GTEST_SKIP() << "allocation counting is off under the address sanitizer";
    test::AllocationCounter count;
    for (int i = 0; i < 5; ++i) {
        frame.injection = i % 2 == 0;
        frame.forceVector = Vector2(0.01f * i, -0.02f);
        FluidStep::Run(compute, buffers, colors, frame);
    }
    EXPECT_EQ(count.Count(), 0);
}

} // namespace
} // namespace jm
