// One frame of the colouring screen, the screen a player spends most time on: level Cake at the
// window's default size (540 x 960) with every piece in its place, the painter injecting into one
// piece while the syringe moves over it, the game panel drawn on top. Whole frames are timed, each
// ending when the GPU has finished it (this machine's GL is Mesa's software rasteriser, so the GPU
// work is CPU work too).
//
// At the quality tier the game picks for this machine ("auto"), against the settings the game had
// before quality tiers: 4x multisampling, a 2048 shadow map drawn every frame, 12 soft-shadow taps
// (the High tier). The two take turns, three each; prints both medians over every turn's frames and
// their ratio, the lowest ratio of a single pair of turns, and what every thread's CPU time per frame
// was (what the frame costs the machine, whatever else runs on it). Then the finishing sequence at
// the auto tier: its longest frame. And the interface alone over the colouring screen.

#include "BenchReport.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Scene.h"
#include "engine/core/Time.h"
#include "engine/physics/MeshCollider.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/platform/DataFolder.h"
#include "engine/platform/sdl/HeadlessGL.h"
#include "engine/render/ForwardRenderer.h"
#include "engine/render/GLState.h"
#include "engine/render/Graphics.h"
#include "engine/render/Mesh.h"
#include "engine/render/MeshRenderer.h"
#include "engine/render/RenderQuality.h"
#include "engine/render/RenderSystem.h"
#include "engine/render/Shader.h"
#include "engine/tween/TweenManager.h"
#include "engine/ui/UiRenderer.h"
#include "game/foundation/DependencyContainer.h"
#include "game/level/DragAndDrop.h"
#include "game/level/JellyPieceController.h"
#include "game/level/JellyPlaceController.h"
#include "game/level/SyringeController.h"
#include "game/paint/Fluid.h"
#include "game/result/UI_Panel_LevelEnd.h"
#include "game/scene/DirectStart.h"
#include "game/scene/GameScene.h"
#include "game/scene/LevelTemplates.h"
#include "game/scene/PainterBuilder.h"
#include "game/ui/GamePanelController.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <time.h>
#include <unistd.h>
#include <vector>

namespace {

namespace fs = std::filesystem;
using namespace jm;

constexpr int Width = 540, Height = 960;
constexpr float Dt = 1.0f / 60.0f;

fs::path ContentDir() {
    if (const char* dir = std::getenv("JM_CONTENT_DIR"); dir && *dir) return dir;
    return JM_SOURCE_CONTENT_DIR;
}

// The content, loaded once; its GL objects follow each rig's context.
GameAssets* Assets(std::string& error) {
    static std::string loadError;
    static std::unique_ptr<GameAssets> assets = [] {
        Log::SetQuiet(true);
        Shader::SetFolder(ContentDir() / "shaders");
        auto loaded = LoadGameAssets(ContentDir().string(), loadError);
        if (loaded && !BuildLevelTemplates(*loaded, loadError)) loaded.reset();
        return loaded;
    }();
    error = loadError;
    return assets.get();
}

// The game's scene on a headless context of `samples`, at `tier`, colouring level Cake.
struct ColouringRig {
    fs::path dataFolder = fs::temp_directory_path() / ("jm-bench-frame-" + std::to_string(::getpid()));
    std::unique_ptr<HeadlessGLContext> gl;
    std::unique_ptr<Scene> scene;
    std::unique_ptr<RenderSystem> renderer;
    std::unique_ptr<PhysicsWorld> physics;
    Transform* syringe = nullptr;
    Vector3 syringeHome{0.0f};
    GameSceneObjects objects;
    std::string error;
    int frame = 0;

