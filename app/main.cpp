// jellymould: parses the options, loads the content, builds the scene and runs the loop.

#include "Options.h"
#include "ResultLoop.h"
#include "engine/audio/AudioDevice.h"
#include "engine/core/Log.h"
#include "engine/core/Random.h"
#include "engine/core/Scene.h"
#include "engine/core/Time.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/physics/PointerDispatcher.h"
#include "engine/platform/Platform.h"
#include "engine/render/Camera.h"
#include "engine/render/RenderSystem.h"
#include "engine/tween/TweenManager.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/UiInput.h"
#include "engine/ui/UiLayout.h"
#include "engine/ui/UiRenderer.h"
#include "engine/ui/UiSample.h"
#include "game/foundation/Enums.h"
#include "game/level/Joystick.h"
#include "game/paint/Fluid.h"
#include "game/result/UI_Panel_LevelEnd.h"
#include "game/scene/AutoPlayer.h"
#include "game/scene/DirectStart.h"
#include "game/scene/GameScene.h"
#include "game/scene/LevelTemplates.h"
#include "game/scene/PainterBuilder.h"
#include "game/scene/PlatformWiring.h"
#include "game/scene/SoundBuilder.h"
#include "game/ui/GamePanelController.h"

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <limits>
#include <memory>
#include <unistd.h>
#if defined(__GLIBC__)
#include <malloc.h>
#endif
#if defined(__SSE2__)
#include <pmmintrin.h>
#include <xmmintrin.h>
#endif

namespace {

using namespace jm;

// content/: $JM_CONTENT_DIR when set, else the source tree's.
std::filesystem::path ContentDir() {
    if (const char* dir = std::getenv("JM_CONTENT_DIR"); dir && *dir) return dir;
#ifdef JM_SOURCE_CONTENT_DIR
    return JM_SOURCE_CONTENT_DIR;
#else
    return "content";
#endif
}

UiPointerPhase ToUiPhase(PointerEvent::Type type) {
    switch (type) {
    case PointerEvent::Type::Down:
        return UiPointerPhase::Down;
    case PointerEvent::Type::Up:
        return UiPointerPhase::Up;
    default:
        return UiPointerPhase::Move;
    }
}

// The loop's systems: tweens, physics, and one pointer stream that the canvas sees first.
PhysicsWorld& InstallSystems(Scene& scene, Platform& platform) {
    TweenManager::Install(scene);
    PhysicsWorld& world = platform.Keep(std::make_unique<PhysicsWorld>(scene));
    PointerDispatcher& pointer = platform.Keep(std::make_unique<PointerDispatcher>(scene, world));
    pointer.SetScreenRay([&scene](const Vector2& screen, Ray& ray) {
        Camera* main = Camera::Main(scene);
        if (!main) return false;
        ray = main->ScreenPointToRay(screen);
        return true;
    });
    pointer.SetCanvasHook([&ui = UiInput::Of(scene)](const PointerEvent& e) {
        return ui.HandlePointer({e.pointerId, ToUiPhase(e.type), e.position});
    });
    PointerListener listener;
    listener.down = [&pointer](int id, const Vector2& p) {
        pointer.PointerDown(id, p);
        return true;
    };
    listener.move = [&pointer](int id, const Vector2& p) { pointer.PointerMove(id, p); };
    listener.up = [&pointer](int id, const Vector2& p) { pointer.PointerUp(id, p); };
    platform.AddPointerListener(std::move(listener));
    AddCanvasOverlay(platform.Renderer());
    // Running tweens move things the loop may not see in the renderers (the canvas, a colour).
    platform.AddWakeSource([] {
        return TweenManager::Instance().ActiveCount() > 0 ? 0.0 : std::numeric_limits<double>::infinity();
    });
    return world;
}

// The sound card through OpenAL; with --audio-wave its wave writer instead; headless runs are silent
// (the null device keeps them reproducible).
std::unique_ptr<AudioDevice> OpenAudio(const Options& options) {
    if (!options.audioWave.empty()) {
        const auto config = std::filesystem::temp_directory_path() /
                            ("jellymould-alsoft-" + std::to_string(getpid()) + ".conf");
        if (AudioDevice::UseWaveWriter(options.audioWave, config)) {
            auto device = AudioDevice::Open(); // OpenAL Soft has read its settings by now
            std::filesystem::remove(config);
            return device;
        }
        Log::Warning("audio: cannot write %s; playing silently", config.string().c_str());
        return AudioDevice::OpenNull();
    }
    if (options.headless) return AudioDevice::OpenNull();
    return AudioDevice::Open();
}

// With --draw-every, the frames that are not drawn still leave the canvases laid out as a drawn
// frame would (the scripted player reads the rectangles of the buttons it presses).
class CanvasLayoutKeeper final : public Component {
public:
    void LateUpdate() override {
        for (Canvas* canvas : Canvas::All(GetScene()))
            canvas->UpdateLayout();
    }
};

// With a level count (a soak), the resident set after each level, at the same point of every level
// (as the next one starts, or the run ends):
//     autoplay: resident KB kB after N levels
void LogResidentSet(long levels) {
    long pages = 0, resident = 0;
    std::ifstream statm("/proc/self/statm");
    if (!(statm >> pages >> resident)) return;
    Log::Info("autoplay: resident %ld kB after %ld levels", resident * (sysconf(_SC_PAGESIZE) / 1024),
              levels);
}

// The scripted player, feeding the platform's input queue as one finger.
void AddAutoPlayer(Scene& scene, Platform& platform, GameAssets& assets, const GameSceneObjects& objects,
                   bool all, long levelCount, float holdScale) {
    auto* player = scene.CreateGameObject("AutoPlayer")->AddComponent<AutoPlayer>();
    player->assets = &assets;
    player->gamePanel = objects.panels.gamePanel;
    player->levelEndPanel = objects.panels.levelEndPanel;
    player->stick = objects.stick;
    player->playAll = all;
    player->levelCount = levelCount;
    player->holdScale = holdScale;
    player->send = [&platform](AutoPlayer::Phase phase, Vector2 p) {
        const Platform::PointerPhase to = phase == AutoPlayer::Phase::Down ? Platform::PointerPhase::Down
                                          : phase == AutoPlayer::Phase::Up ? Platform::PointerPhase::Up
                                                                           : Platform::PointerPhase::Move;
        platform.QueuePointerEvent(0, to, p);
    };
    auto played = std::make_shared<long>(0);
    player->quit = [&platform, played, levelCount](int code) {
        if (levelCount > 0 && code == 0) LogResidentSet(++*played);
        platform.SetExitCode(code);
        platform.RequestQuit();
    };
    player->startLevel = [&assets, played, levelCount](LevelNameType level) {
        if (levelCount > 0) LogResidentSet(++*played);
        StartLevelDirectly(assets, level);
    };
}

} // namespace

