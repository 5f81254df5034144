/*
 * Drives the on-screen stick by feeding pointer events into the scene's UiInput and reads back the
 * stick's direction, the places of its base and handle, and whether the syringe may move. The
 * fixture lays out a canvas, loads a syringe and lets BuildSyringeMover create the stick, which
 * starts hidden, so a test calls Show before it presses. The edge test builds its own scene for
 * each screen size instead. Positions are pixels with y counted upwards from the bottom.
 */
#include "game/level/Joystick.h"

#include "engine/core/GameObject.h"
#include "engine/core/Scene.h"
#include "engine/render/Screen.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/UiInput.h"
#include "game/foundation/DependencyContainer.h"
#include "game/level/SyringeController.h"

#include <gtest/gtest.h>
#include <utility>

namespace jm {
namespace {

// The mover area on a 1080 x 1920 screen (one canvas unit per pixel), with a syringe to drive.
class JoystickTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The size is set before the canvas is laid out, because the pixel positions in the tests
        // assume this screen.
        Screen::SetSize(1080, 1920);
        GameObject* go = scene.CreateGameObject("Canvas");
        canvas = go->AddComponent<Canvas>();
        canvas->UpdateLayout();
        scene.BeginLoading();
        GameObject* s = scene.CreateGameObject("Syringe");
        syringe = s->AddComponent<SyringeController>();
        // Set between BeginLoading and EndLoading, so the container is in place by the time
        // loading ends.
        syringe->dependencyContainerSO = &container;
        s->GetTransform().SetPosition({1.0f, 1.1f, -0.5f});
        scene.EndLoading();
        s->GetTransform().SetPosition({1.0f, 1.1f, -0.5f}); // after its rest pose
        stick = BuildSyringeMover(scene, canvas->Rect(), container);
    }

    void Show() {
        stick->SetVisible(true);
        // Laid out again once visible, so that presses and rectangle queries meet current
        // positions.
        canvas->UpdateLayout();
    }
    // Returns whether the UI took the press; the id tells fingers apart.
    bool Down(Vector2 p, int id = 0) {
        return UiInput::Of(scene).HandlePointer({id, UiPointerPhase::Down, p});
    }
    bool Move(Vector2 p, int id = 0) {
        return UiInput::Of(scene).HandlePointer({id, UiPointerPhase::Move, p});
    }
    bool Up(Vector2 p, int id = 0) { return UiInput::Of(scene).HandlePointer({id, UiPointerPhase::Up, p}); }
    Vector2 BaseCenter() const { return stick->background->WorldRect().Center(); }
    Vector2 HandleCenter() const { return stick->handle->WorldRect().Center(); }
    bool BaseShown() const { return stick->background->GetGameObject().ActiveSelf(); }

    // Declared before the scene and so destroyed after it: the syringe holds a pointer to this
    // container.
    DependencyContainer container;
    Scene scene;
    Canvas* canvas = nullptr;
    SyringeController* syringe = nullptr;
    Joystick* stick = nullptr;
};

TEST_F(JoystickTest, RegistersItselfAndStartsHidden) {
    EXPECT_EQ(container.joystick.Get(), stick);
    EXPECT_FALSE(stick->GetGameObject().ActiveSelf());
    EXPECT_FALSE(Down({540, 300})) << "a hidden area takes no press";
    // Ends the pointer even though nothing took its press, so the next Down with the same id
    // starts afresh.
    Up({540, 300});
    Show();
    EXPECT_FALSE(BaseShown()) << "the base shows only while pressed";
    EXPECT_FALSE(Down({540, 1500})) << "the area covers the lower part of the screen only";
    Up({540, 1500});
}

TEST_F(JoystickTest, BaseAppearsAtThePressAndTheHandleFollowsWithinItsRadius) {
    Show();
    const Vector2 press{400, 300};
    ASSERT_TRUE(Down(press));
    EXPECT_TRUE(BaseShown());
    EXPECT_NEAR(glm::distance(BaseCenter(), press), 0.0f, 0.5f);
    EXPECT_TRUE(syringe->CanMove());
    // The press records where the syringe stands at that moment, which is the pose set at the end
    // of SetUp.
    EXPECT_EQ(syringe->StartPos(), Vector3(1.0f, 1.1f, -0.5f));

    struct Case {
        Vector2 offset; // pixels from the press
        Vector2 input;
    };
    const float r = stick->radius;
    // Offsets are given in radii. The third is 3.33 radii long, so dividing by its length leaves
    // (0.6, 0.8); the fourth is about 0.086 radii long and counts as no input.
    const Case cases[] = {
        {{0.5f * r, 0.0f}, {0.5f, 0.0f}},
        {{0.0f, -0.25f * r}, {0.0f, -0.25f}},
        {{2.0f * r, 2.0f * r / 0.75f}, {0.6f, 0.8f}}, // beyond the radius: on the unit circle
        {{0.07f * r, 0.05f * r}, {0.0f, 0.0f}},       // inside the dead zone
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.offset.x << ", " << c.offset.y);
        // Measured from the press and not from the last position, so the cases do not depend on
        // each other.
        Move(press + c.offset);
        EXPECT_NEAR(stick->Horizontal(), c.input.x, 1e-4f);
        EXPECT_NEAR(stick->Vertical(), c.input.y, 1e-4f);
        EXPECT_LE(glm::length(stick->Direction()), 1.0f + 1e-5f);
        // The handle is drawn where the input says, not where the finger is: on the rim when
        // pushed too far, in the middle within the dead zone.
        EXPECT_NEAR(glm::distance(HandleCenter(), BaseCenter() + c.input * r), 0.0f, 0.5f);
    }

    // Lifted a full radius away from the press: letting go must clear the direction wherever the
    // finger ends.
    Up(press + Vector2(r, 0.0f));
    EXPECT_EQ(stick->Direction(), Vector2(0.0f));
    EXPECT_FALSE(BaseShown());
    EXPECT_FALSE(syringe->CanMove());
}

