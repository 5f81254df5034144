/*
 * Runs the Animator in a real Scene, stepped in frames of 0.02 s, and checks which state is
 * current and where the animated lid ends up. The fixture sets up a short Idle and a two-second
 * Open, each reached by a trigger of its own name. Tests set their triggers first and then run
 * frames, because the transition is expected once the scene has advanced.
 */
#include "engine/anim/Animator.h"

#include "engine/core/GameObject.h"
#include "engine/core/Scene.h"
#include "engine/core/Transform.h"
#include "support/TestLoop.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace jm {
namespace {

class AnimatorTest : public ::testing::Test {
protected:
    void SetUp() override {
        lid = scene.CreateGameObject("Lid");
        animator = scene.CreateGameObject("Box")->AddComponent<Animator>();
        // Idle is added first and must be the current state before any trigger is set.
        animator->AddState("Idle", 0.5f).Track(*lid).Key(0, Vector3(0.0f), Vector3(0.0f));
        animator->AddState("Open", 2.0f)
            .Track(*lid)
            .Key(0, Vector3(0.0f), Vector3(0.0f))
            .Key(2, Vector3(4, 0, 0), Vector3(0, 90, 0), Vector3(2.0f));
        animator->AddTransition("Open", "Open");
        animator->AddTransition("Idle", "Idle");
    }
    Scene scene;
    GameObject* lid = nullptr;
    Animator* animator = nullptr;
};

TEST_F(AnimatorTest, TriggerMovesToItsStateWhichAnswersItsLength) {
    EXPECT_TRUE(animator->GetCurrentAnimatorStateInfo(0).IsName("Idle"));
    EXPECT_FLOAT_EQ(animator->GetCurrentAnimatorStateInfo(0).length, 0.5f);
    animator->SetTrigger(Animator::StringToHash("Open"));
    test::RunFrames(scene, 1, 0.02f);
    EXPECT_TRUE(animator->GetCurrentAnimatorStateInfo(0).IsName("Open"));
    EXPECT_FLOAT_EQ(animator->GetCurrentAnimatorStateInfo(0).length, 2.0f);
    EXPECT_FALSE(animator->IsTriggerSet(Animator::StringToHash("Open")))
        << "a transition uses its trigger up";
}

TEST_F(AnimatorTest, ClipKeysThePoseAndHoldsItsLastKey) {
    animator->SetTrigger("Open");
    // One second into the two-second clip, x is 4 * 1 / 2 = 2. A frame moves it by 0.04, so the
    // tolerance of 0.15 leaves room for about three frames of offset.
    test::RunFor(scene, 1.0f, 0.02f);
    const Vector3 mid = lid->GetTransform().LocalPosition();
    EXPECT_NEAR(mid.x, 2.0f, 0.15f) << "halfway between the keys";
    // Three seconds in total, one past the last key.
    test::RunFor(scene, 2.0f, 0.02f);
    EXPECT_NEAR(lid->GetTransform().LocalPosition().x, 4.0f, 1e-4f);
    EXPECT_NEAR(lid->GetTransform().LocalEulerAngles().y, 90.0f, 1e-2f);
    EXPECT_NEAR(lid->GetTransform().LocalScale().x, 2.0f, 1e-4f);
}

TEST_F(AnimatorTest, ResetTriggerCancelsAPendingTransition) {
    animator->SetTrigger("Open");
    animator->ResetTrigger("Open");
    animator->SetTrigger("Idle");
    test::RunFrames(scene, 2, 0.02f);
    EXPECT_TRUE(animator->GetCurrentAnimatorStateInfo(0).IsName("Idle"));
    // Idle keys the lid at zero, so an offset here would come from Open.
    EXPECT_EQ(lid->GetTransform().LocalPosition(), Vector3(0.0f));
}

// The box's builder adds its states first and fills in their clips afterwards: a clip taken when
// its state was added is still that state's clip after more states are added.
TEST(AnimatorStates, AClipTakenWhenItsStateWasAddedStaysThatStatesClip) {
    Scene scene;
    GameObject* lid = scene.CreateGameObject("Lid");
    auto* animator = scene.CreateGameObject("Box")->AddComponent<Animator>();
    std::vector<AnimationClip*> clips;
    for (int i = 0; i < 9; ++i)
        clips.push_back(&animator->AddState("S" + std::to_string(i), 0.5f));
    // Each clip puts the lid at an x equal to its own number, so x = 5 at the end shows that the
    // pointer taken for S5 still reaches the clip being played.
    for (int i = 0; i < 9; ++i)
        clips[static_cast<std::size_t>(i)]->Track(*lid).Key(0, Vector3(static_cast<float>(i), 0, 0),
                                                            Vector3(0.0f));
    animator->AddTransition("S5", "S5");
    animator->SetTrigger("S5");
    test::RunFrames(scene, 2, 0.02f);
    EXPECT_TRUE(animator->GetCurrentAnimatorStateInfo(0).IsName("S5"));
    EXPECT_FLOAT_EQ(lid->GetTransform().LocalPosition().x, 5.0f);
}

} // namespace
} // namespace jm