int main(int argc, char** argv) {
#if defined(__SSE2__)
    // A settling wobble or a fading swirl would otherwise crawl through denormal floats.
    _MM_SET_FLUSH_ZERO_MODE(_MM_FLUSH_ZERO_ON);
    _MM_SET_DENORMALS_ZERO_MODE(_MM_DENORMALS_ZERO_ON);
#endif
#if defined(__GLIBC__)
    // Pictures of 1080 x 1080 and the painter's layers come and go with every level. Once the first
    // such block is freed, glibc would raise its mapping threshold past their size and keep them in
    // its heaps, where they fragment: over seven levels 140 MB of free heap stayed resident, and
    // the resident set kept growing from level to level. At a fixed threshold they are mapped and
    // given back when freed.
    mallopt(M_MMAP_THRESHOLD, 1 << 20);
#endif
    std::string error;
    const auto options = ParseOptions(argc, argv, error);
    if (!options) {
        std::fprintf(stderr, "jellymould: %s\n%s", error.c_str(), UsageText());
        return 2;
    }
    if (options->help) {
        std::fputs(UsageText(), stdout);
        return 0;
    }
    if (options->seed) Random::Global().Seed(*options->seed);

    std::optional<LevelNameType> startLevel;
    if (!options->level.empty()) {
        startLevel = ParseEnum<LevelNameType>(options->level);
        if (!startLevel) {
            std::fprintf(stderr, "jellymould: --level: no level named %s\n", options->level.c_str());
            return 2;
        }
    }

    const std::filesystem::path contentDir = ContentDir();
    std::unique_ptr<GameAssets> assets;
    std::shared_ptr<const UiLayout> sampleLayout;
    if (options->uiSample) {
        sampleLayout = UiLayout::Load(contentDir / "ui" / "sample.json", error);
        if (!sampleLayout) {
            std::fprintf(stderr, "%s\n", error.c_str());
            return 2;
        }
    } else {
        assets = LoadGameAssets(contentDir.string(), error);
        if (!assets || !BuildLevelTemplates(*assets, error)) {
            std::fprintf(stderr, "%s\n", error.c_str());
            return 2;
        }
    }

    AppConfig config;
    config.headless = options->headless;
    config.frames = options->frames;
    config.fixedDt = options->fixedDt;
    config.drawEvery = options->drawEvery;
    config.screenshot = options->screenshot;
    config.dataDir = options->dataDir;
    config.contentDir = contentDir;
    config.quality = options->quality;
    if (options->windowWidth > 0) {
        config.width = options->windowWidth;
        config.height = options->windowHeight;
    }
    // The assets outlive the scene: RunApplication tears the scene down before it returns.
    return RunApplication(config, [&](Scene& scene, Platform& platform) {
        InstallSystems(scene, platform);
        if (options->uiSample) {
            if (!BuildUiSample(scene, *sampleLayout, error)) {
                std::fprintf(stderr, "%s\n", error.c_str());
                platform.RequestQuit();
            }
            return;
        }
        const GameSceneObjects objects = BuildGameScene(scene, *assets);
        BuildSoundManager(scene, *assets, platform.Keep(OpenAudio(*options)));
        Fluid* painter = BuildPainter(scene, *assets, ParseComputeBackendChoice(options->compute));
        WirePlatformInput(scene, platform, *painter);
        RenderExampleScreenshots(*assets);
        if (options->drawEvery > 1)
            scene.CreateGameObject("CanvasLayout")->AddComponent<CanvasLayoutKeeper>();
        if (options->autoplay) {
            // Without --level the scripted player plays what the game opens: Pear for a new player.
            if (!startLevel) startLevel = assets->levelStorage.LevelsList().front().levelName;
            AddAutoPlayer(scene, platform, *assets, objects, options->autoplayAll, options->autoplayLevels,
                          options->autoplayHold);
        }
        if (options->resultLoop) {
            if (!startLevel) startLevel = assets->levelStorage.LevelsList().front().levelName;
            scene.CreateGameObject("ResultLoop")->AddComponent<ResultLoop>()->assets = assets.get();
        }
        if (startLevel) StartLevelDirectly(*assets, *startLevel);
    });
}
