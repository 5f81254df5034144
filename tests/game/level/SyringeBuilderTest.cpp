/*
 * Checks the built syringe as a physical object: where its parts rest, how far its needle reaches,
 * and whether its jelly, colliders and tip behave while it is used. The tests start from the
 * fixture's freshly built syringe, which stands beside the mould. Those that need the needle over
 * the mould set the root to gamePosition and gameRotation by hand, so they don't depend on the
 * flight. Only the plunger test and the touch test let time run; the others read the pose or raise
 * an action and look at once.
 */
#include "SyringeTestFixture.h"
#include "engine/physics/BoxCollider.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/render/MeshFilter.h"
#include "engine/render/MeshRenderer.h"
#include "game/level/JellyMeshBuilder.h"
#include "game/level/ShapePath.h"
#include "game/physics/MeshDeformerInput.h"
#include "game/scene/WorldBuilder.h"

namespace jm::test {
namespace {

// Goes through the body's transform, so the result is in world space and follows both the root's
// pose and the dip of the body during a press.
Vector3 NeedlePoint(const SyringeParts& parts) {
    return parts.body->GetTransform().TransformPoint(Vector3(0.0f, NeedleTipY, 0.0f));
}

TEST_F(SyringeTest, BuiltSyringeIsRegisteredAndRestsBesideTheMould) {
    EXPECT_EQ(assets.dependencyContainer.syringeController.Get(), syringe);
    EXPECT_EQ(assets.dependencyContainer.deformerInput.Get(), parts.deformerInput);
    EXPECT_EQ(parts.tip->Tag(), "Syringe");
    EXPECT_EQ(parts.colorButton->Tag(), "ColorButton");
    ExpectNear(Root().Position(), syringe->startPosition);
    EXPECT_NEAR(PlungerY(), SyringeController::PressFull, 1e-6f);

    // Every part lies on or above the table and inside the view of the puzzle camera.
    std::vector<MeshRenderer*> renderers;
    parts.root->GetComponentsInChildren(renderers);
    // Without a minimum count the loop below would pass on an empty list and prove nothing.
    ASSERT_GT(renderers.size(), 5u);
    for (MeshRenderer* r : renderers) {
        const Bounds b = r->GetBounds();
        SCOPED_TRACE(r->GetGameObject().Name());
        // The table top is at height 0; the hundredth below it is slack for rounding and for parts
        // that just touch it.
        EXPECT_GE(b.Min().y, -0.01f);
        EXPECT_GE(b.Min().x, -2.2f);
        EXPECT_LE(b.Max().x, 2.2f);
        EXPECT_GE(b.Min().z, -4.2f);
        EXPECT_LE(b.Max().z, 4.2f);
        // Beside the box, between the two bands where the loose pieces spawn.
        EXPECT_GE(b.Min().x, world::BoxHalfSize) << "beside the box, not over it";
        EXPECT_LE(std::fabs(b.Min().z), 1.56f) << "clear of the loose pieces";
        EXPECT_LE(std::fabs(b.Max().z), 1.56f) << "clear of the loose pieces";
    }
}

TEST_F(SyringeTest, InTheGamePoseTheNeedleReachesTheWholeMould) {
    Root().SetPosition(syringe->gamePosition);
    Root().SetEulerAngles(syringe->gameRotation);
    // The borders limit the root, not the needle. Adding this offset to a border therefore gives
    // the furthest point the needle itself can reach on that side.
    const Vector3 offset = NeedlePoint(parts) - Root().Position();
    EXPECT_NEAR(glm::length(offset), TipDistance, 2e-3f);
    // Over the borders the needle covers the picture area (1.3) and a little more.
    for (const auto& [border, reach] : {std::pair{syringe->leftBorder + offset.x, -1.3f},
                                        std::pair{syringe->downBorder + offset.z, -1.3f}}) {
        // Both limits matter: the needle has to pass the picture's edge at -1.3, but by less than
        // 0.1, so its reach ends between -1.4 and -1.3.
        EXPECT_LT(border, reach);
        EXPECT_GT(border, reach - 0.1f);
    }
    for (const auto& [border, reach] :
         {std::pair{syringe->rightBorder + offset.x, 1.3f}, std::pair{syringe->topBorder + offset.z, 1.3f}}) {
        EXPECT_GT(border, reach);
        EXPECT_LT(border, reach + 0.1f);
    }
    const Vector3 tip = NeedlePoint(parts);
    EXPECT_GT(tip.y, 0.1f) << "dips into the top of the jelly, not through it";
    EXPECT_LT(tip.y, 0.3f);

    // The aim starts straight above the needle's point and looks straight down.
    const Transform& aim = parts.aimPoint->GetTransform();
    ExpectNear(aim.Position(), tip + Vector3(0.0f, AimHeight, 0.0f), 1e-3f);
    // The aim looks along its negative forward axis, so forward itself points up.
    ExpectNear(-aim.Forward(), {0.0f, -1.0f, 0.0f}, 1e-4f);
    EXPECT_EQ(parts.deformerInput->rayObject.Get(), parts.aimPoint);

    // The finger flanges lie level: the model's x axis stays horizontal.
    EXPECT_NEAR(parts.body->GetTransform().Right().y, 0.0f, 1e-4f);
}

TEST_F(SyringeTest, JellyTopFollowsThePlungerThroughAPress) {
    const Mesh& mesh = *parts.jelly->GetComponent<MeshFilter>()->SharedMesh();
    const float meshTop = mesh.GetBounds().Max().y;
    auto jellyTop = [&] {
        // The mesh's top is scaled and then shifted by the jelly's local position, which gives a
        // height that can be compared with the plunger's local one.
        const Transform& t = parts.jelly->GetTransform();
        return t.LocalPosition().y + meshTop * t.LocalScale().y;
    };
    EXPECT_NEAR(jellyTop(), PlungerY(), 1e-4f) << "full";
    syringe->ColorPress();
    // Four steps of 0.4 s add up to 1.6 s, short of the 2.0 s that empty the syringe, so the
    // samples all fall within one press and none in the refill.
    for (int i = 0; i < 4; ++i) {
        For(0.4f);
        EXPECT_NEAR(jellyTop(), PlungerY(), 1e-4f) << "the stopper rides on the jelly";
    }
    syringe->ColorPressPause();
}

TEST_F(SyringeTest, ColouringPartsAreOnOnlyOverTheMould) {
    auto* button = parts.colorButton->GetComponent<BoxCollider>();
    auto on = [&] {
        return std::vector<bool>{parts.tipCollider->Enabled(), parts.deformerInput->Enabled(),
                                 button->Enabled()};
    };
    EXPECT_EQ(on(), std::vector<bool>(3, false));
    // Raised by the test itself, without a flight, to show that the parts listen to the action and
    // not to the syringe's position.
    SyringeController::SyringeDisplayStatusAction.Raise(true);
    EXPECT_EQ(on(), std::vector<bool>(3, true));
    GameManager::PrepereLevelAction.Raise();
    EXPECT_EQ(on(), std::vector<bool>(3, false));
}

// A placed piece's collider is a hollow triangle mesh: the tip must cross its top, not sit inside
// it, for the touch to count, in the middle of a large piece as well as at its rim, and while a
// press dips the needle deeper.
TEST_F(SyringeTest, TheTipTouchesAPlacedPieceAnywhereOnItsTop) {
    PhysicsWorld world(scene);
    JellyPieceGeometry geometry;
    std::string error;
    // A square two units wide, so its rim lies at 1 from the centre on each side.
    const ShapePath square({{-1.0f, -1.0f}, {1.0f, -1.0f}, {1.0f, 1.0f}, {-1.0f, 1.0f}});
    ASSERT_TRUE(JellyMeshBuilder().Build(square, geometry, error)) << error;
    auto mesh = std::make_shared<ColliderMeshData>();
    mesh->positions = geometry.placedCollider.positions;
    mesh->indices = geometry.placedCollider.indices;
    JellyPieceController* piece = AddPiece();
    // A kinematic body is not moved by gravity or contacts, so the piece stays where the needle is
    // aimed.
    piece->GetGameObject().GetComponent<Rigidbody>()->SetIsKinematic(true);
    auto* placed = piece->GetGameObject().AddComponent<MeshCollider>();
    placed->SetMesh(mesh);
    // With the loose collider off, only the hollow placed mesh is left to report a touch.
    piece->DragAndDrop()->collider->SetEnabled(false);

    Root().SetPosition(syringe->gamePosition);
    Root().SetEulerAngles(syringe->gameRotation);
    SyringeController::SyringeDisplayStatusAction.Raise(true);
    // Leads from the tip back to the root. Adding it to a target point gives the root position
    // that puts the tip there, since the rotation does not change afterwards.
    const Vector3 tipToRoot = Root().Position() - parts.tip->GetTransform().Position();
    // The centre, a point well inside, and one only 0.07 from the left rim at -1.
    for (const Vector2 over : {Vector2(0.0f), Vector2(0.6f, -0.5f), Vector2(-0.93f, 0.2f)}) {
        SCOPED_TRACE(testing::Message() << "over " << over.x << ", " << over.y);
        Root().SetPosition(Vector3(over.x + tipToRoot.x, syringe->gamePosition.y, over.y + tipToRoot.z));
        // Cleared first, so a true flag can only come from a touch in the next three frames.
        piece->SetCanColorize(false);
        Frames(3);
        EXPECT_TRUE(piece->CanColorize()) << "at rest";
        syringe->SetButtonPressed(true);
        syringe->ColorPress();
        For(0.3f);
        // Cleared again once the needle has dipped, or the flag left by the touch at rest would
        // hide a miss in the deeper pose.
        piece->SetCanColorize(false);
        Frames(3);
        EXPECT_TRUE(piece->CanColorize()) << "dipped by a press";
        syringe->ColorPressPause();
        syringe->SetButtonPressed(false);
        // Gives the body time to rise again, so the next point starts from the rest height.
        For(0.2f);
    }
}

} // namespace
} // namespace jm::test
