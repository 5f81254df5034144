// Dragging a piece: the press, the pixel-to-world arithmetic, the release, the table's borders and a
// placed piece that no longer moves; and the whole path from the pointer through the dispatcher.

#include "game/level/DragAndDrop.h"

#include "engine/core/GameObject.h"
#include "engine/core/Scene.h"
#include "engine/physics/BoxCollider.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/physics/PointerDispatcher.h"
#include "engine/physics/PointerEventData.h"
#include "engine/platform/Haptics.h"
#include "engine/render/Screen.h"
#include "game/foundation/DependencyContainer.h"
#include "game/level/JellyPieceController.h"
#include "game/level/JellyPlaceController.h"
#include "game/physics/JellyPhysics.h"
#include "support/TestLoop.h"

#include <gtest/gtest.h>
#include <tuple>
#include <vector>

namespace jm {
namespace {

// Stands in for the device's vibration and records the length of each pulse, so tests can count
// them.
struct Pulses : Haptics {
    std::vector<std::int64_t> lengths;
    void Vibrate(std::int64_t ms) override { lengths.push_back(ms); }
};

PointerEventData At(float x, float y) {
    PointerEventData data;
    data.position = {x, y};
    return data;
}

class DragTest : public ::testing::Test {
protected:
    DragTest() {
        // Haptics keeps a pointer to this member, so the recorder is installed before any press
        // and taken out again in the destructor.
        Haptics::Install(&pulses);
        scene.BeginLoading();
        GameObject* go = scene.CreateGameObject("piece");
        go->SetTag("Player");
        go->GetTransform().SetPosition({0.4f, 0.05f, -1.0f});
        body = go->AddComponent<Rigidbody>();
        // Frozen rotation is the normal state of a loose piece; a press tightens it and a release
        // has to bring it back.
        body->SetConstraints(RigidbodyConstraints::FreezeRotation);
        collider = go->AddComponent<BoxCollider>();
        collider->SetSize({0.5f, 0.1f, 0.5f});
        jelly = go->AddComponent<JellyPhysics>();
        drag = go->AddComponent<DragAndDrop>();
        piece = go->AddComponent<JellyPieceController>();
        piece->SetPieceType(PieceType::Delta);
        // The piece and its drag component refer to each other, and both links are set before
        // loading ends.
        piece->dragAndDrop = drag;
        drag->dependencyContainerSO = &registry;
        drag->jellyPieceController = piece;
        drag->rigidbody = body;
        scene.EndLoading();
    }
    ~DragTest() override {
        // The scene shuts down while the recorder is still installed; only then is the pointer to
        // it cleared.
        scene.ApplicationQuit();
        Haptics::Install(nullptr);
    }

    Vector3 Position() const { return drag->GetTransform().Position(); }
    void ExpectAt(Vector3 p) const {
        EXPECT_NEAR(Position().x, p.x, 1e-5f);
        EXPECT_NEAR(Position().y, p.y, 1e-5f);
        EXPECT_NEAR(Position().z, p.z, 1e-5f);
    }

