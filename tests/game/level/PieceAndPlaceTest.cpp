// Pieces and places of a shipped level in the physics world: which entries a place accepts, the
// snap, the last place, contact feedback and colouring.

#include "LevelPlayFixture.h"
#include "engine/particles/ParticleSystem.h"
#include "game/paint/Fluid.h"
#include "game/physics/JellyPhysics.h"
#include "game/ui/GamePanelController.h"

namespace jm::test::play {
namespace {

// Pear: piece 0 Alpha (the body), 1 Beta, 2 Gamma.
class PieceAndPlace : public LevelPlayTest {
protected:
    void SetUp() override {
        Start(LevelNameType::Pear);
        Frames(30); // the pieces settle on the table
        ClearRecords();
    }
    Vector3 PlaceAt(std::size_t i) { return Places()[i]->GetTransform().Position(); }
    void Place(std::size_t i) {
        Hold(i, PlaceAt(i));
        Frames(2);
        Release(i);
    }
};

TEST_F(PieceAndPlace, APlaceTakesOnlyItsOwnTypeAndSnapsThePieceExactly) {
    // The Beta leaf over the Alpha body's place: nothing; it can go on being dragged.
    Hold(1, PlaceAt(0));
    Frames(5);
    EXPECT_TRUE(Places()[0]->IsFree());
    EXPECT_TRUE(Places()[0]->GetGameObject().ActiveSelf());
    EXPECT_TRUE(Pieces()[1]->DragAndDrop()->CanDrag());
    EXPECT_EQ(Count(SoundType::RightPiece), 0);

    // Over its own place: snapped to the place's pose, frozen, placed collider on, wobbling.
    Hold(1, PlaceAt(1) + Vector3(0.05f, 0.0f, -0.03f));
    Frames(2);
    JellyPlaceController& place = *Places()[1];
    DragAndDrop& drag = *Pieces()[1]->DragAndDrop();
    EXPECT_FALSE(place.IsFree());
    EXPECT_FALSE(place.GetGameObject().ActiveSelf());
    EXPECT_EQ(drag.GetTransform().Position(), place.GetTransform().Position());
    EXPECT_EQ(drag.GetTransform().Rotation(), place.GetTransform().Rotation());
    EXPECT_FALSE(drag.CanDrag());
    EXPECT_FALSE(drag.Rigidbody()->UseGravity());
    EXPECT_TRUE(drag.Rigidbody()->IsKinematic());
    EXPECT_FALSE(drag.Collider()->Convex());
    EXPECT_FALSE(drag.Collider()->Enabled());
    EXPECT_TRUE(drag.ButtonCollider()->Enabled());
    EXPECT_TRUE(drag.JellyPhysics()->InPhysics());
    EXPECT_EQ(Count(SoundType::RightPiece), 1);
    ASSERT_EQ(Count(ParticleType::RightPiece), 1);
    EXPECT_EQ(particles[0].position, place.GetTransform().Position());
    EXPECT_EQ(particles[0].euler, place.GetTransform().EulerAngles());

    // Released and left there: it stays, and the place never triggers again.
    Release(1);
    Frames(30);
    EXPECT_EQ(drag.GetTransform().Position(), place.GetTransform().Position());
    EXPECT_EQ(Count(SoundType::RightPiece), 1);
}

TEST_F(PieceAndPlace, TheSnapFollowsAMovedAndTurnedContainer) {
    // A fresh level under a box that stands somewhere else and is turned.
    scene.BeginLoading();
    GameObject* box = scene.CreateGameObject("Box");
    box->GetTransform().SetPosition({0.4f, 0.0f, -0.3f});
    box->GetTransform().SetEulerAngles({0.0f, 30.0f, 0.0f});
    scene.EndLoading();
    assets.dependencyContainer.jellyesContainer = box;
    Start(LevelNameType::Pear);
    Frames(20);
    for (std::size_t i = 0; i < Pieces().size(); ++i)
        EXPECT_EQ(Pieces()[i]->GetTransform().Parent(), &box->GetTransform());

    Place(1);
    const Transform& piece = Pieces()[1]->GetTransform();
    const Transform& place = Places()[1]->GetTransform();
    EXPECT_FALSE(Places()[1]->IsFree());
    EXPECT_LT(glm::length(piece.Position() - place.Position()), 1e-5f);
    EXPECT_GT(std::abs(glm::dot(piece.Rotation(), place.Rotation())), 1.0f - 1e-6f);
    EXPECT_NEAR(piece.EulerAngles().y, 30.0f, 1e-3f);
}

TEST_F(PieceAndPlace, OnlyTheLastPlaceSendsTheSyringe) {
    for (std::size_t i = 0; i < Pieces().size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(cameraMoves, 0);
        Place(i);
        EXPECT_FALSE(Places()[i]->IsFree());
    }
    EXPECT_EQ(cameraMoves, 1);
    Frames(30);
    EXPECT_EQ(cameraMoves, 1);
}

TEST_F(PieceAndPlace, ThePlaceSnapsTheHeldPieceWhicheverPieceEntered) {
    Hold(0, {-1.5f, 0.0f, -2.5f}); // Alpha held away from the mould
    DragAndDrop& other = *Pieces()[1]->DragAndDrop();
    other.GetTransform().SetPosition(PlaceAt(0) +
                                     Vector3(0.0f, 0.05f, 0.0f)); // Beta pushed into Alpha's place
    Frames(2);
    EXPECT_FALSE(Places()[0]->IsFree());
    EXPECT_EQ(Pieces()[0]->GetTransform().Position(), PlaceAt(0));
    EXPECT_TRUE(other.CanDrag());
    EXPECT_TRUE(other.Collider()->Enabled());
    EXPECT_TRUE(Places()[1]->IsFree());
}

TEST_F(PieceAndPlace, BeforeAnyPressNothingIsAccepted) {
    // The registry's type is Alpha before any press, but no piece is held to snap.
    Pieces()[0]->GetTransform().SetPosition(PlaceAt(0) + Vector3(0.0f, 0.05f, 0.0f));
    Frames(5);
    EXPECT_TRUE(Places()[0]->IsFree());
    EXPECT_EQ(Count(SoundType::RightPiece), 0);
}

TEST_F(PieceAndPlace, LandingOnTheTableAndBumpingAnotherPieceGiveFeedback) {
    // Dropped onto the table: its splash, JellyDown, a pulse (after the press's own).
    Hold(0, {-1.0f, 0.0f, -3.0f});
    Frames(2);
    Release(0);
    int frames = 0;
    for (; frames < 40 && Count(SoundType::JellyDown) == 0; ++frames)
        Frames(1);
    ParticleSystem* splash = Pieces()[0]->dropParticle.Get();
    ASSERT_TRUE(splash);
    EXPECT_TRUE(splash->IsPlaying());
    Frames(1);
    ASSERT_GT(splash->ParticleCount(), 0);
    EXPECT_NEAR(splash->ParticleAt(0).position.x, -1.0f, 0.5f);
    Frames(40 - frames);
    EXPECT_EQ(Count(SoundType::JellyDown), 1);
    EXPECT_EQ(Count(ParticleType::JellyDrop), 0); // the piece plays its own splash, not the pool's
    EXPECT_EQ(haptics.pulses, (std::vector<std::int64_t>{30, 30}));
    EXPECT_EQ(Count(SoundType::JellyCollision), 0);

    // Dropped onto another loose piece: both pieces report the bump, each with a pulse. (The
    // table's layout would move a piece released over another to a free spot; without one it
    // falls where it is released.)
    ClearRecords();
    Pieces()[2]->DragAndDrop()->tableLayout = nullptr;
    Hold(2, Pieces()[1]->GetTransform().Position());
    Frames(2);
    Release(2);
    Frames(40);
    EXPECT_GE(Count(SoundType::JellyCollision), 2);
    EXPECT_GE(haptics.pulses.size(), 3u);
    for (std::int64_t ms : haptics.pulses)
        EXPECT_EQ(ms, 30);
}

TEST_F(PieceAndPlace, APlacedPieceHasNotLandedAndAHeldPieceOverItIsSilent) {
    Place(0);
    Frames(20);
    EXPECT_EQ(Count(SoundType::JellyDown), 0);
    EXPECT_FALSE(Pieces()[0]->dropParticle->IsAlive());
    Hold(1, PlaceAt(0));
    Frames(20);
    EXPECT_EQ(Count(SoundType::JellyCollision), 0);
    EXPECT_EQ(Count(SoundType::JellyDown), 0);
}

// Colouring: "Syringe" tips touch placed pieces; the inject button raises ChangeColorAction.
class Colouring : public PieceAndPlace {
protected:
    void SetUp() override {
        PieceAndPlace::SetUp();
        for (std::size_t i = 0; i < Pieces().size(); ++i)
            Place(i);
        Frames(5);
        Fluid::StartInjectionAction.AddListener(this, [this](bool on, Color c) {
            injections.push_back({on, c});
        });
        GamePanelController::FinishLevelButtonStatusAction.AddListener(
            this, [this](bool on) { finishOffers += on; });
        assets.dependencyContainer.currentColorType = ColorType::Iota;
    }
    void TearDown() override {
        Fluid::StartInjectionAction.RemoveListener(this);
        GamePanelController::FinishLevelButtonStatusAction.RemoveListener(this);
    }
    // A small kinematic tip tagged "Syringe" resting on top of piece i.
    GameObject* Tip(std::size_t i) {
        scene.BeginLoading();
        GameObject* tip = scene.CreateGameObject("tip");
        tip->SetTag("Syringe");
        tip->GetTransform().SetPosition(Pieces()[i]->GetTransform().Position() + Vector3(0.0f, 0.33f, 0.0f));
        tip->AddComponent<Rigidbody>()->SetIsKinematic(true);
        tip->AddComponent<BoxCollider>()->SetSize({0.06f, 0.1f, 0.06f});
        scene.EndLoading();
        return tip;
    }
    void Press() { JellyPieceController::ChangeColorAction.Raise(); }