    ColouringRig(int samples, RenderQualityTier tier) {
        fs::create_directories(dataFolder);
        DataFolder::SetPath(dataFolder);
        GameAssets* assets = Assets(error);
        if (!assets) return;
        gl = CreateHeadlessGLContext(Width, Height, samples);
        if (!gl) {
            error = "no headless GL context";
            return;
        }
        RenderQuality::SetTier(tier);
        scene = std::make_unique<Scene>();
        renderer = std::make_unique<RenderSystem>(*scene);
        renderer->SetPresent([] { Graphics::Finish(); });
        TweenManager::Install(*scene);
        physics = std::make_unique<PhysicsWorld>(*scene);
        AddCanvasOverlay(*renderer);
        objects = BuildGameScene(*scene, *assets);
        BuildPainter(*scene, *assets, ComputeBackendChoice::Auto);
        StartLevelDirectly(*assets, LevelNameType::Cake);
        Frames(10);

        // Every piece in its place; the first one is being painted.
        const JellyPieceList* pieces = assets->dependencyContainer.currentLevelJellies;
        const JellyPlaceList* places = assets->dependencyContainer.currentLevelJelliesPlaces;
        if (!pieces || !places || pieces->empty() || pieces->size() != places->size()) {
            error = "the level has no pieces";
            return;
        }
        // Each piece goes in as a player's drop puts it there: its place takes it (snapped, frozen,
        // its loose collider off, its wobble on).
        DependencyContainer& container = assets->dependencyContainer;
        for (const auto& piece : *pieces) {
            DragAndDrop* drop = piece ? piece->DragAndDrop() : nullptr;
            MeshCollider* collider = drop ? drop->Collider() : nullptr;
            const auto place = std::find_if(places->begin(), places->end(), [&](const auto& p) {
                return p && p->IsFree() && p->PieceType() == piece->PieceType();
            });
            if (!collider || place == places->end()) {
                error = "a piece has no free place";
                return;
            }
            container.currentDragAndDrop = drop;
            container.currentPieceType = piece->PieceType();
            (*place)->OnTriggerEnter(*collider);
        }
        // The pieces' landing wobbles and sparkles die down: the pieces settle a second or two
        // after they land, and a player colours for minutes after that.
        if (!Settle(*pieces)) {
            error = "the pieces never settled";
            return;
        }
        if (SyringeController* s = assets->dependencyContainer.syringeController.Get()) {
            syringe = &s->GetTransform();
            syringeHome = (*pieces)[0]->GetTransform().Position() + Vector3(0.0f, 0.6f, 0.0f);
        }
        if (auto* r = (*pieces)[0]->GetGameObject().GetComponent<MeshRenderer>())
            if (Fluid::SetMeshAction.HasSubscribers()) Fluid::SetMeshAction.Raise(r);
        if (Fluid::StartInjectionAction.HasSubscribers())
            Fluid::StartInjectionAction.Raise(true, Color(0.9f, 0.2f, 0.4f, 1.0f));
        Frames(30); // the swirl gets going, the tier's shadow map exists
    }
    ~ColouringRig() {
        if (scene) scene->ApplicationQuit();
        physics.reset();
        renderer.reset();
        scene.reset();
        gl.reset();
        std::error_code ignored;
        fs::remove_all(dataFolder, ignored);
        DataFolder::Reset();
    }

    // One frame with the syringe a little further along its circle over the piece.
    void Frame() {
        const float t = static_cast<float>(frame++) * Dt;
        if (syringe)
            syringe->SetPosition(syringeHome + 0.3f * Vector3(std::cos(2.0f * t), 0.0f, std::sin(2.0f * t)));
        if (Fluid::SetInjectionPointAction.HasSubscribers())
            Fluid::SetInjectionPointAction.Raise(
                Vector2(0.5f + 0.25f * std::cos(2.0f * t), 0.5f + 0.25f * std::sin(2.0f * t)));
        scene->RunFrame(Dt);
    }
    void Frames(int n) {
        for (int i = 0; i < n; ++i)
            Frame();
    }
    // Runs frames until no piece has changed its shape for a second, two seconds at least (a
    // piece starts to wobble only once it has snapped into its place) and ten at most.
    bool Settle(const JellyPieceList& pieces) {
        std::vector<std::uint64_t> shapes(pieces.size(), 0);
        for (int frame = 0, still = 0; frame < 600; ++frame) {
            Frame();
            bool changed = false;
            for (std::size_t i = 0; i < pieces.size(); ++i) {
                const auto* renderer =
                    pieces[i] ? pieces[i]->GetGameObject().GetComponent<MeshRenderer>() : nullptr;
                const Mesh* mesh = renderer ? renderer->GetMesh() : nullptr;
                const std::uint64_t shape = mesh ? mesh->ShapeVersion() : 0;
                changed = changed || shape != shapes[i];
                shapes[i] = shape;
            }
            still = changed ? 0 : still + 1;
            if (still >= 60 && frame >= 120) return true;
        }
        return false;
    }
};

// How much of the scene's picture the frame drew again: all of it without a kept stand-in for the
// screen, else what the camera found changed.
double RenderSystemRedrawnPercent(const RenderSystem& renderer) {
    if (!renderer.LastSceneTarget()) return 100.0;
    return 100.0 * render::KeptScreenRedraws().lastFraction;
}

double ProcessCpuMs() {
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) * 1000.0 + static_cast<double>(t.tv_nsec) / 1e6;
}

double Median(std::vector<double> values) {
    if (values.empty()) return 0.0;
    std::nth_element(values.begin(), values.begin() + static_cast<long>(values.size() / 2), values.end());
    return values[values.size() / 2];
}