    // The recorder and the registry come before the scene, so they are destroyed after it and its
    // components never outlive what they point to.
    Pulses pulses;
    DependencyContainer registry;
    Scene scene;
    Rigidbody* body = nullptr;
    BoxCollider* collider = nullptr;
    JellyPhysics* jelly = nullptr;
    DragAndDrop* drag = nullptr;
    JellyPieceController* piece = nullptr;
};

TEST_F(DragTest, ALoosePieceDoesNotWobble) {
    EXPECT_EQ(drag->JellyPhysics(), jelly);
    // The jelly stays out of the physics as long as the piece is loose, even though the component
    // is present.
    EXPECT_FALSE(jelly->InPhysics());
    EXPECT_TRUE(drag->CanDrag());
    EXPECT_FALSE(drag->InDrag());
}

TEST_F(DragTest, PressLiftsThePieceHoldsItStillAndMakesItCurrent) {
    drag->OnPointerDown(At(200, 300));
    // The press sets a fixed height of 0.3 and leaves x and z alone, so the piece does not jump
    // sideways under the pointer.
    ExpectAt({0.4f, 0.3f, -1.0f});
    EXPECT_EQ(registry.currentDragAndDrop.Get(), drag);
    EXPECT_EQ(registry.currentPieceType, PieceType::Delta);
    EXPECT_TRUE(drag->InDrag());
    // The press position becomes the starting point from which the first drag event measures its
    // motion.
    EXPECT_EQ(drag->LastMousePosition(), Vector3(200, 300, 0));
    // Without gravity, kinematic and fully frozen, the held piece is moved by the drag alone and
    // not by falling or collisions.
    EXPECT_FALSE(body->UseGravity());
    EXPECT_TRUE(body->IsKinematic());
    EXPECT_EQ(body->Constraints(), RigidbodyConstraints::FreezeAll);
    EXPECT_EQ(pulses.lengths, std::vector<std::int64_t>{30});
}

// The pointer's motion counts in reference pixels: the 1080 x 1920 frame fitted inside the screen,
// so the same finger stroke across the same part of the picture moves the piece as far on every
// screen. Start (0.4, -1.0); the stroke is 100, 50 reference pixels, then back by 50, 100.
TEST_F(DragTest, DragMovesInReferencePixelsAlongXAndZ) {
    const float k = DragAndDrop::dragSpeed;
    // The scale is the smaller of width / 1080 and height / 1920. For 518 x 1208 these are about
    // 0.48 and 0.63, so the width decides; for 1920 x 1080 they are about 1.78 and 0.56, so the
    // height does. A screen of zero size counts as scale 1 instead of dividing by zero.
    for (const auto& [w, h, scale] : {std::tuple{1080, 1920, 1.0f}, std::tuple{540, 960, 0.5f},
                                      std::tuple{518, 1208, 518.0f / 1080.0f},   // 9:21, width-bound
                                      std::tuple{1920, 1080, 1080.0f / 1920.0f}, // landscape, height-bound
                                      std::tuple{0, 0, 1.0f}}) {                 // no screen yet
        SCOPED_TRACE(::testing::Message() << w << "x" << h);
        Screen::SetSize(w, h);
        // Every screen size starts from the same place, because the previous round left the piece
        // elsewhere.
        drag->GetTransform().SetPosition({0.4f, 0.05f, -1.0f});
        drag->OnPointerDown(At(200, 300));
        // At scale 0.5 the pointer moves only 50 and 25 screen pixels, which still count as 100
        // and 50 reference pixels.
        drag->OnDrag(At(200 + 100 * scale, 300 + 50 * scale));
        ExpectAt({0.4f + 100 * k, 0.3f, -1.0f + 50 * k});
        // Motion is measured from the previous event, not from the press. Repeating a position
        // therefore adds nothing; measured from the press, it would add the full stroke again.
        drag->OnDrag(At(200 + 100 * scale, 300 + 50 * scale)); // the pointer held still
        ExpectAt({0.4f + 100 * k, 0.3f, -1.0f + 50 * k});
        // Seen from the last event this step is -50 and -100, which leaves a total of +50 and -50
        // from the start.
        drag->OnDrag(At(200 + 50 * scale, 300 - 50 * scale));
        ExpectAt({0.4f + 50 * k, 0.3f, -1.0f - 50 * k});
        drag->OnPointerUp(At(0, 0));
    }
    // The screen size is static, so it is set back to unknown for the tests that follow.
    Screen::SetSize(0, 0);
}

TEST_F(DragTest, ReleaseLetsTheLoosePieceFallWithoutTipping) {
    drag->OnPointerDown(At(0, 0));
    drag->OnPointerUp(At(0, 0));
    EXPECT_FALSE(drag->InDrag());
    // Gravity returns and the body is no longer kinematic, so the piece drops from the lifted
    // height; rotation stays frozen so that it lands flat.
    EXPECT_TRUE(body->UseGravity());
    EXPECT_FALSE(body->IsKinematic());
    EXPECT_EQ(body->Constraints(), RigidbodyConstraints::FreezeRotation);
}

TEST_F(DragTest, EachPhysicsStepCorrectsOneAxisAtTheBorders) {
    struct Case {
        Vector3 from;
        Vector3 afterOneStep;
    };
    // The borders are 2 on x and 4 on z, either side of zero. One step corrects x first and z only
    // when x needed nothing: from (2.7, 5.0) it gives (2.0, 5.0) with z still outside. The last
    // case lies inside both borders and must not change.
    const Case cases[] = {
        {{2.7f, 0.3f, 0.0f}, {2.0f, 0.3f, 0.0f}},   {{-2.5f, 0.3f, 1.0f}, {-2.0f, 0.3f, 1.0f}},
        {{0.0f, 0.3f, 4.5f}, {0.0f, 0.3f, 4.0f}},   {{1.0f, 0.3f, -4.5f}, {1.0f, 0.3f, -4.0f}},
        {{2.7f, 0.3f, 5.0f}, {2.0f, 0.3f, 5.0f}},   {{-3.0f, 0.3f, -6.0f}, {-2.0f, 0.3f, -6.0f}},
        {{1.9f, 0.3f, -3.9f}, {1.9f, 0.3f, -3.9f}},
    };
    drag->OnPointerDown(At(0, 0)); // kinematic: only the clamp moves it
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.from.x << ", " << c.from.z);
        drag->GetTransform().SetPosition(c.from);
        // FixedUpdate is called directly so that exactly one correction happens; running frames
        // could include more than one step.
        drag->FixedUpdate();
        ExpectAt(c.afterOneStep);
    }
    // Held at the x border, its z is never corrected.
    drag->GetTransform().SetPosition({2.7f, 0.3f, 5.0f});
    // After the first step x is exactly 2.0, and that still takes up the single correction of each
    // later step, so z stays at 5.0.
    test::RunFrames(scene, 10);
    ExpectAt({2.0f, 0.3f, 5.0f});
}

