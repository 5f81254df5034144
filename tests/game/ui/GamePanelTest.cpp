/*
 * Tests the in-game panel as the game's own builder makes it, from the shipped layout files and a
 * small set of levels and colours. The fixture builds a syringe and a canvas with the panels under
 * it, and the tests then drive the panel through its methods, its button handlers and static
 * events. What comes back is read from the palette list, the syringe, the shared dependency
 * container and a record of injection events. Static events and the screen size outlast a test, so
 * listeners are removed and the size is put back. A last test builds the panels without one of
 * their layouts.
 */
#include "../level/SyringeParts.h"
#include "engine/core/GameObject.h"
#include "engine/core/Random.h"
#include "engine/core/Scene.h"
#include "engine/render/Screen.h"
#include "engine/tween/TweenManager.h"
#include "engine/ui/Button.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/EventTrigger.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/UiImage.h"
#include "game/level/SyringeController.h"
#include "game/paint/Fluid.h"
#include "game/result/UI_Panel_LevelEnd.h"
#include "game/scene/GamePanelsBuilder.h"
#include "game/scene/GameScene.h"
#include "game/scene/WorldBuilder.h"
#include "game/ui/GamePanelController.h"
#include "game/ui/ItemColorDisplayer.h"
#include "game/ui/UIController.h"
#include "support/LogCapture.h"
#include "support/SafeArea.h"

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <gtest/gtest.h>
#include <set>

namespace jm {
namespace {

// The palette test sorts by enum value and compares with {A, B, C}, so these three must stay in
// ascending order.
constexpr ColorType A = ColorType::Gamma, B = ColorType::Kappa, C = ColorType::Rho;

// The game panel as the scene builds it, over a level whose pieces use A, B, A and whose
// additional colours are B, C.
class GamePanelTest : public ::testing::Test {
protected:
    void SetUp() override {
        TweenManager::Install(scene);
        Level level;
        level.levelName = LevelNameType::Pear;
        for (auto [type, colour] :
             {std::pair{PieceType::Alpha, A}, {PieceType::Beta, B}, {PieceType::Gamma, A}}) {
            Piece p;
            p.pieceType = type;
            p.colorType = colour;
            level.piecesList.push_back(p);
        }
        // B is also the colour of a piece, and A is used by two pieces. The palette has to merge
        // the five mentions into three entries.
        level.additionalColorsList = {B, C};
        assets.levelStorage.levelsList.push_back(level);
        // A level without pieces and with one additional colour, for the smallest palette. Tests
        // that choose no level get the one above.
        Level single;
        single.levelName = LevelNameType::Strawberry;
        single.additionalColorsList = {C};
        assets.levelStorage.levelsList.push_back(single);
        // The two colours of an entry differ, so a test can tell the jelly's colour from the
        // swatch's, and both vary with the type, so a mix-up between entries shows as well.
        for (ColorType t : {A, B, C})
            assets.colorsStorage.colors.push_back({t, Color(0.1f * static_cast<float>(t), 0.2f, 0.3f, 1.0f),
                                                   Color(0.02f * static_cast<float>(t), 0.5f, 0.6f, 1.0f)});

        std::string error;
        ASSERT_TRUE(UiLayout::LoadFolder(std::filesystem::path(std::getenv("JM_CONTENT_DIR")) / "ui",
                                         assets.uiLayouts, error))
            << error;

        // Components do not awake until EndLoading, which leaves time to give the syringe its
        // containers and parts and to put the panels under the canvas.
        scene.BeginLoading();
        syringe = scene.CreateGameObject("Syringe")->AddComponent<SyringeController>();
        syringe->dependencyContainerSO = &assets.dependencyContainer;
        syringe->gameStorageSO = &assets.gameStorage;
        test::AddSyringeParts(scene, *syringe);
        GameObject* canvasObject = scene.CreateGameObject("Canvas");
        canvasObject->AddComponent<RectTransform>(); // the panels go under it before the canvas awakes
        Canvas* canvas = canvasObject->AddComponent<Canvas>();
        panels = BuildGamePanels(scene, assets, canvas->Rect(), nullptr, WorldObjects{});
        scene.EndLoading();
        panel = panels.gamePanel;
        // Keeps just the on/off value of each injection event. The event is static and the
        // listener captures the fixture, so TearDown has to remove it.
        Fluid::StartInjectionAction.AddListener(this, [this](bool on, Color) { injections.push_back(on); });
    }
    void TearDown() override { Fluid::StartInjectionAction.RemoveListener(this); }
    std::vector<ColorType> Colours() const {
        std::vector<ColorType> out;
        for (const auto& e : panel->colorDisplayersList)
            out.push_back(e->ColorType());
        return out;
    }
    // Calls the handler directly, without a hit test through the canvas. A button that is hidden
    // or not ready therefore still gets the event, and it is the panel's logic that must refuse
    // it.
    void Press(int pointer = 1) {
        UiPointerEventData d;
        d.pointerId = pointer;
        panel->setColorButton->OnUiPointerDown(d);
    }
    void Release(int pointer = 1) {
        UiPointerEventData d;
        d.pointerId = pointer;
        panel->setColorButton->OnUiPointerUp(d);
    }

