// One painter frame at R = 512 with 50 iteration pairs (204 dispatches, one copy, the dye pass) by
// the painter component itself, on the machine's GL driver (headless context):
//
//   BM_PainterFrameGl   the GL compute backend: every kernel a fragment pass, the dye pass a blit;
//                       each frame waits for the GPU to finish (glFinish), so the time is the GPU's
//   BM_PainterFrameCpu  the CPU compute backend, with the upload of the colour into the texture the
//                       piece shows (what the painter adds to the solver's frame on the CPU)
// Summary: both frame times; the GL renderer's name is printed before the runs.

#include "BenchReport.h"
#include "engine/compute/ComputeShader.h"
#include "engine/compute/GlComputeBackend.h"
#include "engine/core/GameObject.h"
#include "engine/core/Scene.h"
#include "engine/platform/sdl/HeadlessGL.h"
#include "engine/render/GraphicsDevice.h"
#include "engine/render/Material.h"
#include "engine/render/MeshFilter.h"
#include "engine/render/MeshRenderer.h"
#include "engine/render/Primitives.h"
#include "engine/render/Shader.h"
#include "engine/render/Texture.h"
#include "game/paint/Fluid.h"
#include "game/scene/PainterBuilder.h"

#include <benchmark/benchmark.h>
#include <cstdio>
#include <cstdlib>
#include <memory>

namespace {

using namespace jm;

constexpr int Resolution = 512;
constexpr int Iterations = 50;
constexpr float FrameSeconds = 1.0f / 60.0f;

// The one GL context of the run, made on first use.
bool EnsureContext() {
    static std::unique_ptr<HeadlessGLContext> context = [] {
        if (!std::getenv("JM_CONTENT_DIR"))
            Shader::SetFolder(std::string(JM_SOURCE_CONTENT_DIR) + "/shaders");
        auto gl = CreateHeadlessGLContext(64, 64);
        if (gl) std::printf("GL renderer: %s\n", GraphicsDevice::RendererName().c_str());
        return gl;
    }();
    return context != nullptr;
}

void RunPainter(benchmark::State& state, ComputeBackendChoice choice) {
    if (!EnsureContext()) {
        state.SkipWithError("no headless GL context");
        return;
    }
    Scene scene;
    GameObject* object = scene.CreateGameObject("Piece");
    object->AddComponent<MeshFilter>(Primitives::Quad());
    MeshRenderer* piece = object->AddComponent<MeshRenderer>();
    auto painted = Material::Create("Standard");
    auto white = Texture2D::Create(256, 256);
    white->Fill(Color32{255, 255, 255, 255});
    painted->SetMainTexture(white);
    piece->SetSharedMaterials({Material::Create("Standard"), painted});

    Fluid* fluid = scene.CreateGameObject("Painter")->AddComponent<Fluid>();
    fluid->_resolution = Resolution;
    fluid->iteration = Iterations;
    fluid->_compute = MakeFluidComputeShader(choice);
    fluid->_shader = Shader::Find(painter::ColorShaderName);
    if (!fluid->_shader) {
        state.SkipWithError("no colour shader");
        return;
    }
    scene.RunFrame(FrameSeconds);
    fluid->SetMesh(piece);
    fluid->StartInjection(true, Color(0.9f, 0.2f, 0.3f, 1.0f));
    for (int i = 0; i < 5; ++i)
        scene.RunFrame(FrameSeconds); // programs compiled, buffers touched, threads awake
    fluid->_compute->Flush();

    ComputeShader& compute = *fluid->_compute;
    compute.ResetCounters();
    for (auto _ : state) {
        scene.RunFrame(FrameSeconds);
        compute.Flush();
    }
    state.counters["dispatches"] =
        static_cast<double>(compute.DispatchCount()) / static_cast<double>(state.iterations());
    state.SetLabel(compute.Backend().Name());
}

void BM_PainterFrameGl(benchmark::State& state) {
    RunPainter(state, ComputeBackendChoice::Gl);
}

void BM_PainterFrameCpu(benchmark::State& state) {
    RunPainter(state, ComputeBackendChoice::Cpu);
}

BENCHMARK(BM_PainterFrameGl)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(1.0);
BENCHMARK(BM_PainterFrameCpu)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(1.0);

const bool registered = [] {
    jm::bench::TimeFigure("fluid frame 512 gl", "BM_PainterFrameGl", "ms");
    jm::bench::TimeFigure("fluid frame 512 painter on cpu", "BM_PainterFrameCpu", "ms");
    return true;
}();

} // namespace

JM_BENCH_MAIN()
