// Counts heap allocations while the painter runs frames: once made, a frame allocates nothing.

#include "engine/compute/ComputeShader.h"
#include "engine/compute/CpuComputeBackend.h"
#include "game/paint/FluidKernels.h"
#include "game/paint/FluidStep.h"

#include <atomic>
#include <cstdlib>
#include <gtest/gtest.h>
#include <memory>
#include <new>

namespace {
std::atomic<long> allocations{0};
}

// GCC cannot see that these replace the global pair and warns about malloc/free under new/delete.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
void* operator new(std::size_t size) {
    ++allocations;
    if (void* p = std::malloc(size ? size : 1)) return p;
    throw std::bad_alloc();
}
void operator delete(void* p) noexcept {
    std::free(p);
}
void operator delete(void* p, std::size_t) noexcept {
    std::free(p);
}
#pragma GCC diagnostic pop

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

    const long before = allocations.load();
    for (int i = 0; i < 5; ++i) {
        frame.injection = i % 2 == 0;
        frame.forceVector = Vector2(0.01f * i, -0.02f);
        FluidStep::Run(compute, buffers, colors, frame);
    }
    EXPECT_EQ(allocations.load() - before, 0);
}

} // namespace
} // namespace jm
