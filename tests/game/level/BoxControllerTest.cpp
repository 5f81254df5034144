/*
 * Plays the box's closing sequence frame by frame and checks where the box and the photo are at
 * chosen moments. Raising CloseBoxAction starts it: the box moves to its done position, the length
 * of the open animation is measured, the photo appears, joins the box and flies up with it, and
 * LevelFinishAction ends the sequence. The fixture keeps its own clock in elapsed, so a test can
 * name a moment on the timeline. PrepereLevelAction stops the sequence at any of the tested stages
 * and puts everything back.
 */
#include "game/level/BoxController.h"

#include "engine/anim/Animator.h"
#include "engine/core/GameObject.h"
#include "engine/core/Scene.h"
#include "engine/core/Transform.h"
#include "engine/tween/TweenManager.h"
#include "engine/ui/Text.h"
#include "game/foundation/DependencyContainer.h"
#include "game/foundation/GameManager.h"
#include "support/TestLoop.h"

#include <gtest/gtest.h>

namespace jm {
namespace {

constexpr float Dt = 0.02f;

// A box with an "Open" state of `openLength` seconds, a photo and its two points.
class BoxControllerTest : public ::testing::Test {
protected:
    void SetUp() override {
        TweenManager::Install(scene);
        // The box gets its references while loading is open, so they are all in place once
        // EndLoading lets it start.
        scene.BeginLoading();
        GameObject* boxObject = scene.CreateGameObject("Box");
        animator = boxObject->AddComponent<Animator>();
        animator->AddState("Idle", 0.5f);
        animator->AddState("Open", openLength);
        animator->AddTransition("Open", "Open");
        animator->AddTransition("Idle", "Idle");
        photo = scene.CreateGameObject("Photo");
        show = scene.CreateGameObject("Show");
        show->GetTransform().SetLocalPosition(Vector3(0, 1, 0));
        join = scene.CreateGameObject("Join");
        join->GetTransform().SetLocalPosition(Vector3(0, 5, 0));
        join->GetTransform().SetLocalScale(Vector3(0.6f));
        label = scene.CreateGameObject("Name")->AddComponent<Text>();
        box = boxObject->AddComponent<BoxController>();
        box->dependencyContainerSO = &registry;
        box->animator = animator;
        box->photo = photo;
        box->pointShowPhoto = show;
        box->pointJoinPhoto = join;
        box->levelName = label;
        box->photoFlightHeight = 30.0f;
        box->boxStartPosition = Vector3(0, 0, 0);
        box->boxDonePosition = Vector3(0, 0, 1);
        registry.currentLevelName = LevelNameType::Cmoothies;
        scene.EndLoading();
        // The listener notes the clock at the moment of the event. Run advances the clock after
        // each frame, so the noted time is that of the frame's start.
        GameManager::LevelFinishAction.AddListener(this, [this] { finishedAt = elapsed; });
    }
    void TearDown() override { GameManager::LevelFinishAction.RemoveListener(this); }
    void Run(float seconds) {
        // Adding a half rounds to the nearest frame; plain truncation could lose one when 0.6 /
        // 0.02 comes out just under 30.
        const int frames = static_cast<int>(seconds / Dt + 0.5f);
        for (int i = 0; i < frames; ++i) {
            scene.RunFrame(Dt);
            elapsed += Dt;
        }
    }

