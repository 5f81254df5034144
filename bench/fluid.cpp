// One painter frame at R = 512 with 50 iteration pairs (204 dispatches, one copy, the dye pass), on
// the CPU compute backend against the plain single-threaded kernels, side by side in one program.
//
//   BM_FluidFrameCpu        the CPU backend: vectorised kernels over the shared thread pool
//   BM_FluidFrameOneThread  the same kernels on a single thread (what vectorising alone gives)
//   BM_FluidFrameReference  the plain scalar kernels on one thread
// Summary: the frame times, and the CPU backend's ratio to the reference.

#include "BenchReport.h"
#include "engine/compute/ComputeShader.h"
#include "engine/compute/CpuComputeBackend.h"
#include "engine/compute/ThreadPool.h"
#include "engine/core/Random.h"
#include "game/paint/FluidKernels.h"
#include "game/paint/FluidKernelsReference.h"
#include "game/paint/FluidStep.h"

#include <benchmark/benchmark.h>
#include <memory>

namespace {

using namespace jm;

constexpr int Resolution = 512;
constexpr int Iterations = 50;

// A painter at work: its buffers, a solver and a stream of injection frames at the texture's centre.
struct Painter {
    Painter(const ComputeProgram& program, ThreadPool& pool, FluidColorPass pass)
        : compute(program, std::make_unique<CpuComputeBackend>(pool)), buffers(Resolution),
          colors(Resolution), colorPass(pass), pool(pool) {
        colors.colorRT1->Fill(Vector4(1.0f, 1.0f, 1.0f, 1.0f));
        frame.deltaTime = 1.0f / 60.0f;
        frame.iteration = Iterations;
        frame.injection = true;
        frame.color = Color(0.9f, 0.2f, 0.3f, 1.0f);
    }

    void Frame() {
        frame.time += frame.deltaTime;
        frame.forceVector = FluidStep::ForceVector(true, false, frame.input, frame.input,
                                                   random.InsideUnitCircle(), 300.0f, frame.deltaTime);
        FluidStep::Run(compute, buffers, colors, frame, colorPass, pool);
    }

    ComputeShader compute;
    FluidVelocityBuffers buffers;
    FluidColorBuffers colors;
    FluidColorPass colorPass;
    ThreadPool& pool;
    Random random{7};
    FluidFrame frame;
};

void RunFrames(benchmark::State& state, Painter& painter, int warmUp) {
    for (int i = 0; i < warmUp; ++i)
        painter.Frame(); // first touch of the buffers, threads awake
    painter.compute.ResetCounters();
    for (auto _ : state) {
        painter.Frame();
        benchmark::DoNotOptimize(painter.colors.colorRT1->Data());
    }
    state.counters["dispatches"] =
        static_cast<double>(painter.compute.DispatchCount()) / static_cast<double>(state.iterations());
    state.counters["threads"] = painter.pool.Size();
}

void BM_FluidFrameCpu(benchmark::State& state) {
    Painter painter(FluidKernels::Program(), ThreadPool::Shared(), &FluidKernels::ColorPass);
    RunFrames(state, painter, 20);
}

void BM_FluidFrameOneThread(benchmark::State& state) {
    ThreadPool single(1);
    Painter painter(FluidKernels::Program(), single, &FluidKernels::ColorPass);
    RunFrames(state, painter, 2);
}

void BM_FluidFrameReference(benchmark::State& state) {
    ThreadPool single(1);
    Painter painter(FluidKernelsReference::Program(), single, &FluidKernelsReference::ColorPass);
    RunFrames(state, painter, 1);
}

BENCHMARK(BM_FluidFrameCpu)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(1.0);
BENCHMARK(BM_FluidFrameOneThread)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(0.5);
BENCHMARK(BM_FluidFrameReference)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(1.0);

const bool registered = [] {
    jm::bench::TimeFigure("fluid frame 512 cpu", "BM_FluidFrameCpu", "ms");
    jm::bench::TimeFigure("fluid frame 512 cpu one thread", "BM_FluidFrameOneThread", "ms");
    jm::bench::TimeFigure("fluid frame 512 scalar reference", "BM_FluidFrameReference", "ms");
    jm::bench::Compare("fluid frame 512 cpu vs scalar reference", "BM_FluidFrameCpu",
                       "BM_FluidFrameReference");
    return true;
}();

} // namespace

JM_BENCH_MAIN()