// Pressed at the area's edges, on a phone and in landscape, the base comes in as far as needed
// for its whole ring to stay on screen; the press alone does not steer (the stick rests where the
// finger went down, not at the moved base), and pushing from there steers.
TEST(JoystickEdges, TheRingStaysOnScreenWhereverThePressIs) {
    for (const auto& [w, h] : {std::pair{1080, 1920}, std::pair{1280, 720}, std::pair{1920, 1080}}) {
        SCOPED_TRACE(testing::Message() << w << "x" << h);
        Screen::SetSize(w, h);
        Scene scene;
        DependencyContainer container;
        Canvas* canvas = scene.CreateGameObject("Canvas")->AddComponent<Canvas>();
        canvas->UpdateLayout();
        Joystick* stick = BuildSyringeMover(scene, canvas->Rect(), container);
        stick->SetVisible(true);
        canvas->UpdateLayout();
        const UiRect area = RectOf(stick->GetGameObject())->WorldRect();
        // Two pixels inside the area's edges, where a base centred on the press would stick out of
        // the screen.
        for (const Vector2 press :
             {Vector2(area.x + 2, area.y + 2), Vector2(area.XMax() - 2, area.y + 2),
              Vector2(area.Center().x, area.y + 2), Vector2(area.x + 2, area.YMax() - 2)}) {
            SCOPED_TRACE(testing::Message() << press.x << ", " << press.y);
            ASSERT_TRUE(UiInput::Of(scene).HandlePointer({0, UiPointerPhase::Down, press}));
            const UiRect ring = stick->background->WorldRect();
            EXPECT_GE(ring.x, 0.0f);
            EXPECT_GE(ring.y, 0.0f);
            EXPECT_LE(ring.XMax(), static_cast<float>(w));
            EXPECT_LE(ring.YMax(), static_cast<float>(h));
            // A move to the very same point. If the stick measured from the shifted base, this
            // would already steer.
            UiInput::Of(scene).HandlePointer({0, UiPointerPhase::Move, press});
            EXPECT_EQ(stick->Direction(), Vector2(0.0f)) << "pressed but not moved";
            EXPECT_NEAR(glm::distance(stick->handle->WorldRect().Center(), ring.Center()), 0.0f, 0.5f);
            UiInput::Of(scene).HandlePointer({0, UiPointerPhase::Move, press + Vector2(0, 400)});
            EXPECT_GT(stick->Vertical(), 0.5f) << "pushing up from the edge still steers";
            UiInput::Of(scene).HandlePointer({0, UiPointerPhase::Up, press});
        }
    }
    // The screen size is shared by all tests in the program, so the last size tried here must not
    // linger.
    Screen::SetSize(1080, 1920);
}

TEST_F(JoystickTest, ASecondFingerDoesNotTakeTheStickOver) {
    Show();
    Down({400, 300}, 0);
    Move({400 + stick->radius, 300}, 0);
    Down({800, 200}, 1);
    // If this finger had taken over, the stick would read (0, -1) in place of (1, 0).
    Move({800, 200 - stick->radius}, 1);
    EXPECT_NEAR(stick->Horizontal(), 1.0f, 1e-4f);
    EXPECT_NEAR(stick->Vertical(), 0.0f, 1e-4f);
    Up({800, 200}, 1);
    EXPECT_TRUE(stick->Pressed());
    Up({400, 300}, 0);
    EXPECT_FALSE(stick->Pressed());
}

TEST_F(JoystickTest, HidingTheAreaWhileHeldReleasesTheSyringe) {
    Show();
    Down({400, 300});
    Move({400 + stick->radius, 300});
    // No Up has arrived yet, so hiding has to do the release itself; otherwise the syringe would
    // stay movable with no stick to stop it.
    stick->SetVisible(false);
    EXPECT_FALSE(syringe->CanMove());
    EXPECT_EQ(stick->Direction(), Vector2(0.0f));
    // The late Up meets a hidden stick, and showing the area again must not bring the old press
    // back.
    Up({400, 300});
    Show();
    EXPECT_FALSE(BaseShown());
}

} // namespace
} // namespace jm
