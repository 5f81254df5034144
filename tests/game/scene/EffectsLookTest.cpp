// Pictures of the effects in the running game, for people to look at: a snap into place (the
// sparkle ring and the squash), the finished level's sparkles and the celebration (happy faces and
// confetti). Each run plays the
// whole game headless for a few seconds, too slow for every test run, so it only runs when
// JM_KEEP_SCREENSHOTS names a folder: the pictures are written there (effects-snap.png,
// effects-drop.png, effects-done.png, effects-confetti.png; JM_SNAP_FRAMES picks how many frames after the
// snap).

#include "engine/core/GameObject.h"
#include "engine/core/Scene.h"
#include "engine/core/Time.h"
#include "engine/image/Png.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/physics/PointerEventData.h"
#include "engine/platform/DataFolder.h"
#include "engine/platform/Platform.h"
#include "engine/render/MeshRenderer.h"
#include "engine/render/Texture.h"
#include "engine/tween/TweenManager.h"
#include "engine/ui/UiRenderer.h"
#include "game/level/DragAndDrop.h"
#include "game/level/JellyPieceController.h"
#include "game/level/JellyPlaceController.h"
#include "game/level/LevelGenerator.h"
#include "game/scene/DirectStart.h"
#include "game/scene/GameScene.h"
#include "game/scene/LevelTemplates.h"
#include "game/scene/PainterBuilder.h"
#include "game/services/CameraController.h"
#include "game/services/ParticleController.h"
#include "support/TempDir.h"

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <gtest/gtest.h>
#include <map>