TEST_F(DragTest, APlacedPieceBecomesCurrentWhenPressedButNeverMoves) {
    // These three settings put the piece in the state it has after a place accepted it: not
    // draggable, weightless and kinematic.
    drag->SetCanDrag(false);
    body->SetUseGravity(false);
    body->SetIsKinematic(true);
    drag->OnPointerDown(At(10, 10));
    ExpectAt({0.4f, 0.05f, -1.0f});
    // The press still registers the piece and gives its pulse; only the lift and the movement
    // depend on CanDrag.
    EXPECT_EQ(registry.currentDragAndDrop.Get(), drag);
    EXPECT_EQ(pulses.lengths.size(), 1u);
    drag->OnDrag(At(110, 60));
    ExpectAt({0.4f, 0.05f, -1.0f});
    drag->OnPointerUp(At(110, 60));
    // The release must not restore gravity here, or the piece would drop out of its place.
    EXPECT_FALSE(body->UseGravity());
    EXPECT_TRUE(body->IsKinematic());
}

TEST_F(DragTest, ThePlaceTakingThePieceMidDragStopsTheDrag) {
    drag->OnPointerDown(At(0, 0));
    // CanDrag and InDrag are separate: the place clears the first, which stops the movement at
    // once, while the second stays true because no release has come yet.
    drag->SetCanDrag(false); // accepted while still held
    const Vector3 at = Position();
    drag->OnDrag(At(100, 50));
    EXPECT_TRUE(drag->InDrag());
    ExpectAt(at);
}