    GameAssets assets;
    Scene scene;
    SyringeController* syringe = nullptr;
    GamePanels panels;
    GamePanelController* panel = nullptr;
    std::vector<bool> injections;
};

TEST_F(GamePanelTest, PaletteHasEachColourOnceAndShufflesIntoEveryOrder) {
    std::set<std::vector<ColorType>> orders;
    // Three colours have 6 orders. With a fair shuffle the chance that 200 rounds miss any of them
    // is about 6 × (5/6)^200, less than one in 10^14.
    for (int i = 0; i < 200; ++i) {
        // Called again and again on the same panel; the size check right after it shows that old
        // entries leave the list at once and do not pile up.
        panel->SetPaintColorsToPanel();
        std::vector<ColorType> colours = Colours();
        ASSERT_EQ(colours.size(), 3u);
        for (const auto& e : panel->colorDisplayersList)
            EXPECT_EQ(e->colorImage->GetColor(), assets.colorsStorage.FindColor(e->ColorType())->uiColor);
        // Stored before the sort below, which would make all the orders equal.
        orders.insert(colours);
        std::sort(colours.begin(), colours.end());
        EXPECT_EQ(colours, (std::vector<ColorType>{A, B, C}));
        scene.RunFrame(0.02f);
    }
    EXPECT_EQ(orders.size(), 6u) << "every order of three colours";
    // The container holds a pointer to the panel's own list, not a copy, so the list has to be
    // refilled in place and not replaced by another object.
    EXPECT_EQ(assets.dependencyContainer.colorDisplayersList, &panel->colorDisplayersList);
}

TEST_F(GamePanelTest, OneEntryPaletteAndShowLoadsTheFirstColour) {
    // Set before Show, which builds the palette from the current level.
    assets.dependencyContainer.currentLevelName = LevelNameType::Strawberry;
    std::vector<Color> reloads;
    SyringeController::ReloadColorAction.AddListener(this, [&](Color c) { reloads.push_back(c); });
    panel->Show();
    SyringeController::ReloadColorAction.RemoveListener(this);
    EXPECT_EQ(Colours(), std::vector<ColorType>{C});
    // Showing the panel selects the first colour by itself, and the syringe must be asked to
    // reload exactly once for it.
    ASSERT_EQ(reloads.size(), 1u);
    EXPECT_EQ(reloads[0], assets.colorsStorage.FindColor(C)->color) << "the jelly colour, not the swatch's";
    EXPECT_FALSE(panel->canPushButton);
    EXPECT_FALSE(panel->finishLevelButton->GetGameObject().ActiveSelf());
}

TEST_F(GamePanelTest, SelectingEnlargesOneEntryAndResetsTheOthers) {
    panel->Show();
    // A frame has to run first so that the entries have a size; the assert on the start size
    // guards against comparing zeros.
    scene.RunFrame(0.02f);
    auto& list = panel->colorDisplayersList;
    const Vector2 start = list[0]->startSize;
    ASSERT_GT(start.x, 0.0f);
    // Enlarges entry 0 first, so that the click on entry 2 has something to reset. The palette is
    // shuffled, so the test goes by position and reads the colour from the entry.
    list[0]->SetColorSize();
    list[2]->Click();
    EXPECT_EQ(assets.dependencyContainer.currentColorType, list[2]->ColorType());
    EXPECT_TRUE(syringe->FullColor());
    for (int i = 0; i < 3; ++i) {
        const Vector2 size = list[static_cast<std::size_t>(i)]->rect->Size();
        // The chosen entry grows to 1.25 times its start size and the others return to exactly 1,
        // so a size of 100 would become 125.
        EXPECT_NEAR(size.x, i == 2 ? start.x * 1.25f : start.x, 1e-3f) << i;
        const Color frame = list[static_cast<std::size_t>(i)]->imageContainer->GetColor();
        if (i == 2)
            EXPECT_FLOAT_EQ(frame.a, 0.5f);
        else
            EXPECT_EQ(frame, list[0]->defGlovColor) << i;
    }
}

TEST_F(GamePanelTest, InjectPressNeedsContactAndEveryAcceptedPressIsReleasedOnce) {
    panel->Show();
    panel->ColorsRectStatus(true);
    // The button is shown but the tip has no contact yet, so this press is refused, and the
    // release after it must not count as the end of an injection.
    Press();
    EXPECT_FALSE(syringe->ButtonPressed()) << "before the tip's contact nothing happens";
    Release();
    EXPECT_TRUE(injections.empty()) << "a release without an accepted press does nothing";

    GamePanelController::SetColorButtonStatusAction.Raise(true);
    Press();
    EXPECT_TRUE(syringe->ButtonPressed());
    // Losing contact does not itself end the press. The release that follows must still get
    // through, or the syringe would stay pressed.
    GamePanelController::SetColorButtonStatusAction.Raise(false); // the contact ends mid-press
    Release();
    EXPECT_FALSE(syringe->ButtonPressed());
    // One false and no true: in this setup the press shows on the syringe, while the event list
    // records the release.
    EXPECT_EQ(injections, std::vector<bool>{false});
    Release();
    EXPECT_EQ(injections.size(), 1u);

    // The button hidden while it is held: released then, once.
    GamePanelController::SetColorButtonStatusAction.Raise(true);
    Press();
    // Hiding the button releases the press at once, raising the count from 1 to 2. When the finger
    // lifts later, that release finds nothing to end.
    panel->ColorsRectStatus(false);
    EXPECT_FALSE(syringe->ButtonPressed());
    EXPECT_EQ(injections.size(), 2u);
    Release();
    EXPECT_EQ(injections.size(), 2u);
}

TEST_F(GamePanelTest, RefreshRebuildsThePalette) {
    // The fixture has no UIController, so this test adds the one that the refresh needs.
    UIController* manager = scene.CreateGameObject("UIController")->AddComponent<UIController>();
    ASSERT_TRUE(manager);
    panel->Show();
    // Remembers the addresses of the old entries. They are only compared afterwards, never
    // dereferenced, since the refresh may destroy the objects.
    std::vector<GameObject*> old;
    for (const auto& e : panel->colorDisplayersList)
        old.push_back(&e->GetGameObject());
    panel->refreshButton->onClick.Invoke();
    scene.RunFrame(0.02f);
    EXPECT_EQ(panel->colorDisplayersList.size(), 3u);
    for (const auto& e : panel->colorDisplayersList)
        EXPECT_EQ(std::count(old.begin(), old.end(), &e->GetGameObject()), 0);
    EXPECT_TRUE(panel->panelContainer->ActiveSelf());
}

// Both screens of a level and the photo between them, on a tall phone with a notch and a home bar,
// a plain 9:16 phone and a landscape desktop window.
TEST_F(GamePanelTest, TheLevelScreensFitTheSafeArea) {
    panel->Show();
    panels.levelEndPanel->Show();
    // The size is global to the process, so it is saved here and restored at the end for the tests
    // that follow.
    const int width = Screen::Width(), height = Screen::Height();
    const struct {
        int width, height;
        UiRect safe; // pixels, origin lower left
    } screens[] = {
        {1080, 2520, {0, 100, 1080, 2320}}, {1080, 1920, {0, 0, 1080, 1920}}, {1280, 720, {0, 0, 1280, 720}}};
    for (const auto& screen : screens) {
        // Size and safe area have to be set before the layout update, which places the elements by
        // them. No renderer runs here, so the test updates the canvases itself.
        Screen::SetSize(screen.width, screen.height);
        Canvas::SetSafeArea(screen.safe);
        for (Canvas* c : Canvas::All(scene)) // what the renderer does before it draws
            c->UpdateLayout();
        test::ExpectInsideSafeArea(scene,
                                   {"homeButton", "refreshButton", "levelBadge", "exampleRect",
                                    "finishLevelButton", "colorsRect", "setColorButton", "card", "photo"},
                                   screen.safe,
                                   std::to_string(screen.width) + " x " + std::to_string(screen.height));
    }
    Canvas::ClearSafeArea();
    Screen::SetSize(width, height);
}

// Without their layout files the level's screens are not built, and the log says which file is
// missing.
TEST(GamePanelLayouts, AMissingFileIsNamedAndNothingIsBuilt) {
    GameAssets assets;
    std::string error;
    ASSERT_TRUE(UiLayout::LoadFolder(std::filesystem::path(std::getenv("JM_CONTENT_DIR")) / "ui",
                                     assets.uiLayouts, error))
        << error;
    // Drops one loaded layout from memory and leaves the files alone, so the game panel's own
    // layout is still there. Both panels must be null all the same: the screens are built together
    // or not at all.
    assets.uiLayouts.erase("levelend");
    Scene scene;
    test::LogCapture log;
    // A null canvas is enough here, because the builder gives up before it places anything.
    const GamePanels panels = BuildGamePanels(scene, assets, nullptr, nullptr, WorldObjects{});
    EXPECT_EQ(panels.gamePanel, nullptr);
    EXPECT_EQ(panels.levelEndPanel, nullptr);
    EXPECT_TRUE(log.Contains("ui: content/ui/levelend.json is missing")) << log.Lines().size();
}

} // namespace
} // namespace jm