namespace jm {
namespace {

// Runs `action` on the given frames of the game.
class Script : public Component {
public:
    std::map<long, std::function<void()>> actions;
    long frame = 0;
    void Update() override {
        if (auto it = actions.find(++frame); it != actions.end()) it->second();
    }
};

const char* KeepFolder() {
    const char* keep = std::getenv("JM_KEEP_SCREENSHOTS");
    return keep && *keep ? keep : nullptr;
}

// Plays level Pear for `frames` frames at 60 fps with the script's actions, and writes the last
// frame to `name` in the keep folder.
void Shoot(const char* name, long frames, const std::function<void(Script&, GameAssets&)>& setUp) {
    std::string error;
    const char* content = std::getenv("JM_CONTENT_DIR");
    auto assets = LoadGameAssets(content ? content : JM_SOURCE_CONTENT_DIR, error);
    ASSERT_TRUE(assets && BuildLevelTemplates(*assets, error)) << error;
    test::TempDir data;
    AppConfig config;
    config.headless = true;
    config.frames = frames;
    config.fixedDt = 1.0f / 60.0f;
    config.dataDir = data.Path();
    config.screenshot = std::filesystem::path(KeepFolder()) / name;
    if (content) config.contentDir = content;
    const int code = RunApplication(config, [&](Scene& scene, Platform& platform) {
        TweenManager::Install(scene);
        platform.Keep(std::make_unique<PhysicsWorld>(scene));
        AddCanvasOverlay(platform.Renderer());
        BuildGameScene(scene, *assets);
        BuildPainter(scene, *assets, ComputeBackendChoice::Cpu);
        RenderExampleScreenshots(*assets);
        StartLevelDirectly(*assets, LevelNameType::Pear);
        setUp(*scene.CreateGameObject("Script")->AddComponent<Script>(), *assets);
    });
    EXPECT_EQ(code, 0);
    EXPECT_TRUE(LoadPng(config.screenshot)) << config.screenshot;
}

TEST(EffectsLook, Snap) {
    if (!KeepFolder()) GTEST_SKIP() << "set JM_KEEP_SCREENSHOTS to a folder to make the pictures";
    const long snapFrame = 120;
    const long after = std::getenv("JM_SNAP_FRAMES") ? std::atol(std::getenv("JM_SNAP_FRAMES")) : 6;
    Shoot("effects-snap.png", snapFrame + after, [&](Script& script, GameAssets& assets) {
        script.actions[snapFrame - 2] = [&assets] {
            // The player presses the pear's body and holds it over its place.
            LevelGenerator* generator = assets.dependencyContainer.levelGenerator.Get();
            DragAndDrop* drag = generator->CurrentLevelJellies()[0]->DragAndDrop();
            const Vector3 place = generator->CurrentLevelJelliesPlaces()[0]->GetTransform().Position();
            drag->OnPointerDown(PointerEventData{});
            drag->GetTransform().SetPosition({place.x, DragAndDrop::liftHeight, place.z});
        };
    });
}

// The jelly in colour: every piece painted its intended colour, the body in its place, at rest.
TEST(EffectsLook, ColouredJelly) {
    if (!KeepFolder()) GTEST_SKIP() << "set JM_KEEP_SCREENSHOTS to a folder to make the pictures";
    Shoot("effects-jelly.png", 180, [](Script& script, GameAssets& assets) {
        script.actions[100] = [&assets] {
            LevelGenerator* generator = assets.dependencyContainer.levelGenerator.Get();
            const Level* level = assets.levelStorage.FindLevel(LevelNameType::Pear);
            auto& pieces = generator->CurrentLevelJellies();
            for (std::size_t i = 0; i < pieces.size() && i < level->PiecesList().size(); ++i) {
                const PieceColor* color = assets.colorsStorage.FindColor(level->PiecesList()[i].ColorType());
                auto* renderer = pieces[i]->GetGameObject().GetComponent<MeshRenderer>();
                renderer->GetMaterial(level_templates::PaintedMaterialIndex)
                    ->SetMainTexture(level_templates::FlatTexture(4, color->color));
            }
            DragAndDrop* drag = pieces[0]->DragAndDrop();
            drag->OnPointerDown(PointerEventData{});
            const Vector3 place = generator->CurrentLevelJelliesPlaces()[0]->GetTransform().Position();
            drag->GetTransform().SetPosition({place.x, DragAndDrop::liftHeight, place.z});
        };
    });
}

TEST(EffectsLook, Drop) {
    if (!KeepFolder()) GTEST_SKIP() << "set JM_KEEP_SCREENSHOTS to a folder to make the pictures";
    Shoot("effects-drop.png", 114, [](Script& script, GameAssets& assets) {
        auto drag = [&assets] {
            return assets.dependencyContainer.levelGenerator->CurrentLevelJellies()[1]->DragAndDrop();
        };
        script.actions[80] = [drag] {
            drag()->OnPointerDown(PointerEventData{});
            drag()->GetTransform().SetPosition({-0.6f, 0.9f, -2.4f});
        };
        script.actions[84] = [drag] { drag()->OnPointerUp(PointerEventData{}); };
    });
}

TEST(EffectsLook, DoneLevel) {
    if (!KeepFolder()) GTEST_SKIP() << "set JM_KEEP_SCREENSHOTS to a folder to make the pictures";
    Shoot("effects-done.png", 100, [](Script& script, GameAssets& assets) {
        script.actions[70] = [&assets] {
            const Transform& box = assets.dependencyContainer.jellyesContainer->GetTransform();
            ParticleController::PlayWorldspaceParticleAction.Raise(ParticleType::DoneLevel, box.Position(),
                                                                   box.EulerAngles());
        };
    });
}

TEST(EffectsLook, Celebration) {
    if (!KeepFolder()) GTEST_SKIP() << "set JM_KEEP_SCREENSHOTS to a folder to make the pictures";
    Shoot("effects-confetti.png", 150, [](Script& script, GameAssets& assets) {
        script.actions[60] = [&assets] {
            const GameBaseParameters& p = assets.gameStorage.GameBaseParameters();
            CameraController::SetCameraPositionFromCoordinate.Raise(p.BaseCameraPosition(),
                                                                    p.BaseCameraRotation(), false, {});
            ParticleController::PlayWorldspaceParticleAction.Raise(ParticleType::Emoji, {0, 5, 0}, {0, 0, 0});
            ParticleController::PlayWorldspaceParticleAction.Raise(ParticleType::Confetti, {0, 0, 0},
                                                                   {0, 0, 0});
        };
    });
}

} // namespace
} // namespace jm