    std::vector<std::pair<bool, Color>> injections;
    int finishOffers = 0;
};

TEST_F(Colouring, NoTouchColoursNothing) {
    Press();
    EXPECT_TRUE(injections.empty());
    for (auto& piece : Pieces())
        EXPECT_FALSE(piece->Colored());
}

TEST_F(Colouring, EveryTouchedPieceIsInjectedInTurnAndTheLastOneOffersTheFinish) {
    GameObject* tip0 = Tip(0);
    GameObject* tip2 = Tip(2);
    Frames(3);
    EXPECT_TRUE(Pieces()[0]->CanColorize());
    EXPECT_FALSE(Pieces()[1]->CanColorize());
    EXPECT_TRUE(Pieces()[2]->CanColorize());

    Press();
    const Color iota = assets.colorsStorage.FindColor(ColorType::Iota)->color;
    ASSERT_EQ(injections.size(), 2u);
    for (const auto& [on, color] : injections) {
        EXPECT_TRUE(on);
        EXPECT_EQ(color, iota);
    }
    EXPECT_TRUE(Pieces()[0]->Colored());
    EXPECT_FALSE(Pieces()[1]->Colored());
    EXPECT_TRUE(Pieces()[2]->Colored());
    EXPECT_EQ(finishOffers, 0);

    // The tips leave; the last piece gets its turn.
    scene.Destroy(tip0);
    scene.Destroy(tip2);
    Frames(3);
    EXPECT_FALSE(Pieces()[0]->CanColorize());
    Tip(1);
    Frames(3);
    Press();
    EXPECT_TRUE(Pieces()[1]->Colored());
    EXPECT_EQ(finishOffers, 1);
    Press(); // injected again: still coloured, asks again
    EXPECT_TRUE(Pieces()[1]->Colored());
    EXPECT_EQ(finishOffers, 2);
}

} // namespace
} // namespace jm::test::play