TEST_F(DragTest, PlacesActiveStatusSwitchesOnlyTheFreePlaces) {
    JellyPlaceList places;
    for (int i = 0; i < 3; ++i)
        places.emplace_back(scene.CreateGameObject("place")->AddComponent<JellyPlaceController>());
    // The middle place is taken and already hidden, while the other two are free and visible.
    places[1]->SetIsFree(false);
    places[1]->GetGameObject().SetActive(false);
    // The registry only points at this local list, so the call works on the test's own places.
    registry.currentLevelJelliesPlaces = &places;

    drag->PlacesActiveStatus(false);
    EXPECT_FALSE(places[0]->GetGameObject().ActiveSelf());
    EXPECT_FALSE(places[2]->GetGameObject().ActiveSelf());
    // Switching back on is the telling half: a call that ignored the free flag would also show the
    // taken place.
    drag->PlacesActiveStatus(true);
    EXPECT_TRUE(places[0]->GetGameObject().ActiveSelf());
    EXPECT_TRUE(places[2]->GetGameObject().ActiveSelf());
    EXPECT_FALSE(places[1]->GetGameObject().ActiveSelf()) << "a taken place stays taken";
}

// The pointer from the platform, as the mouse (id -1) and as a finger (id 0): the dispatcher casts a
// ray straight down through (x / 100, z / 100) and the piece under it follows the drag.
TEST(DragThroughThePointer, MouseAndTouchDragThePieceTheSameWay) {
    Pulses pulses;
    Haptics::Install(&pulses);
    Screen::SetSize(0, 0); // one screen pixel is one reference pixel
    for (const int pointer : {-1, 0}) {
        SCOPED_TRACE(pointer);
        DependencyContainer registry;
        Scene scene;
        PhysicsWorld world(scene);
        PointerDispatcher pointers(scene, world);
        // This replaces the camera: screen point (100, 100) becomes a ray from (1, 5, 1) straight
        // down, which hits the piece at (1, 0, 1). Returning true reports a usable ray.
        pointers.SetScreenRay([](const Vector2& p, Ray& ray) {
            ray = Ray(Vector3(p.x / 100.0f, 5.0f, p.y / 100.0f), Vector3(0, -1, 0));
            return true;
        });
        scene.BeginLoading();
        GameObject* go = scene.CreateGameObject("piece");
        go->GetTransform().SetPosition({1.0f, 0.0f, 1.0f});
        auto* body = go->AddComponent<Rigidbody>();
        // Gravity is off so that the piece does not sink away before it is pressed.
        body->SetUseGravity(false);
        go->AddComponent<BoxCollider>()->SetSize({0.5f, 0.2f, 0.5f});
        // No piece controller is attached here, so the drag has to work with the registry and the
        // body alone.
        auto* drag = go->AddComponent<DragAndDrop>();
        drag->dependencyContainerSO = &registry;
        drag->rigidbody = body;
        scene.EndLoading();

        pointers.PointerDown(pointer, {100, 100});
        // A frame runs after each pointer event, and the results are checked only once it has
        // passed.
        test::RunFrames(scene, 1);
        EXPECT_TRUE(drag->InDrag());
        EXPECT_NEAR(go->GetTransform().Position().y, 0.3f, 1e-5f);
        // The ray now passes through (2, 1.5), beyond the piece, whose half width is 0.25. The
        // drag must therefore go to the object that was pressed, not to whatever lies under the
        // pointer.
        pointers.PointerMove(pointer, {200, 150});
        test::RunFrames(scene, 1);
        EXPECT_NEAR(go->GetTransform().Position().x, 1.0f + 100 * DragAndDrop::dragSpeed, 1e-5f);
        EXPECT_NEAR(go->GetTransform().Position().z, 1.0f + 50 * DragAndDrop::dragSpeed, 1e-5f);
        pointers.PointerUp(pointer, {200, 150});
        test::RunFrames(scene, 1);
        EXPECT_FALSE(drag->InDrag());
        EXPECT_FALSE(body->IsKinematic());
        // The scene is shut down in every round while its registry, world and dispatcher still
        // exist.
        scene.ApplicationQuit();
    }
    Haptics::Install(nullptr);
}

} // namespace
} // namespace jm