// The reference and the auto tier take turns, this many each: this machine's speed drifts by up to
// a fifth over the minutes of a run, and taking turns lets the drift fall on both alike.
constexpr int ColouringTurns = 3;

// Every timed frame of one kind (0: before tiers, 1: the auto tier) over its turns.
struct ColouringPool {
    std::vector<double> frames, cpu, redrawn;
    std::vector<double> turnMedians;
    double overlayDraws = 0.0;
};

ColouringPool& Pool(int slot) {
    static ColouringPool pools[2];
    return pools[slot];
}

void RunColouring(benchmark::State& state, int samples, RenderQualityTier tier, int slot, const char* label) {
    ColouringRig rig(samples, tier);
    if (!rig.error.empty()) {
        state.SkipWithError(rig.error.c_str());
        return;
    }
    std::vector<double> frames, cpu, redrawn;
    const std::uint64_t overlayDraws = rig.renderer->OverlayDraws();
    for (auto _ : state) {
        const double cpuStart = ProcessCpuMs();
        const auto start = std::chrono::steady_clock::now();
        rig.Frame();
        const double seconds =
            std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        state.SetIterationTime(seconds);
        frames.push_back(seconds * 1000.0);
        cpu.push_back(ProcessCpuMs() - cpuStart);
        redrawn.push_back(RenderSystemRedrawnPercent(*rig.renderer));
    }
    ColouringPool& pool = Pool(slot);
    pool.frames.insert(pool.frames.end(), frames.begin(), frames.end());
    pool.cpu.insert(pool.cpu.end(), cpu.begin(), cpu.end());
    pool.redrawn.insert(pool.redrawn.end(), redrawn.begin(), redrawn.end());
    pool.turnMedians.push_back(Median(frames));
    pool.overlayDraws += static_cast<double>(rig.renderer->OverlayDraws() - overlayDraws);
    if (pool.frames.empty()) return;

    jm::bench::Figure(std::string("colouring frame median, ") + label, Median(pool.frames), "ms");
    // What the frame costs the machine whatever else runs on it: every thread's CPU time (the
    // game's, the painter's workers', the software rasteriser's).
    jm::bench::Figure(std::string("colouring frame CPU time of all threads, median, ") + label,
                      Median(pool.cpu), "ms");
    jm::bench::Figure(std::string("colouring frame scene redrawn, median, ") + label, Median(pool.redrawn),
                      "%");
    // The interface is drawn again only in frames where it changed (below full scale).
    jm::bench::Figure(std::string("colouring frames that drew the interface, ") + label,
                      100.0 * pool.overlayDraws / static_cast<double>(pool.frames.size()), "%");
    const ColouringPool &reference = Pool(0), &autoTier = Pool(1);
    if (reference.frames.empty() || autoTier.frames.empty()) return;
    const double ratio = Median(reference.frames) / Median(autoTier.frames);
    jm::bench::Figure("colouring frame auto tier vs before tiers, medians", ratio, "x");
    jm::bench::Ratio("colouring frame auto tier vs before tiers", ratio);
    // Each turn against the reference's turn before it: how far the drift moved the ratio.
    double lowest = 1e30;
    for (std::size_t i = 0; i < std::min(reference.turnMedians.size(), autoTier.turnMedians.size()); ++i)
        if (autoTier.turnMedians[i] > 0)
            lowest = std::min(lowest, reference.turnMedians[i] / autoTier.turnMedians[i]);
    if (lowest < 1e30)
        jm::bench::Figure("colouring frame auto tier vs before tiers, lowest turn", lowest, "x");
}

// The tier the game picks here. It comes from the renderer's name, so a context is made first; the
// rig's context is then made, like the game's window, with the tier's samples.
std::optional<RenderQualityTier> AutoTier(benchmark::State& state) {
    std::unique_ptr<HeadlessGLContext> probe = CreateHeadlessGLContext(16, 16);
    if (!probe) {
        state.SkipWithError("no headless GL context");
        return std::nullopt;
    }
    return RenderQuality::ChooseForDevice(GraphicsDevice::RendererName(), GraphicsDevice::IsGles());
}

// The game's scene at the auto tier, its context made with that tier's samples; null when it cannot
// be made (the state says why).
std::unique_ptr<ColouringRig> AutoTierRig(benchmark::State& state) {
    const std::optional<RenderQualityTier> tier = AutoTier(state);
    if (!tier) return nullptr;
    auto rig = std::make_unique<ColouringRig>(RenderQuality::SettingsOf(*tier).msaaSamples, *tier);
    if (!rig->error.empty()) {
        state.SkipWithError(rig->error.c_str());
        return nullptr;
    }
    return rig;
}