namespace jm::test::play {
namespace {

// The feel of a snap: the jelly squashes visibly, wobbles and is at rest again within about a
// second; at the slowest frame time the same motion stays bounded and settles as well (most of it
// falls between two frames then). The snap also pulses the vibrator.
TEST_F(PieceAndPlace, ASnapSquashesTheJellyAndTheWobbleSettlesWithinASecond) {
    for (float dt : {1.0f / 60, 1.0f / 3}) {
        const std::size_t i = dt < 0.1f ? 0 : 2;
        JellyPhysics* body = Pieces()[i]->DragAndDrop()->JellyPhysics();
        body->SetInPhysicsFroce(true);
        const auto& rest = body->InitialMeshVertices();
        float lo = rest[0].y, hi = rest[0].y;
        for (const Vector3& v : rest)
            lo = std::min(lo, v.y), hi = std::max(hi, v.y);
        auto sag = [&] { // largest displacement, as a share of the height
            float most = 0.0f;
            for (std::size_t k = 0; k < rest.size(); ++k)
                most = std::max(most, glm::length(body->DisplacedMeshVertices()[k] - rest[k]));
            return most / (hi - lo);
        };
        haptics.pulses.clear();
        Hold(i, PlaceAt(i));
        float deepest = 0.0f;
        for (float t = 0.0f; t < 0.3f; t += dt) {
            RunFrames(scene, 1, dt);
            deepest = std::max(deepest, sag());
        }
        if (dt < 0.1f) {
            EXPECT_GT(deepest, 0.12f);
        }
        EXPECT_LT(deepest, 0.6f) << "dt " << dt;
        EXPECT_FALSE(haptics.pulses.empty());
        RunFor(scene, 0.9f, dt);
        EXPECT_LT(sag(), 0.01f) << "dt " << dt;
    }
}

} // namespace
} // namespace jm::test::play
