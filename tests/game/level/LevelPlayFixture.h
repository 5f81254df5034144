/*
 * Plays shipped levels in a test scene and records what they raise. The assets are loaded once and
 * shared by the tests, so the fixture resets their registry, player and store around each test. A
 * test calls Start to build a level, Hold and Release to act as the pointer, and Frames in between
 * to let physics and the places react. Static actions feed the records through listeners keyed by
 * the fixture, which its destructor has to remove.
 */
#pragma once
// The shipped levels with their templates, in a scene with physics, a table, the level-play objects
// and the authored syringe's component; records the sounds, effects, pulses and camera moves that
// level play raises.

#include "engine/core/GameObject.h"
#include "engine/core/Scene.h"
#include "engine/core/Time.h"
#include "engine/physics/BoxCollider.h"
#include "engine/physics/Physics.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/physics/PointerEventData.h"
#include "engine/platform/Haptics.h"
#include "engine/platform/Preferences.h"
#include "engine/tween/TweenManager.h"
#include "game/foundation/Layers.h"
#include "game/level/DragAndDrop.h"
#include "game/level/JellyPieceController.h"
#include "game/level/JellyPlaceController.h"
#include "game/level/LevelGenerator.h"
#include "game/level/SyringeController.h"
#include "game/scene/DirectStart.h"
#include "game/scene/GameScene.h"
#include "game/scene/LevelTemplates.h"
#include "game/services/CameraController.h"
#include "game/services/ParticleController.h"
#include "game/services/SoundManager.h"
#include "support/TempDir.h"
#include "support/TestLoop.h"

#include <algorithm>
#include <cstdlib>
#include <gtest/gtest.h>
#include <memory>
#include <string>
#include <vector>

namespace jm::test::play {

// content/ as the test runner gives it, with every level's templates built; once per program.
inline GameAssets& SharedAssets() {
    // Built on the first call and kept until the program ends. JM_CONTENT_DIR, when set, takes
    // precedence over the directory compiled in.
    static std::unique_ptr<GameAssets> assets = [] {
        const char* env = std::getenv("JM_CONTENT_DIR");
        std::string error;
        auto loaded = LoadGameAssets(env ? env : JM_SOURCE_CONTENT_DIR, error);
        EXPECT_TRUE(loaded) << error;
        if (loaded) {
            EXPECT_TRUE(BuildLevelTemplates(*loaded, error)) << error;
        }
        return loaded;
    }();
    return *assets;
}

// Counts pulses instead of vibrating.
struct PulseCounter : Haptics {
    std::vector<std::int64_t> pulses;
    // Claims a vibrator so that code which asks first still sends its pulses.
    bool HasVibrator() const override { return true; }
    void Vibrate(std::int64_t milliseconds) override { pulses.push_back(milliseconds); }
};

struct ParticleRequest {
    ParticleType type;
    Vector3 position;
    Vector3 euler;
};

class LevelPlayTest : public ::testing::Test {
protected:
    // One simulated frame at 60 per second, so Frames(30) is half a second of play.
    static constexpr float Dt = 1.0f / 60.0f;

    LevelPlayTest() : assets(SharedAssets()), prefs(data.Path() / "prefs.json") {
        Physics::ResetLayerCollisions();
        // The shared assets may still hold what an earlier test put there. The registry is
        // replaced as a whole, before BuildLevelPlay uses it.
        assets.dependencyContainer = DependencyContainer();
        assets.playerStorage.SetStore(&prefs);
        assets.playerStorage.ConcretePlayer() = Player();
        Haptics::Install(&haptics);

        scene.BeginLoading();
        table = scene.CreateGameObject("Table");
        table->SetTag("Table");
        table->SetLayer(Layers::Table);
        // The collider is 1 high and centred at y -0.5, so the table's top lies at y = 0.
        table->GetTransform().SetPosition({0.0f, -0.5f, 0.0f});
        table->AddComponent<BoxCollider>()->SetSize({8.0f, 1.0f, 12.0f});
        syringe = scene.CreateGameObject("Syringe")->AddComponent<SyringeController>();
        syringe->dependencyContainerSO = &assets.dependencyContainer;
        syringe->gameStorageSO = &assets.gameStorage;
        syringe->startPosition = Vector3(3.0f, 1.0f, 0.0f);
        scene.EndLoading();
        objects = BuildLevelPlay(scene, assets);

        // `this` is the key under which the destructor removes the listener again.
        SoundManager::PlaySomeSoundOnce.AddListener(this, [this](SoundType s) { sounds.push_back(s); });
        ParticleController::PlayWorldspaceParticleAction.AddListener(
            this, [this](ParticleType t, Vector3 p, Vector3 e) {
                particles.push_back({t, p, e});
            });
        CameraController::SetCameraPositionFromCoordinate.AddListener(
            this, [this](Vector3, Vector3, bool, CameraController::AfterMove) { ++cameraMoves; });
    }
    // The lambdas capture the fixture while the actions outlive it, so they are removed first. The
    // haptics and the store are detached last, before the members they point to are destroyed.
    ~LevelPlayTest() override {
        SoundManager::PlaySomeSoundOnce.RemoveListener(this);
        ParticleController::PlayWorldspaceParticleAction.RemoveListener(this);
        CameraController::SetCameraPositionFromCoordinate.RemoveListener(this);
        scene.ApplicationQuit();
        Haptics::Install(nullptr);
        assets.playerStorage.SetStore(nullptr);
        assets.dependencyContainer = DependencyContainer();
    }

    void Start(LevelNameType level) { StartLevelDirectly(assets, level); }
    void Frames(int count) { RunFrames(scene, count, Dt); }

    // These are the generator's live lists, so an element taken before another Start belongs to
    // the old level.
    JellyPieceList& Pieces() { return objects.levelGenerator->CurrentLevelJellies(); }
    JellyPlaceList& Places() { return objects.levelGenerator->CurrentLevelJelliesPlaces(); }

    // Presses piece i (as the pointer would) and holds it lifted over `target` (world x, z).
    void Hold(std::size_t i, Vector3 target) {
        // The y of `target` is ignored in favour of the lift height. No frame runs here, so a
        // place can only notice the piece after a following Frames call.
        DragAndDrop* drag = Pieces()[i]->DragAndDrop();
        drag->OnPointerDown(PointerEventData{});
        drag->GetTransform().SetPosition({target.x, DragAndDrop::liftHeight, target.z});
    }
    void Release(std::size_t i) { Pieces()[i]->DragAndDrop()->OnPointerUp(PointerEventData{}); }

    int Count(SoundType s) const { return static_cast<int>(std::count(sounds.begin(), sounds.end(), s)); }
    int Count(ParticleType t) const {
        return static_cast<int>(std::count_if(particles.begin(), particles.end(),
                                              [t](const ParticleRequest& r) { return r.type == t; }));
    }
    // Called once the pieces have settled, so that landing sounds and pulses don't count towards
    // the test.
    void ClearRecords() {
        sounds.clear();
        particles.clear();
        haptics.pulses.clear();
        cameraMoves = 0;
    }

    GameAssets& assets;
    // Declared before `prefs`, whose constructor needs the directory's path.
    TempDir data;
    Preferences prefs;
    PulseCounter haptics;
    Scene scene;
    PhysicsWorld world{scene}; // destroyed before the scene
    GameObject* table = nullptr;
    SyringeController* syringe = nullptr;
    LevelPlayObjects objects;

    std::vector<SoundType> sounds;
    std::vector<ParticleRequest> particles;
    int cameraMoves = 0;
};

} // namespace jm::test::play
