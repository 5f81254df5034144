/*
 * Drives the syringe through its public calls and the stick, steps the scene, and compares its
 * pose and the events the fixture recorded. The tests cover moving by stick, the press that
 * empties and refills, reloading a colour, the offer to finish, and the flights to and from the
 * mould. Times matter throughout: a full press takes 2.0 s, a refill 0.2 s, and a flight 0.2 s of
 * rising followed by 0.5 s of crossing. A ColorPress is paired with a later ColorPressPause
 * wherever the body's height is checked afterwards, since the pause is what brings the body back
 * up.
 */
#include "SyringeTestFixture.h"
#include "engine/render/Material.h"
#include "engine/render/MeshRenderer.h"
#include "engine/render/Shader.h"

namespace jm::test {
namespace {

using P = SyringeController;

TEST_F(SyringeTest, StickMovesAnOffsetFromThePressWithinTheBorders) {
    UseConstructionBorders();
    struct Case {
        Vector3 from;
        Vector2 stick;
        Vector3 expected;
    };
    const Case cases[] = {
        {{1.0f, 1.1f, 0.0f}, {0.25f, -0.5f}, {1.5f, 1.1f, -1.0f}}, // inside: an offset of speed x stick
        {{1.0f, 1.1f, 0.0f}, {1.0f, 0.0f}, {2.45f, 1.1f, 0.0f}},   // 3.0 clamped by the right border
        {{1.0f, 1.1f, -1.0f}, {0.0f, -1.0f}, {1.0f, 1.1f, -2.5f}}, // -3.0 clamped by the down border
        {{0.5f, 1.1f, 0.5f}, {-1.0f, 0.0f}, {-0.45f, 1.1f, 0.5f}}, // left border
        {{0.5f, 1.1f, 0.0f}, {0.0f, 1.0f}, {0.5f, 1.1f, 1.2f}},    // top border
        {{2.0f, 1.1f, 0.5f}, {0.6f, 0.8f}, {2.45f, 1.1f, 2.1f}},   // the x rule wins: z stays beyond
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "stick " << c.stick.x << ", " << c.stick.y);
        Root().SetPosition(c.from);
        // The press sets the stick's base at the origin and the syringe's StartPos at its current
        // place; the drag is measured from both.
        stick->Press(Vector2(0.0f));
        EXPECT_TRUE(syringe->CanMove());
        ExpectNear(syringe->StartPos(), c.from);
        // Scaled by the radius because DragTo takes a point, not a deflection: 0.25 of the radius
        // moves the syringe 2 x 0.25 = 0.5.
        stick->DragTo(c.stick * stick->radius);
        // The second frame must not move it further. The target is StartPos plus an offset, so it
        // does not add up over frames as a speed would.
        Frames(2);
        ExpectNear(Root().Position(), c.expected);
        stick->Release();
        EXPECT_FALSE(syringe->CanMove());
    }
}

TEST_F(SyringeTest, ReleasingLeavesTheSyringeAndTheNextPressStartsFromThere) {
    UseConstructionBorders();
    Root().SetPosition({1.0f, 1.1f, 0.0f});
    stick->Press(Vector2(0.0f));
    stick->DragTo(Vector2(0.5f, 0.0f) * stick->radius);
    Frames(2);
    stick->Release();
    Frames(5);
    // Half a deflection gives 1.0 + 2 x 0.5 = 2.0, and the five frames after the release add
    // nothing.
    ExpectNear(Root().Position(), {2.0f, 1.1f, 0.0f});

    stick->Press(Vector2(300.0f, 40.0f)); // anywhere: the base goes there
    Frames(5);
    ExpectNear(Root().Position(), {2.0f, 1.1f, 0.0f});
    stick->DragTo(Vector2(300.0f, 40.0f) + Vector2(0.0f, -0.25f) * stick->radius);
    Frames(1);
    // The stick's y moves the syringe along z: 2 x -0.25 = -0.5 from the new start. The old start
    // at x = 1.0 plays no part.
    ExpectNear(Root().Position(), {2.0f, 1.1f, -0.5f});
}

TEST_F(SyringeTest, HeldInjectButtonKeepsTheSyringeStill) {
    UseConstructionBorders();
    Root().SetPosition({1.0f, 1.1f, 0.0f});
    stick->Press(Vector2(0.0f));
    syringe->SetButtonPressed(true);
    stick->DragTo(Vector2(stick->radius, 0.0f));
    Frames(3);
    ExpectNear(Root().Position(), {1.0f, 1.1f, 0.0f});
    // The stick is still held fully to the right, so the waiting offset takes effect on the next
    // frame: 1.0 + 2.0 = 3.0, cut to the border at 2.45.
    syringe->SetButtonPressed(false);
    Frames(1);
    ExpectNear(Root().Position(), {2.45f, 1.1f, 0.0f});
}

TEST_F(SyringeTest, PressReleasePressEmptiesOnceThenRefills) {
    const float body = BodyY();
    syringe->ColorPress();
    // Half of the 2.0 s, so plunger and jelly must both be clearly between full and empty.
    For(1.0f);
    syringe->ColorPressPause();
    const float paused = PlungerY();
    EXPECT_LT(paused, P::PressFull - 0.1f);
    EXPECT_GT(paused, P::PressEmpty + 0.1f);
    EXPECT_GT(JellyScale(), 0.05f);
    EXPECT_LT(JellyScale(), 0.95f);
    For(0.5f);
    EXPECT_FLOAT_EQ(PlungerY(), paused) << "a release pauses the plunger where it is";
    EXPECT_TRUE(injections.empty());

    // A second press carries on from the paused height, so only the remaining 1.0 s is needed.
    syringe->ColorPress();
    // With 64 frames to the second, 64 + 63 frames have now been held. The one that follows is the
    // 128th, which is exactly 2.0 s.
    For(1.0f - Dt);
    EXPECT_TRUE(injections.empty()) << "not empty before 2.0 s of holding";
    Frames(1);
    ASSERT_EQ(injections.size(), 1u);
    EXPECT_FALSE(injections[0].first);
    EXPECT_EQ(injections[0].second, Color::White());
    EXPECT_NEAR(PlungerY(), P::PressEmpty, 1e-4f);
    EXPECT_FALSE(syringe->ColorSequence().IsActive());

    // The press has not been released yet: the refill starts by itself once the syringe is empty,
    // and holding on does not begin a second emptying.
    For(0.2f);
    EXPECT_NEAR(PlungerY(), P::PressFull, 1e-5f) << "refilled within 0.2 s";
    EXPECT_NEAR(JellyScale(), 1.0f, 1e-5f);
    syringe->ColorPressPause();
    For(0.5f);
    EXPECT_EQ(injections.size(), 1u) << "emptied once";
    EXPECT_NEAR(BodyY(), body, 1e-5f) << "every press and release pair returns the body to its height";
}

TEST_F(SyringeTest, ReloadDiscardsAPressAndLoadsTheNewColour) {
    // Held weakly, so the test itself does not keep the old material alive and can see when its
    // last owner lets go.
    const std::weak_ptr<Material> before = parts.jellyRenderer->SharedMaterial();
    syringe->ColorPress();
    For(1.0f);
    const Color red{0.9f, 0.1f, 0.2f, 1.0f};
    syringe->ReloadColor(red);
    EXPECT_FALSE(syringe->ColorSequence().IsActive());
    // The plunger first runs down in 0.2 s. That is 12.8 frames, so one more is added to be past
    // the bottom, where the colour is swapped.
    For(0.2f + Dt);
    EXPECT_EQ(parts.jellyRenderer->SharedMaterial()->GetMainColor(), red)
        << "the colour changes at the bottom";
    EXPECT_EQ(parts.jellyRenderer->SharedMaterial()->GetShader(), Shader::Find("Standard"));
    EXPECT_TRUE(before.expired()) << "the replaced material is released";
    For(0.2f);
    EXPECT_NEAR(PlungerY(), P::PressFull, 1e-5f);
    EXPECT_NEAR(JellyScale(), 1.0f, 1e-5f);

    // Ends the press that the reload cut short, before a new one begins.
    syringe->ColorPressPause();
    syringe->ColorPress(); // starts from full: a whole 2.0 s to empty
    For(1.5f);
    EXPECT_TRUE(injections.empty());
    // Had the first second of pressing been kept, the syringe would have been empty after 1.0 s
    // more; only the full 1.5 + 0.5 s may raise the injection.
    For(0.5f);
    EXPECT_EQ(injections.size(), 1u);
}

TEST_F(SyringeTest, FinishIsOfferedOnlyWhenEveryPieceIsColoured) {
    JellyPieceController* a = AddPiece(true);
    JellyPieceController* b = AddPiece(false);
    AddPiece(true);
    syringe->CheckColorized();
    EXPECT_TRUE(finishOffers.empty()) << "one piece never touched";
    b->SetColored(true);
    syringe->CheckColorized();
    syringe->CheckColorized(); // every later injection offers it again
    EXPECT_EQ(finishOffers, (std::vector<bool>{true, true}));
    a->SetColored(false);
    syringe->CheckColorized();
    // The count stays at two: with a piece uncoloured again, the check raises nothing at all, not
    // even a false.
    EXPECT_EQ(finishOffers.size(), 2u);
}

TEST_F(SyringeTest, LastPlaceFliesTheSyringeOverTheMouldAndMovesTheCameraOnce) {
    JellyPieceController* piece = AddPiece();
    std::vector<JellyPlaceController*> all{AddPlace(), AddPlace(), AddPlace()};
    // Drops earlier recordings, so the list compared below holds only what the flight raises.
    displays.clear();
    // Stops one short of the end, so the last place is still free after each of these checks.
    for (std::size_t i = 0; i + 1 < all.size(); ++i) {
        all[i]->SetIsFree(false);
        syringe->CheckFreePiecePlaces();
    }
    // Twenty frames are about 0.31 s, longer than the rise, so a flight started too early would
    // show in the position.
    Frames(20);
    EXPECT_TRUE(cameraMoves.empty());
    ExpectNear(Root().Position(), syringe->startPosition);

    all.back()->SetIsFree(false);
    syringe->CheckFreePiecePlaces();
    ASSERT_EQ(cameraMoves.size(), 1u);
    // The pose the fixture wrote into the game's base parameters, passed on unchanged.
    ExpectNear(cameraMoves[0].position, {0.0f, 5.0f, -2.6f});
    ExpectNear(cameraMoves[0].euler, {62.0f, 0.0f, 0.0f});
    EXPECT_TRUE(cameraMoves[0].tween);
    EXPECT_FALSE(cameraMoves[0].hasCallback);

    For(0.2f);
    EXPECT_NEAR(Root().Position().y, 2.0f, 1e-4f) << "rises first";
    EXPECT_TRUE(displays.empty());
    For(0.5f + Dt);
    ExpectNear(Root().Position(), syringe->gamePosition);
    // A quaternion and its negative are the same rotation, so the absolute dot product is compared
    // with 1.
    EXPECT_GT(glm::abs(glm::dot(Root().Rotation(), QuaternionFromEuler(syringe->gameRotation))), 0.9999f);
    EXPECT_EQ(displays, std::vector<bool>{true});
    DragAndDrop* drag = piece->DragAndDrop();
    // Arrival also settles the pieces: the loose collider is switched off and the body no longer
    // moves by physics.
    EXPECT_FALSE(drag->Collider()->Convex());
    EXPECT_FALSE(drag->Collider()->Enabled());
    EXPECT_TRUE(drag->Rigidbody()->IsKinematic());
    EXPECT_EQ(cameraMoves.size(), 1u);
}

TEST_F(SyringeTest, RefreshDuringTheFlightEndsItAtRest) {
    AddPlace()->SetIsFree(false);
    JellyPieceController* old = AddPiece();
    syringe->CheckFreePiecePlaces();
    For(0.4f); // risen, half way over
    const float bodyAtRest = BodyY();
    syringe->ColorPress(); // even mid-press
    // Two frames leave the body part of the way into its dip when the refresh comes.
    Frames(2);

    displays.clear();
    GameManager::PrepereLevelAction.Raise();
    EXPECT_EQ(displays, std::vector<bool>{false});
    ExpectNear(Root().Position(), syringe->startPosition);
    EXPECT_FALSE(syringe->ColorSequence().IsActive());

    // The next level's pieces appear; the old flight must not reach them.
    pieces.clear();
    JellyPieceController* fresh = AddPiece();
    // About 0.3 s of the flight was left; 1.5 s is ample for a surviving tween to arrive and give
    // itself away.
    For(1.5f);
    ExpectNear(Root().Position(), syringe->startPosition);
    EXPECT_GT(glm::abs(glm::dot(Root().Rotation(), QuaternionFromEuler(syringe->startRotation))), 0.9999f);
    EXPECT_EQ(displays, std::vector<bool>{false}) << "no arrival";
    EXPECT_TRUE(fresh->DragAndDrop()->Collider()->Enabled());
    EXPECT_TRUE(fresh->DragAndDrop()->Collider()->Convex());
    EXPECT_FALSE(fresh->DragAndDrop()->Rigidbody()->IsKinematic());
    EXPECT_TRUE(old->DragAndDrop()->Collider()->Enabled());
    // A finished dip is exactly 0.1 deep, so the pause that follows can return the body to its
    // true height. A dip dropped part way would leave it too high after that.
    EXPECT_NEAR(BodyY(), bodyAtRest - 0.1f, 1e-5f) << "the dip was completed, not dropped half way";
    syringe->ColorPressPause();
    For(0.2f);
    EXPECT_NEAR(BodyY(), bodyAtRest, 1e-5f);
}

TEST_F(SyringeTest, FlightBackEndsAtRest) {
    Root().SetPosition(syringe->gamePosition);
    Root().SetEulerAngles(syringe->gameRotation);
    syringe->SetStartPosition();
    // The way back has the same two stages as the way out: up to height 2.0 first, then across.
    For(0.2f);
    EXPECT_NEAR(Root().Position().y, 2.0f, 1e-4f);
    For(0.5f + Dt);
    ExpectNear(Root().Position(), syringe->startPosition);
    EXPECT_GT(glm::abs(glm::dot(Root().Rotation(), QuaternionFromEuler(syringe->startRotation))), 0.9999f);
}

} // namespace
} // namespace jm::test
