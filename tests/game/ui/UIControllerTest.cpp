/*
 * Checks how show requests reach the registered panels. Fake panels enter a shared registry when
 * constructed and write each Show() and Hide() to one call log, so tests can compare the exact
 * order of calls. Requests are raised through static actions and handled by the controller in the
 * scene, without running a frame.
 */
#include "game/ui/UIController.h"

#include "engine/core/GameObject.h"
#include "engine/core/Scene.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace jm {
namespace {

// Shared by all the fakes and cleared in SetUp, so each fixture test starts with an empty log.
std::vector<std::string> calls;

struct FakePanel : IInterfacePanel {
    UIPanelType type;
    std::string name;
    bool visible = false;
    // Init() runs in the constructor body, once the type and name are set.
    FakePanel(UIPanelType t, std::string n) : type(t), name(std::move(n)) { Init(); }
    UIPanelType GetUIPanelType() const override { return type; }
    void Show() override {
        visible = true;
        calls.push_back(name + ".Show");
    }
    void Hide() override {
        visible = false;
        calls.push_back(name + ".Hide");
    }
};

class UIControllerTest : public ::testing::Test {
protected:
    void SetUp() override {
        calls.clear();
        controller = scene.CreateGameObject("UIController")->AddComponent<UIController>();
    }
    Scene scene;
    UIController* controller = nullptr;
    // The order of these four is the order of registration, and the expected call lists below
    // depend on it.
    FakePanel levelEnd{UIPanelType::LevelResult, "end"};
    FakePanel promo{UIPanelType::Promo, "promo"};
    FakePanel main{UIPanelType::Main, "main"};
    FakePanel game{UIPanelType::Game, "game"};
};

TEST_F(UIControllerTest, AloneShowsTheTargetFirstThenHidesEveryOtherInRegistrationOrder) {
    UIController::ShowUIPanelAloneAction.Raise(UIPanelType::Game);
    // The target is last in the registry yet comes first in the log, so a panel is up before the
    // others go.
    EXPECT_EQ(calls, (std::vector<std::string>{"game.Show", "end.Hide", "promo.Hide", "main.Hide"}));
    calls.clear();
    UIController::ShowUIPanelAloneAction.Raise(UIPanelType::Game);
    EXPECT_EQ(calls, (std::vector<std::string>{"game.Show", "end.Hide", "promo.Hide", "main.Hide"}))
        << "a request for the visible panel runs its Show() again";
}

TEST_F(UIControllerTest, RequestsForTypesWithoutAPanel) {
    UIController::ShowUIPanelAloneAction.Raise(UIPanelType::Game);
    UIController::ShowUIPanelAlongAction.Raise(UIPanelType::Shop);
    EXPECT_TRUE(game.visible) << "show-along of a type with no panel changes nothing";
    // Show-alone differs from show-along here: with no panel of that type there is nothing to
    // show, but the others are still hidden.
    UIController::ShowUIPanelAloneAction.Raise(UIPanelType::Shop);
    EXPECT_FALSE(game.visible || main.visible || promo.visible || levelEnd.visible);
}

TEST_F(UIControllerTest, AlongShowsNextToTheVisiblePanel) {
    UIController::ShowUIPanelAloneAction.Raise(UIPanelType::Game);
    UIController::ShowUIPanelAlongAction.Raise(UIPanelType::Main);
    EXPECT_TRUE(game.visible);
    EXPECT_TRUE(main.visible);
}

TEST_F(UIControllerTest, DisabledManagerIgnoresRequests) {
    controller->SetEnabled(false);
    UIController::ShowUIPanelAloneAction.Raise(UIPanelType::Main);
    EXPECT_TRUE(calls.empty());
}

TEST(UIControllerRegistry, APanelThatGoesAwayLeavesTheRegistry) {
    // Compared with the count at the start, so panels registered elsewhere don't matter. The inner
    // scope destroys the panel before the last check.
    const std::size_t before = UIController::InterfacePanels().size();
    {
        FakePanel p{UIPanelType::Main, "p"};
        EXPECT_EQ(UIController::InterfacePanels().size(), before + 1);
    }
    EXPECT_EQ(UIController::InterfacePanels().size(), before);
}

} // namespace
} // namespace jm
