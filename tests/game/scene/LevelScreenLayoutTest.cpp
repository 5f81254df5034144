// A level's screens as the game builds them, on a phone and in a desktop window: every level's loose
// pieces start in sight, clear of the top bar and apart; on a wide window the top bar keeps clear of
// the pieces to drag, and while colouring the controls keep clear of each other, of the mould the
// player colours and of the stick's area; everywhere the stick's area answers its own presses (a
// control over it would take them instead).

#include "engine/core/GameObject.h"
#include "engine/core/Scene.h"
#include "engine/physics/PointerEventData.h"
#include "engine/platform/Analytics.h"
#include "engine/platform/DataFolder.h"
#include "engine/render/Camera.h"
#include "engine/render/MeshRenderer.h"
#include "engine/render/Screen.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/RectTransform.h"
#include "game/level/DragAndDrop.h"
#include "game/level/JellyPieceController.h"
#include "game/level/Joystick.h"
#include "game/level/PieceSpace.h"
#include "game/level/SyringeController.h"
#include "game/scene/DirectStart.h"
#include "game/scene/GameScene.h"
#include "game/scene/LevelTemplates.h"
#include "game/scene/WorldBuilder.h"
#include "game/services/CameraController.h"
#include "game/ui/GamePanelController.h"
#include "support/SafeArea.h"
#include "support/TempDir.h"
#include "support/TestLoop.h"