    float openLength = 1.6f;
    Scene scene;
    DependencyContainer registry;
    Animator* animator = nullptr;
    GameObject* photo = nullptr;
    GameObject* show = nullptr;
    GameObject* join = nullptr;
    Text* label = nullptr;
    BoxController* box = nullptr;
    float elapsed = 0;
    // A negative value means that the level has not finished yet.
    float finishedAt = -1;
};

TEST_F(BoxControllerTest, CreatedAtItsStartWithThePhotoHidden) {
    EXPECT_EQ(box->GetTransform().Position(), Vector3(0.0f));
    EXPECT_EQ(photo->GetTransform().LocalScale(), Vector3(0.0f));
    EXPECT_EQ(registry.jellyesContainer.Get(), &box->GetGameObject());
}

TEST_F(BoxControllerTest, TimelineEndsWithLevelFinishAfterTheStateLengthPlusSevenPointTwo) {
    BoxController::CloseBoxAction.Raise();
    Run(0.6f);
    EXPECT_NEAR(box->GetTransform().Position().z, 1.0f, 1e-4f);
    Run(1.0f); // 1.6 s: the state length was measured, the photo has the level's name
    EXPECT_TRUE(animator->GetCurrentAnimatorStateInfo(0).IsName("Open"));
    EXPECT_FLOAT_EQ(box->currentAnimationDuration, openLength);
    EXPECT_EQ(label->GetText(), "Cmoothies");
    // Subtracting elapsed turns a moment on the timeline into the time left: 1.6 + 0.75 = 2.35 s,
    // reached from 1.6 s by running 0.75 s more.
    Run(openLength + 0.75f - elapsed); // L + 0.75: the photo has grown at its show point
    EXPECT_NEAR(photo->GetTransform().LocalScale().x, 1.0f, 1e-4f);
    EXPECT_NEAR(photo->GetTransform().LocalPosition().y, 1.0f, 1e-4f);
    Run(openLength + 4.3f - elapsed); // photo in place at its join point, at its size
    EXPECT_NEAR(photo->GetTransform().LocalPosition().y, 5.0f, 1e-4f);
    EXPECT_NEAR(photo->GetTransform().LocalScale().x, 0.6f, 1e-4f);
    Run(openLength + 5.3f - elapsed);
    EXPECT_NEAR(box->GetTransform().Position().y, 20.0f, 1e-4f);
    // The photo flew up with the box and is gone before the level-end panel and the list appear.
    EXPECT_NEAR(photo->GetTransform().LocalPosition().y, 5.0f + box->photoFlightHeight, 1e-3f);
    EXPECT_EQ(photo->GetTransform().LocalScale(), Vector3(0.0f));
    EXPECT_LT(finishedAt, 0.0f);
    Run(openLength + 7.4f - elapsed);
    // With a length of 1.6 s the end is due at 8.8 s. The tolerance of three frames, 0.06 s,
    // absorbs waits that only end on a frame boundary.
    EXPECT_NEAR(finishedAt, openLength + 7.2f, 3 * Dt);
}

TEST_F(BoxControllerTest, AShortStateShowsThePhotoRightAfterTheMeasurement) {
    // The sequence has to cope with a missing animator by taking the length as zero, so the photo
    // comes right after the measurement at about 1.5 s.
    box->animator = nullptr; // no state: length 0
    BoxController::CloseBoxAction.Raise();
    Run(1.52f);
    EXPECT_EQ(photo->GetTransform().LocalScale(), Vector3(0.0f));
    Run(0.1f);
    EXPECT_GT(photo->GetTransform().LocalScale().x, 0.0f) << "the wait of zero ends with the next frame";
}

TEST_F(BoxControllerTest, ALevelPreparationStopsTheSequence) {
    // The four moments fall into different stages: the box still moving (0.3 s), waiting before
    // the measurement (1.2 s), the photo out (3.6 s) and the box flying up with it (6.6 s).
    for (float at : {0.3f, 1.2f, openLength + 2.0f, openLength + 5.0f}) {
        BoxController::CloseBoxAction.Raise();
        Run(at);
        GameManager::PrepereLevelAction.Raise();
        // No frame runs between the event and these checks, so the reset has to happen inside the
        // event itself.
        EXPECT_EQ(box->GetTransform().Position(), Vector3(0.0f)) << at;
        EXPECT_EQ(photo->GetTransform().LocalScale(), Vector3(0.0f)) << at;
        // Ten seconds is longer than the whole sequence of 8.8 s, so a wait or tween that survived
        // the stop would show itself.
        Run(10.0f);
        EXPECT_LT(finishedAt, 0.0f) << "no LevelFinishAction from a stopped sequence (" << at << ")";
        EXPECT_EQ(box->GetTransform().Position(), Vector3(0.0f)) << at;
        EXPECT_TRUE(animator->GetCurrentAnimatorStateInfo(0).IsName("Idle")) << at;
        EXPECT_FALSE(box->Running());
    }
}

} // namespace
} // namespace jm