// The settings before quality tiers: 4x multisampling, a 2048 map drawn whole every frame, 12 taps.
void BM_ColouringFrameBeforeTiers(benchmark::State& state) {
    render::SetShadowMapReuse(false);
    RunColouring(state, 4, RenderQualityTier::High, 0, "4x MSAA 2048 map every frame 12 taps");
    render::SetShadowMapReuse(true);
}

// What the game picks here: the auto tier for this renderer, its window made with that tier's samples.
void BM_ColouringFrameAutoTier(benchmark::State& state) {
    const std::optional<RenderQualityTier> tier = AutoTier(state);
    if (!tier) return;
    const std::string label = std::string("auto tier (") + RenderQuality::TierName(*tier) + ")";
    RunColouring(state, RenderQuality::SettingsOf(*tier).msaaSamples, *tier, 1, label.c_str());
}

// Turn by turn (the argument counts the turns).
const bool colouringTurns = [] {
    for (int turn = 1; turn <= ColouringTurns; ++turn) {
        benchmark::RegisterBenchmark("BM_ColouringFrameBeforeTiers", BM_ColouringFrameBeforeTiers)
            ->Arg(turn)
            ->Unit(benchmark::kMillisecond)
            ->UseManualTime()
            ->Iterations(90);
        benchmark::RegisterBenchmark("BM_ColouringFrameAutoTier", BM_ColouringFrameAutoTier)
            ->Arg(turn)
            ->Unit(benchmark::kMillisecond)
            ->UseManualTime()
            ->Iterations(90);
    }
    return true;
}();

// The interface alone over the colouring screen (the game panel's draws, each ending when the GPU
// has finished them): the part of a frame that the scene's tier does not change.
void BM_ColouringInterface(benchmark::State& state) {
    const std::unique_ptr<ColouringRig> made = AutoTierRig(state);
    if (!made) return;
    ColouringRig& rig = *made;
    std::vector<double> draws;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        gl::BindFramebuffer(0); // the screen, as the game's overlay draws it
        UiRenderer::Shared().RenderCanvases(*rig.scene, Width, Height);
        Graphics::Finish();
        const double seconds =
            std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        state.SetIterationTime(seconds);
        draws.push_back(seconds * 1000.0);
    }
    jm::bench::Figure("colouring screen interface alone, median", Median(draws), "ms");
}
BENCHMARK(BM_ColouringInterface)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(200);

// The finishing sequence at the auto tier: from the finish press (photo, camera move, box closing
// and opening, the photo card) until the level-end panel shows. Every frame is timed as above; the
// longest is the hitch a player would see.
void BM_FinishingSequence(benchmark::State& state) {
    const std::unique_ptr<ColouringRig> made = AutoTierRig(state);
    if (!made) return;
    ColouringRig& rig = *made;
    GamePanelController* panel = rig.objects.panels.gamePanel;
    UI_Panel_LevelEnd* end = rig.objects.panels.levelEndPanel;
    if (!panel || !end) {
        state.SkipWithError("no game panel or level-end panel");
        return;
    }
    if (Fluid::StartInjectionAction.HasSubscribers())
        Fluid::StartInjectionAction.Raise(false, Color::White());
    std::vector<double> frames;
    for (auto _ : state) {
        panel->FinishLevel();
        frames.clear();
        const auto sequenceStart = std::chrono::steady_clock::now();
        // Ten seconds of game time at most; the panel shows after about four.
        for (int i = 0; i < 600 && !(end->panelContainer && end->panelContainer->ActiveInHierarchy()); ++i) {
            const auto start = std::chrono::steady_clock::now();
            rig.scene->RunFrame(Dt);
            frames.push_back(
                std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
        }
        state.SetIterationTime(
            std::chrono::duration<double>(std::chrono::steady_clock::now() - sequenceStart).count());
    }
    if (!(end->panelContainer && end->panelContainer->ActiveInHierarchy())) {
        state.SkipWithError("the level-end panel never showed");
        return;
    }
    const double longest = frames.empty() ? 0.0 : *std::max_element(frames.begin(), frames.end());
    jm::bench::Figure("finishing sequence longest frame, auto tier", longest, "ms");
    jm::bench::Figure("finishing sequence frame median, auto tier", Median(frames), "ms");
    jm::bench::Figure("finishing sequence frames", static_cast<double>(frames.size()), "frames");
}
BENCHMARK(BM_FinishingSequence)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(1);

} // namespace

JM_BENCH_MAIN()
