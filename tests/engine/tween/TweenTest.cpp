/*
 * Single tweens are made through Tweens, adjusted through the returned handle and stepped by whole
 * frames, 16 to the second, so expected values follow from frame counts. A handle refers to a slot
 * in the manager that is reused after the tween ends, so a stale one must do nothing. A tween
 * reads its start value when it begins to move rather than when it is made, and a destroyed target
 * ends it without callbacks. KillAll runs twice, with and without completing.
 */
#include "TweenFixture.h"
#include "engine/core/Component.h"

#include <functional>

namespace jm::test {
namespace {

using TweenTest = TweenFixture;

TEST_F(TweenTest, DefaultEaseIsOutQuad) {
    Tween t = Tweens::MoveX(transform, 8.0f, 1.0f);
    Frames(4);
    EXPECT_FLOAT_EQ(transform.Position().x, 8.0f * 0.4375f); // 1 - (1 - 0.25)^2
    Frames(4);
    EXPECT_FLOAT_EQ(transform.Position().x, 6.0f);
    // Half time gives 1 - 0.5^2 = 0.75, and 0.75 * 8 = 6.
    Frames(8);
    EXPECT_FLOAT_EQ(transform.Position().x, 8.0f);
    EXPECT_FALSE(t.IsActive());
}

TEST_F(TweenTest, MakersWriteTheirValuesAndSingleAxesLeaveTheOthers) {
    // Three different coordinates, so a single-axis move that wrote x or z would show.
    transform.SetPosition({5, 6, 7});
    float number = 1.0f;
    Vector3 vector(0.0f);
    Color color = Color::Black();
    std::vector<int> percents;
    Tweens::MoveY(transform, 2.0f, 0.5f);
    Tweens::ScaleY(transform, 0.0f, 0.5f);
    Tweens::LocalRotate(transform, Vector3(0, 90, 0), 0.5f);
    Tweens::To(&number, 3.0f, 1.0f).SetEase(Ease::Linear);
    // The start comes from the getter and results go to the setter; both capture locals by
    // reference, which must outlive the tween.
    Tweens::To([&] { return vector; }, [&](const Vector3& v) { vector = v; }, Vector3(2, 4, 6), 1.0f)
        .SetEase(Ease::Linear);
    Tweens::To([&] { return color; }, [&](const Color& c) { color = c; }, Color::White(), 1.0f)
        .SetEase(Ease::Linear);
    Tweens::ValueInt(0, 100, 1.0f, [&](int v) { percents.push_back(v); });

    // Frame 8 is half time for the 1 s tweens and the end for the 0.5 s ones.
    Frames(8);
    EXPECT_FLOAT_EQ(number, 2.0f);
    EXPECT_EQ(vector, Vector3(1, 2, 3));
    EXPECT_FLOAT_EQ(color.r, 0.5f);
    EXPECT_FLOAT_EQ(color.a, 1.0f);
    EXPECT_EQ(percents.back(), 75); // out-quad at half time
    EXPECT_EQ(transform.Position(), Vector3(5, 2, 7));
    EXPECT_EQ(transform.LocalScale(), Vector3(1, 0, 1));
    EXPECT_LT(AngleBetween(transform.LocalRotation(), QuaternionFromEuler({0, 90, 0})), 0.01f);
    Frames(8);
    EXPECT_EQ(percents.back(), 100);
    // One call per frame over 1 s, the final value included.
    EXPECT_EQ(percents.size(), 16u);
    EXPECT_EQ(TweenManager::Instance().ActiveCount(), 0u);
}

TEST_F(TweenTest, PauseHoldsAndPlayResumesFromWhereItStopped) {
    int completed = 0;
    Tween t =
        Tweens::LocalMoveX(transform, 1.0f, 1.0f).SetEase(Ease::Linear).OnComplete([&] { ++completed; });
    Frames(4);
    t.Pause();
    EXPECT_TRUE(t.IsActive());
    EXPECT_FALSE(t.IsPlaying());
    Frames(8);
    EXPECT_FLOAT_EQ(transform.LocalPosition().x, 0.25f);
    t.Play();
    EXPECT_TRUE(t.IsPlaying());
    Frames(4);
    EXPECT_FLOAT_EQ(transform.LocalPosition().x, 0.5f);
    // 4 + 4 + 8 = 16 played frames make up the full second; the 8 paused ones are left out.
    Frames(8);
    EXPECT_FLOAT_EQ(transform.LocalPosition().x, 1.0f);
    EXPECT_EQ(completed, 1);
}

TEST_F(TweenTest, KillStopsWhereItIsOrJumpsToTheEndWhenCompleting) {
    for (const bool complete : {false, true}) {
        SCOPED_TRACE(complete);
        // Both passes share the transform, so the second must not start from where the first
        // ended.
        transform.SetLocalPosition(Vector3(0.0f));
        int completed = 0;
        std::vector<float> seen;
        Tween t = Tweens::LocalMoveX(transform, 1.0f, 1.0f).SetEase(Ease::Linear);
        t.OnUpdate([&] { seen.push_back(transform.LocalPosition().x); }).OnComplete([&] { ++completed; });
        Frames(4);
        // Completing gives one more update at the end value and then on-complete; a plain kill
        // runs neither and leaves x at 0.25.
        t.Kill(complete);
        EXPECT_FALSE(t.IsActive());
        EXPECT_FLOAT_EQ(transform.LocalPosition().x, complete ? 1.0f : 0.25f);
        EXPECT_EQ(completed, complete ? 1 : 0);
        EXPECT_FLOAT_EQ(seen.back(), complete ? 1.0f : 0.25f) << "the last update sees the end value";
        // Taken right after the kill, so the 20 frames that follow must add nothing.
        const std::size_t updates = seen.size();
        Frames(20);
        EXPECT_EQ(seen.size(), updates);
        EXPECT_EQ(completed, complete ? 1 : 0);
    }
}

TEST_F(TweenTest, CompleteDuringTheDelayReadsTheStartAndJumpsToTheEnd) {
    transform.SetLocalPosition({3, 0, 0});
    int completed = 0;
    Tween t =
        Tweens::LocalMove(transform, Vector3(1, 2, 3), 1.0f).SetDelay(2.0f).OnComplete([&] { ++completed; });
    // 2 frames into a delay of 32, so the tween has not moved anything yet.
    Frames(2);
    EXPECT_TRUE(t.IsPlaying()) << "waiting out its delay counts as playing";
    t.Complete();
    EXPECT_EQ(transform.LocalPosition(), Vector3(1, 2, 3));
    EXPECT_EQ(completed, 1);
    // The second Complete finds an ended tween and must not run the callback again.
    t.Complete();
    Frames(40);
    EXPECT_EQ(completed, 1);
}

TEST_F(TweenTest, DelayReadsTheStartValueWhenTheWaitEnds) {
    Tween t = Tweens::LocalMoveX(transform, 1.0f, 0.5f).SetDelay(0.5f).SetEase(Ease::Linear);
    Frames(4);
    transform.SetLocalPosition({0.5f, 0, 0}); // moved by someone else during the delay
    Frames(4);
    EXPECT_FLOAT_EQ(transform.LocalPosition().x, 0.5f);
    // Halfway from 0.5 to 1 is 0.75; a start read when the tween was made would have been 0 and
    // given 0.5.
    Frames(4);
    EXPECT_FLOAT_EQ(transform.LocalPosition().x, 0.75f);
    // Elapsed leaves out the delay: 4 frames of movement are 0.25 s.
    EXPECT_FLOAT_EQ(t.Elapsed(), 0.25f);
}

TEST_F(TweenTest, ControlsOnEndedOrAbsentTweensDoNothing) {
    int callbacks = 0;
    auto make = [&] {
        return Tweens::Value(0.0f, 1.0f, 0.25f, [&](float) { ++callbacks; }).OnComplete([&] { ++callbacks; });
    };
    Tween finished = make();
    Frames(4);
    Tween killed = make();
    killed.Kill();
    Tween beforeReset = make();
    TweenManager::Instance().Reset();
    // Every slot above is free again; this tween reuses one of them.
    float value = 0.0f;
    Tween live = Tweens::To(&value, 1.0f, 1.0f).SetEase(Ease::Linear);
    // The finished tween has already raised the count, so it starts from zero before the stale
    // handles are tried.
    callbacks = 0;

    // Four kinds of dead handle: never assigned, run out, killed, and cut off by a manager reset.
    for (const Tween& t : {Tween{}, finished, killed, beforeReset}) {
        EXPECT_FALSE(t.IsActive());
        EXPECT_FALSE(t.IsPlaying());
        EXPECT_EQ(t.Duration(), 0.0f);
        t.Pause();
        t.Kill();
        t.Kill(true);
        t.Complete();
        t.Play();
        t.SetDelay(5.0f).SetEase(Ease::InQuad).OnComplete([&] { ++callbacks; });
    }
    EXPECT_EQ(callbacks, 0);
    EXPECT_TRUE(live.IsPlaying()) << "a stale handle must not reach the tween now in its slot";
    // Had the pause, the delay of 5 s or the new ease reached the live tween, it would not be at
    // 0.5 after 8 frames.
    Frames(8);
    EXPECT_FLOAT_EQ(value, 0.5f);
}

TEST_F(TweenTest, RotationTakesTheShortestWay) {
    struct Case {
        Vector3 fromEuler;
        Quaternion to;
        Vector3 halfwayEuler;
        float arc; // degrees between start and end the short way
    };
    const Quaternion thirty = QuaternionFromEuler({0, 30, 0});
    // 350 to 10 degrees is 20 through zero, not 340 back. 190 is the same as -170, so halfway is
    // -85. A quaternion and its negative are one rotation, so -thirty must still take 30 degrees.
    // The last case is pitched to 90, where blending Euler angles breaks down.
    const Case cases[] = {
        {{0, 350, 0}, QuaternionFromEuler({0, 10, 0}), {0, 0, 0}, 20.0f},
        {{0, 0, 0}, QuaternionFromEuler({0, 190, 0}), {0, -85, 0}, 170.0f},
        {{0, 0, 0}, -thirty, {0, 15, 0}, 30.0f}, // the same rotation with the sign flipped
        {{90, 0, 0}, QuaternionFromEuler({90, 0, 40}), {90, 0, 20}, 40.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message()
                     << "to " << c.to.x << " " << c.to.y << " " << c.to.z << " " << c.to.w);
        transform.SetEulerAngles(c.fromEuler);
        const Quaternion start = transform.Rotation();
        Tween t = Tweens::Rotate(transform, c.to, 1.0f).SetEase(Ease::Linear);
        float widest = 0.0f;
        // Tracks the largest angle from the start: a tween going the long way could arrive
        // correctly but would pass beyond the arc on its way.
        t.OnUpdate([&] { widest = std::max(widest, AngleBetween(start, transform.Rotation())); });
        Frames(8);
        EXPECT_LT(AngleBetween(transform.Rotation(), QuaternionFromEuler(c.halfwayEuler)), 0.05f);
        Frames(8);
        EXPECT_LT(AngleBetween(transform.Rotation(), c.to), 0.01f);
        EXPECT_LT(widest, c.arc + 0.05f);
        EXPECT_FALSE(t.IsActive());
    }
}

TEST_F(TweenTest, WorldMovesAndRotationsFollowARotatedParent) {
    GameObject* parent = scene.CreateGameObject("parent");
    parent->GetTransform().SetPosition({10, 0, 0});
    parent->GetTransform().SetEulerAngles({0, 90, 0});
    transform.SetParent(&parent->GetTransform(), false);
    // Targets are in world space; written as local values under the moved and turned parent, they
    // would land elsewhere.
    Tweens::Move(transform, Vector3(1, 2, 3), 0.5f);
    Tweens::Rotate(transform, Vector3(0, 0, 45), 0.5f);
    Frames(8);
    const Vector3 p = transform.Position();
    EXPECT_NEAR(glm::distance(p, Vector3(1, 2, 3)), 0.0f, 1e-4f);
    EXPECT_LT(AngleBetween(transform.Rotation(), QuaternionFromEuler({0, 0, 45})), 0.01f);
}

TEST_F(TweenTest, UnscaledTweensIgnoreTheTimeScale) {
    float scaled = 0.0f, unscaled = 0.0f;
    Tweens::To(&scaled, 1.0f, 1.0f).SetEase(Ease::Linear);
    Tweens::To(&unscaled, 1.0f, 1.0f).SetEase(Ease::Linear).SetUnscaledTime();
    // With scale 0 the scaled tween gets no time, while the other advances by 8 frames to 0.5.
    Time::SetTimeScale(0.0f);
    Frames(8);
    EXPECT_EQ(scaled, 0.0f);
    EXPECT_FLOAT_EQ(unscaled, 0.5f);
    Time::SetTimeScale(2.0f);
    // At scale 2 these 4 frames give the scaled tween 0.5 s; the unscaled one has now had 12
    // frames, 0.75 s.
    Frames(4);
    EXPECT_FLOAT_EQ(scaled, 0.5f);
    EXPECT_FLOAT_EQ(unscaled, 0.75f);
}

TEST_F(TweenTest, TweensMadeInACallbackTakeTheirFirstStepNextUpdate) {
    std::vector<float> values;
    // One frame long, so its on-complete makes the inner tween in the middle of the first update.
    // A null setter is allowed.
    Tweens::Value(0.0f, 1.0f, Dt, nullptr).OnComplete([&] {
        Tweens::Value(0.0f, 1.0f, 1.0f, [&](float v) { values.push_back(v); }).SetEase(Ease::Linear);
    });
    Frames(1);
    // The outer tween is gone and the new one counts as active, though it has not been stepped.
    EXPECT_EQ(TweenManager::Instance().ActiveCount(), 1u);
    EXPECT_TRUE(values.empty());
    Frames(1);
    ASSERT_EQ(values.size(), 1u);
    EXPECT_FLOAT_EQ(values[0], Dt);
}

TEST_F(TweenTest, CallbacksMayEndTheirOwnTween) {
    int updates = 0, completed = 0;
    // The handle is declared first and captured by reference, because the callback needs the value
    // assigned after the chain is built.
    Tween selfKill;
    selfKill = Tweens::Value(0.0f, 1.0f, 1.0f, nullptr).OnUpdate([&] {
        ++updates;
        selfKill.Kill();
    });
    selfKill.OnComplete([&] { ++completed; });
    Tween selfComplete;
    // Complete is called from inside the setter and again from on-complete, so ending must survive
    // re-entry and still run on-complete once.
    selfComplete = Tweens::Value(0.0f, 1.0f, 1.0f, [&](float) { selfComplete.Complete(); }).OnComplete([&] {
        ++completed;
        selfComplete.Complete(); // again, from its own on-complete
    });
    Frames(20);
    EXPECT_EQ(updates, 1);
    EXPECT_EQ(completed, 1);
    EXPECT_EQ(TweenManager::Instance().ActiveCount(), 0u);
}

// Empty component that gives SetLink something to be tied to.
struct Owner : Component {};

TEST_F(TweenTest, DestroyedTargetEndsTheTweenSilently) {
    int updates = 0, completed = 0;
    // Takes the handle by value; the callbacks still attach to the tween it refers to.
    auto count = [&](Tween t) { t.OnUpdate([&] { ++updates; }).OnComplete([&] { ++completed; }); };
    GameObject* other = scene.CreateGameObject("other");
    Owner* owner = other->AddComponent<Owner>();
    float value = 0.0f;
    Tween moving = Tweens::Move(transform, Vector3(4, 0, 0), 1.0f);
    // The tweens are tied to their objects in three ways: through the transform they move, a
    // linked component, or an explicit target.
    Tween linked = Tweens::To(&value, 1.0f, 1.0f).SetLink(owner);
    Tween onTarget = Tweens::Value(0.0f, 1.0f, 1.0f, nullptr).SetTarget(other);
    Tween paused = Tweens::ScaleY(transform, 3.0f, 1.0f);
    for (Tween t : {moving, linked, onTarget, paused})
        count(t);
    paused.Pause();
    Frames(4);
    Destroy(object);
    Destroy(other);
    const int updatesBefore = updates;
    Frames(1); // still alive this frame (destruction is at its end)
    // Three more updates from four tweens, since the paused one does not step.
    EXPECT_EQ(updates, updatesBefore + 3);
    for (Tween t : {moving, linked, onTarget, paused}) {
        EXPECT_FALSE(t.IsActive());
        t.Complete();
    }
    Frames(20);
    EXPECT_EQ(updates, updatesBefore + 3);
    EXPECT_EQ(completed, 0);
    EXPECT_EQ(TweenManager::Instance().ActiveCount(), 0u);
}

TEST_F(TweenTest, DestroyedTargetBeforeCompleteRunsNothing) {
    int completed = 0;
    Tween t = Tweens::Scale(transform, 2.0f, 1.0f).OnComplete([&] { ++completed; });
    Destroy(object);
    // Destroys the object without stepping the manager, so Complete and KillAll must notice by
    // themselves that the target is gone.
    scene.FlushDestroyed();
    t.Complete();
    Tweens::KillAll(nullptr, true);
    EXPECT_EQ(completed, 0);
    EXPECT_FALSE(t.IsActive());
}

// KillAll with complete = false and with complete = true.
class KillAll : public TweenFixture, public ::testing::WithParamInterface<bool> {};

TEST_P(KillAll, StopsEveryTweenOnItsTarget) {
    const bool complete = GetParam();
    GameObject* a = scene.CreateGameObject("a");
    GameObject* b = scene.CreateGameObject("b");
    Transform& ta = a->GetTransform();
    Tween moveA = Tweens::MoveX(ta, 1.0f, 1.0f).OnComplete(Mark("moveA"));
    Tween scaleA = Tweens::Scale(ta, 2.0f, 1.0f).OnComplete(Mark("scaleA"));
    Tween moveB = Tweens::MoveX(b->GetTransform(), 1.0f, 1.0f).OnComplete(Mark("moveB"));
    // Has a child on each object and no target of its own, so KillAll on a may end one child but
    // not the sequence. The next sequence names a as its target and must go.
    Sequence mixed = Tweens::Sequence()
                         .Append(Tweens::MoveY(ta, 1.0f, 0.5f).OnComplete(Mark("seqA")))
                         .Join(Tweens::MoveY(b->GetTransform(), 1.0f, 0.5f).OnComplete(Mark("seqB")))
                         .OnComplete(Mark("mixed"));
    Sequence onA = Tweens::Sequence().AppendInterval(1.0f).SetTarget(a).OnComplete(Mark("onA"));
    Frames(2);
    EXPECT_TRUE(Tweens::IsTweening(ta));

    // The target is given here as a transform and below as a game object; both lead to the same
    // tweens.
    Tweens::KillAll(ta, complete);
    EXPECT_FALSE(Tweens::IsTweening(a));
    EXPECT_TRUE(Tweens::IsTweening(b));
    for (Tween t : {moveA, scaleA, Tween(onA)})
        EXPECT_FALSE(t.IsActive());
    EXPECT_TRUE(moveB.IsActive());
    EXPECT_TRUE(mixed.IsActive()) << "a sequence that only holds a tween on the target plays on";
    if (complete) {
        EXPECT_EQ(ta.Position(), Vector3(1, 1, 0));
        EXPECT_EQ(ta.LocalScale(), Vector3(2.0f));
        // Callbacks run in the order the tweens were made. "seqA" is there because the child on a
        // completes, while "mixed" is not yet.
        EXPECT_EQ(journal, (std::vector<std::string>{"moveA@2", "scaleA@2", "seqA@2", "onA@2"}));
    } else {
        EXPECT_TRUE(journal.empty());
    }
    // Stored because mixed plays on: it must not write to its killed child's target, which would
    // change y.
    const float yKilled = ta.Position().y;
    Frames(16);
    EXPECT_EQ(ta.Position().y, yKilled);
    EXPECT_FLOAT_EQ(b->GetTransform().Position().y, 1.0f);
    // moveB takes 1 s and so ends on frame 16; mixed, at 0.5 s, ended on frame 8.
    EXPECT_EQ(journal.back(), "moveB@16");
    EXPECT_NE(std::find(journal.begin(), journal.end(), "mixed@8"), journal.end());
}
INSTANTIATE_TEST_SUITE_P(TweenTest, KillAll, ::testing::Bool());

} // namespace
} // namespace jm::test