#include <cstdlib>
#include <gtest/gtest.h>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace jm {
namespace {

bool Overlap(const UiRect& a, const UiRect& b) {
    constexpr float slack = 0.5f; // pixels: touching is not overlapping
    return a.x < b.XMax() - slack && b.x < a.XMax() - slack && a.y < b.YMax() - slack &&
           b.y < a.YMax() - slack;
}

std::string Describe(const UiRect& r) {
    return std::to_string(static_cast<int>(r.x)) + ", " + std::to_string(static_cast<int>(r.y)) + " " +
           std::to_string(static_cast<int>(r.width)) + " x " + std::to_string(static_cast<int>(r.height));
}

// The screen rectangle (pixels, origin lower left) that an object's bounds fall in.
UiRect OnScreen(const Camera& camera, GameObject& object) {
    std::vector<MeshRenderer*> renderers;
    object.GetComponentsInChildren(renderers);
    Vector2 lo(1e9f), hi(-1e9f);
    for (MeshRenderer* r : renderers) {
        const Bounds b = r->GetBounds();
        for (int i = 0; i < 8; ++i) {
            const Vector3 c = b.Corner(i);
            const Vector2 p(camera.WorldToScreenPoint(c));
            lo = glm::min(lo, p);
            hi = glm::max(hi, p);
        }
    }
    return {lo.x, lo.y, hi.x - lo.x, hi.y - lo.y};
}

// The shipped content (the build's copy when the suite runs from one) with its level templates built.
std::unique_ptr<GameAssets> LoadLevels() {
    const char* shipped = std::getenv("JM_CONTENT_DIR");
    std::string error;
    std::unique_ptr<GameAssets> assets = LoadGameAssets(shipped ? shipped : JM_SOURCE_CONTENT_DIR, error);
    if (assets && !BuildLevelTemplates(*assets, error)) assets.reset();
    if (!assets) ADD_FAILURE() << error;
    return assets;
}

// A screen of the given size with a data folder of its own and the shipped levels loaded; the
// services the game scene starts are stopped and the folder let go at the end.
struct OnTestScreen {
    test::TempDir data;
    std::unique_ptr<GameAssets> assets;
    OnTestScreen(int width, int height) {
        Screen::SetSize(width, height);
        DataFolder::SetPath(data.Path());
        assets = LoadLevels();
    }
    ~OnTestScreen() {
        assets.reset();
        Analytics::Deactivate();
        Attribution::Deactivate();
        DataFolder::Reset();
        Screen::SetSize(1080, 1920);
    }
};

// The top bar's controls keep clear of a piece seen at `seen`.
void ExpectClearOfTheTopBar(Scene& scene, const UiRect& seen) {
    for (const char* control : {"homeButton", "refreshButton", "levelBadge", "coinsPill", "settingsButton"}) {
        const UiRect r = RectOf(*scene.Find(control))->WorldRect();
        EXPECT_FALSE(Overlap(r, seen))
            << control << " (" << Describe(r) << ") over a piece (" << Describe(seen) << ")";
    }
}

TEST(LevelScreenLayout, OnAWideWindowNothingCoversTheMouldTheControlsOrTheStick) {
    const struct {
        int width, height;
        bool wide;
    } screens[] = {
        {1080, 1920, false}, {1080, 2520, false}, {1280, 720, true}, {1024, 768, true}, {1920, 1080, true}};
    for (const auto& screen : screens) {
        const std::string name = std::to_string(screen.width) + " x " + std::to_string(screen.height);
        SCOPED_TRACE(name);
        OnTestScreen on(screen.width, screen.height);
        const std::unique_ptr<GameAssets>& assets = on.assets;
        ASSERT_TRUE(assets);
        {
            Scene scene;
            const GameSceneObjects objects = BuildGameScene(scene, *assets);
            StartLevelDirectly(*assets, LevelNameType::Island); // eight pieces, two of them at the top
            test::RunFrames(scene, 40);                         // they have landed on the table
            for (Canvas* c : Canvas::All(scene))
                c->UpdateLayout();
            // The pieces to drag lie clear of the top bar (on a phone the top ones reach under it).
            if (screen.wide)
                for (const Ref<JellyPieceController>& piece :
                     *assets->dependencyContainer.currentLevelJellies)
                    ExpectClearOfTheTopBar(scene, OnScreen(*Camera::Main(scene), piece->GetGameObject()));
            // Colouring, with the finish button offered: every control of the level is up.
            SyringeController::SyringeDisplayStatusAction.Raise(true);
            GamePanelController::FinishLevelButtonStatusAction.Raise(true);
            const GameBaseParameters& views = assets->gameStorage.GameBaseParameters();
            CameraController::SetCameraPositionFromCoordinate.Raise(views.GameCameraPosition(),
                                                                    views.GameCameraRotation(), false, {});
            for (Canvas* c : Canvas::All(scene))
                c->UpdateLayout();

            const char* controls[] = {"homeButton",     "refreshButton",     "levelBadge",
                                      "exampleRect",    "finishLevelButton", "colorsRect",
                                      "setColorButton", "coinsPill",         "settingsButton"};
            std::vector<std::pair<const char*, UiRect>> rects;
            for (const char* control : controls) {
                GameObject* go = scene.Find(control);
                ASSERT_TRUE(go && go->ActiveInHierarchy()) << control;
                rects.emplace_back(control, RectOf(*go)->WorldRect());
            }
            test::ExpectInsideSafeArea(
                scene, {"colorsRect", "setColorButton", "exampleRect", "finishLevelButton"},
                {0, 0, static_cast<float>(screen.width), static_cast<float>(screen.height)}, name);

            // The stick takes a press in the middle of its area (where the scripted player presses).
            Joystick* stick = objects.stick;
            ASSERT_TRUE(stick && stick->GetGameObject().ActiveInHierarchy());
            const UiRect area = RectOf(stick->GetGameObject())->WorldRect();
            const Graphic* hit =
                Canvas::RaycastAll(scene, Vector2(area.Center().x, area.y + area.height * 0.45f));
            EXPECT_TRUE(hit && &hit->GetGameObject() == &stick->GetGameObject())
                << "the stick's press lands on " << (hit ? hit->GetGameObject().Name() : "nothing");

            // The phone layout puts the palette and inject button over the stick's area, and the inject
            // button on the mould's corner; a wide window has the room to keep everything apart.
            if (screen.wide) {
                for (std::size_t i = 0; i < rects.size(); ++i)
                    for (std::size_t j = i + 1; j < rects.size(); ++j)
                        EXPECT_FALSE(Overlap(rects[i].second, rects[j].second))
                            << rects[i].first << " (" << Describe(rects[i].second) << ") and "
                            << rects[j].first << " (" << Describe(rects[j].second) << ")";
                const UiRect mould = OnScreen(*Camera::Main(scene), *scene.Find("Mould"));
                for (const auto& [control, rect] : rects)
                    EXPECT_FALSE(Overlap(rect, mould)) << control << " (" << Describe(rect)
                                                       << ") over the mould (" << Describe(mould) << ")";
                for (const auto& [control, rect] : rects)
                    EXPECT_FALSE(Overlap(rect, area)) << control << " (" << Describe(rect)
                                                      << ") over the stick's area (" << Describe(area) << ")";
            }
            scene.ApplicationQuit();
        }
    }
}

// Every level starts with its loose pieces wholly on screen, clear of the top bar and apart from each
// other and from the box, on phones (a notch's safe area too) and in desktop windows.
TEST(LevelScreenLayout, EveryLevelStartsWithItsPiecesInSightAndClearOfTheTopBar) {
    const struct {
        int width, height;
        UiRect safe;
    } screens[] = {{540, 960, {0, 0, 540, 960}},
                   {1080, 2520, {0, 60, 1080, 2330}}, // a notch above, a home bar below
                   {1280, 720, {0, 0, 1280, 720}},
                   {1024, 768, {0, 0, 1024, 768}}};
    for (const auto& screen : screens) {
        const std::string name = std::to_string(screen.width) + " x " + std::to_string(screen.height);
        SCOPED_TRACE(name);
        OnTestScreen on(screen.width, screen.height);
        Canvas::SetSafeArea(screen.safe);
        const std::unique_ptr<GameAssets>& assets = on.assets;
        ASSERT_TRUE(assets);
        {
            Scene scene;
            BuildGameScene(scene, *assets);
            const Vector3 box = assets->dependencyContainer.jellyesContainer->GetTransform().Position();
            for (const Level& level : assets->levelStorage.levelsList) {
                SCOPED_TRACE(ToString(level.LevelName()));
                StartLevelDirectly(*assets, level.LevelName());
                test::RunFrames(scene, 1);
                for (Canvas* c : Canvas::All(scene))
                    c->UpdateLayout();
                const Camera& camera = *Camera::Main(scene);
                const JellyPieceList& pieces = *assets->dependencyContainer.currentLevelJellies;
                ASSERT_EQ(pieces.size(), level.PiecesList().size());
                std::vector<ShapePath> footprints;
                for (const Ref<JellyPieceController>& piece : pieces) {
                    const UiRect seen = OnScreen(camera, piece->GetGameObject());
                    EXPECT_TRUE(seen.x >= 0 && seen.y >= 0 && seen.XMax() <= screen.width &&
                                seen.YMax() <= screen.height)
                        << "a piece reaches off the screen (" << Describe(seen) << ")";
                    ExpectClearOfTheTopBar(scene, seen);
                    const ShapePath footprint = PieceSpace::Footprint(*piece->DragAndDrop());
                    const Bounds2 b = footprint.Bounds();
                    EXPECT_TRUE(b.min.y >= box.z + world::BoxHalfSize ||
                                b.max.y <= box.z - world::BoxHalfSize)
                        << "a piece lies on the box (z " << b.min.y << " to " << b.max.y << ")";
                    for (const ShapePath& other : footprints)
                        EXPECT_GT(footprint.Distance(other), 0.0f) << "two pieces overlap";
                    footprints.push_back(footprint);
                }
            }
            scene.ApplicationQuit();
        }
    }
    Canvas::ClearSafeArea();
}

// A piece the player lets go of under the top bar (its coins, its buttons) slides out to the
// nearest free spot in sight, as the level's pieces start.
TEST(LevelScreenLayout, APieceLetGoUnderTheTopBarSlidesBackIntoSight) {
    OnTestScreen on(540, 960);
    const std::unique_ptr<GameAssets>& assets = on.assets;
    ASSERT_TRUE(assets);
    {
        Scene scene;
        BuildGameScene(scene, *assets);
        StartLevelDirectly(*assets, LevelNameType::Cake);
        test::RunFrames(scene, 30);
        for (Canvas* c : Canvas::All(scene))
            c->UpdateLayout();
        const Camera& camera = *Camera::Main(scene);
        const JellyPieceList& pieces = *assets->dependencyContainer.currentLevelJellies;
        ASSERT_FALSE(pieces.empty());
        for (const char* under : {"coinsPill", "levelBadge"}) {
            SCOPED_TRACE(under);
            DragAndDrop& piece = *pieces[0]->DragAndDrop();
            PointerEventData press;
            piece.OnPointerDown(press);
            // Carried to the point of the table that shows under the control.
            const Vector2 target = RectOf(*scene.Find(under))->WorldRect().Center();
            const Ray ray = camera.ScreenPointToRay(target);
            const float y = piece.GetTransform().Position().y;
            ASSERT_LT(ray.direction.y, 0.0f);
            piece.GetTransform().SetPosition(ray.GetPoint((y - ray.origin.y) / ray.direction.y));
            piece.OnPointerUp(press);
            const UiRect seen = OnScreen(camera, piece.GetGameObject());
            EXPECT_TRUE(seen.x >= 0 && seen.y >= 0 && seen.XMax() <= 540 && seen.YMax() <= 960)
                << "the piece reaches off the screen (" << Describe(seen) << ")";
            ExpectClearOfTheTopBar(scene, seen);
        }
        scene.ApplicationQuit();
    }
}

} // namespace
} // namespace jm
