/*
 * Sequences are built by chained calls, stepped a number of frames at a time, and checked through
 * the transform and the journal. At 1/16 s a frame, 0.25 s is 4 frames, so an entry such as "A@8"
 * means that A ended at 0.5 s. The manager counts a sequence as one active tween and the sequence
 * drives its children, so pausing, killing and completing work through the sequence handle.
 */
#include "TweenFixture.h"

namespace jm::test {
namespace {

using SequenceTest = TweenFixture;

// A runs from 0 to 0.5 s and B from 0 to 0.25 s; after the interval the callback falls at 0.75 s,
// and C runs from there to 1.25 s.
TEST_F(SequenceTest, AppendJoinIntervalAndCallbackRunOnTheTimeline) {
    Sequence s =
        Tweens::Sequence()
            .Append(Tweens::LocalMoveX(transform, 1.0f, 0.5f).SetEase(Ease::Linear).OnComplete(Mark("A")))
            .Join(Tweens::ScaleY(transform, 0.0f, 0.25f).SetEase(Ease::Linear).OnComplete(Mark("B")))
            .AppendInterval(0.25f)
            .AppendCallback(Mark("callback"))
            .Append(Tweens::LocalMoveX(transform, 3.0f, 0.5f).SetEase(Ease::Linear).OnComplete(Mark("C")))
            .OnComplete(Mark("sequence"));
    EXPECT_FLOAT_EQ(s.Duration(), 1.25f);
    EXPECT_EQ(TweenManager::Instance().ActiveCount(), 1u) << "children run inside their sequence";

    // At 0.125 s A is a quarter through its 0.5 s and B is half through its 0.25 s.
    Frames(2);
    EXPECT_FLOAT_EQ(transform.LocalPosition().x, 0.25f);
    EXPECT_FLOAT_EQ(transform.LocalScale().y, 0.5f) << "the joined tween runs together with the first";
    Frames(6);
    EXPECT_FLOAT_EQ(transform.LocalPosition().x, 1.0f);
    EXPECT_EQ(journal, (std::vector<std::string>{"B@4", "A@8"}));
    Frames(4);
    EXPECT_EQ(journal.back(), "callback@12");
    EXPECT_FLOAT_EQ(transform.LocalPosition().x, 1.0f) << "the interval moves nothing";
    // Frame 16 is 1.0 s, halfway through C: between 1 and 3 that is 2.
    Frames(4);
    EXPECT_FLOAT_EQ(transform.LocalPosition().x, 2.0f) << "C starts from where A left the transform";
    Frames(4);
    // C and the sequence end on the same frame, the child's callback first.
    EXPECT_EQ(journal, (std::vector<std::string>{"B@4", "A@8", "callback@12", "C@20", "sequence@20"}));
    EXPECT_FALSE(s.IsActive());
}

TEST_F(SequenceTest, InsertNestingDelaysAndJoinAfterAnInterval) {
    float inserted = 0.0f, nested = 0.0f, joined = 0.0f;
    Sequence inner = Tweens::Sequence().AppendInterval(0.25f).Append(
        Tweens::To(&nested, 1.0f, 0.25f).SetEase(Ease::Linear).OnComplete(Mark("nested")));
    // The insert at 0.5 s pushes the end to 0.75 s, so the appended inner sequence starts there:
    // delay until 1.0 s, its own interval until 1.25 s, then the nested tween until 1.5 s.
    Sequence s =
        Tweens::Sequence()
            .AppendInterval(0.5f)
            .Join(Tweens::To(&joined, 1.0f, 0.25f).SetEase(Ease::Linear).OnComplete(Mark("joined")))
            .Insert(0.5f,
                    Tweens::To(&inserted, 1.0f, 0.25f).SetEase(Ease::Linear).OnComplete(Mark("inserted")))
            .InsertCallback(0.125f, Mark("early"))
            .Append(inner.SetDelay(0.25f))
            .OnComplete(Mark("sequence"));
    EXPECT_FLOAT_EQ(s.Duration(), 1.5f); // 0.75 + 0.25 delay + 0.5 inner
    Frames(2);
    EXPECT_EQ(journal, (std::vector<std::string>{"early@2"}));
    Frames(2);
    EXPECT_FLOAT_EQ(joined, 1.0f) << "Join after an interval starts with the interval";
    EXPECT_EQ(inserted, 0.0f);
    Frames(8);
    EXPECT_FLOAT_EQ(inserted, 1.0f);
    EXPECT_EQ(nested, 0.0f) << "the nested sequence waits out its delay and its own interval";
    // Frame 22 is 1.375 s, halfway between 1.25 s and 1.5 s.
    Frames(10);
    EXPECT_FLOAT_EQ(nested, 0.5f);
    Frames(2);
    EXPECT_EQ(journal,
              (std::vector<std::string>{"early@2", "joined@4", "inserted@12", "nested@24", "sequence@24"}));
}

TEST_F(SequenceTest, PausedSequenceResumesWhereItStopped) {
    // The syringe's press: plunger down and jelly drained together over 2 s, paused while the button is up.
    GameObject* plunger = scene.CreateGameObject("plunger");
    int emptied = 0;
    Sequence press = Tweens::Sequence()
                         .Append(Tweens::LocalMoveY(plunger->GetTransform(), -0.152f, 2.0f))
                         .Join(Tweens::ScaleY(transform, 0.0f, 2.0f))
                         .OnComplete([&] { ++emptied; });
    Frames(16);
    press.Pause();
    const float heldY = plunger->GetTransform().LocalPosition().y;
    EXPECT_LT(heldY, 0.0f);
    EXPECT_GT(heldY, -0.152f);
    Frames(8);
    // Compared exactly, since a paused sequence must not write at all.
    EXPECT_EQ(plunger->GetTransform().LocalPosition().y, heldY);
    EXPECT_FALSE(press.IsPlaying());
    press.Play();
    // 16 + 15 = 31 played frames of the 32 that make 2 s; the 8 paused ones do not count.
    Frames(15);
    EXPECT_EQ(emptied, 0);
    Frames(1);
    EXPECT_EQ(emptied, 1);
    EXPECT_FLOAT_EQ(plunger->GetTransform().LocalPosition().y, -0.152f);
    EXPECT_FLOAT_EQ(transform.LocalScale().y, 0.0f);
    // Play on an ended sequence must not start it over.
    press.Play();
    Frames(20);
    EXPECT_EQ(emptied, 1);
}

TEST_F(SequenceTest, CompleteRunsEveryChildToItsEndInTimelineOrder) {
    std::vector<float> xAtC;
    Sequence s = Tweens::Sequence()
                     .Append(Tweens::LocalMoveX(transform, 1.0f, 0.5f).OnComplete(Mark("A")))
                     .Join(Tweens::ScaleY(transform, 0.0f, 0.25f).OnComplete(Mark("B")))
                     .AppendCallback(Mark("callback"))
                     .Append(Tweens::LocalMoveX(transform, 3.0f, 0.5f)
                                 .OnUpdate([&] { xAtC.push_back(transform.LocalPosition().x); })
                                 .OnComplete(Mark("C")))
                     .OnComplete(Mark("sequence"));
    Frames(2);
    s.Complete();
    EXPECT_FALSE(s.IsActive());
    // A is noted before B although B is shorter: completing goes by position on the timeline,
    // whereas stepping notes B first, as in "B@4", "A@8".
    EXPECT_EQ(journal, (std::vector<std::string>{"A@2", "B@2", "callback@2", "C@2", "sequence@2"}));
    // C had not begun when Complete was called, so it gets a single update, at its end value.
    EXPECT_EQ(xAtC, std::vector<float>{3.0f});
    EXPECT_EQ(transform.LocalScale().y, 0.0f);
    Frames(20);
    EXPECT_EQ(journal.size(), 5u);
}

// Killed with complete = false and with complete = true.
class KilledSequence : public TweenFixture, public ::testing::WithParamInterface<bool> {};

TEST_P(KilledSequence, StopsItsChildrenAndControlsOnChildrenDoNothing) {
    const bool complete = GetParam();
    Tween child = Tweens::LocalMoveX(transform, 1.0f, 1.0f).SetEase(Ease::Linear).OnComplete(Mark("child"));
    Sequence s = Tweens::Sequence().Append(child).OnComplete(Mark("sequence"));
    Frames(4);
    // None of these three may reach the child on its own; had one worked, the child would be
    // stopped or the journal filled.
    child.Pause();
    child.Kill();
    child.Complete();
    EXPECT_TRUE(child.IsPlaying()) << "a child follows its sequence";
    EXPECT_TRUE(journal.empty());
    Frames(4);
    EXPECT_FLOAT_EQ(transform.LocalPosition().x, 0.5f);
    s.Pause();
    EXPECT_FALSE(child.IsPlaying());
    // Completing also works from the paused state: the child jumps to 1 and both callbacks run on
    // frame 8, while a plain kill leaves x at 0.5 and runs none.
    s.Kill(complete);
    EXPECT_FALSE(child.IsActive());
    EXPECT_FLOAT_EQ(transform.LocalPosition().x, complete ? 1.0f : 0.5f);
    Frames(10);
    EXPECT_FLOAT_EQ(transform.LocalPosition().x, complete ? 1.0f : 0.5f);
    EXPECT_EQ(journal,
              complete ? (std::vector<std::string>{"child@8", "sequence@8"}) : std::vector<std::string>{});
}
INSTANTIATE_TEST_SUITE_P(SequenceTest, KilledSequence, ::testing::Bool());

TEST_F(SequenceTest, ACallbackThatKillsItsSequenceEndsItThere) {
    // Declared before it is assigned so that the callback, which captures it by reference, finds
    // the finished handle when it runs.
    Sequence s;
    s = Tweens::Sequence()
            .AppendInterval(0.25f)
            .AppendCallback([&] {
                journal.push_back("kill");
                s.Kill();
            })
            .AppendCallback(Mark("after"))
            .Append(Tweens::LocalMoveX(transform, 1.0f, 0.25f))
            .OnComplete(Mark("sequence"));
    Frames(20);
    // "after" sits at the same 0.25 s as the kill, yet must not run: the sequence checks that it
    // is still alive between callbacks.
    EXPECT_EQ(journal, std::vector<std::string>{"kill"});
    EXPECT_EQ(transform.LocalPosition().x, 0.0f);
    EXPECT_EQ(TweenManager::Instance().ActiveCount(), 0u);
}

TEST_F(SequenceTest, ChildOnADestroyedObjectEndsAndTheSequencePlaysOn) {
    GameObject* photo = scene.CreateGameObject("photo");
    Sequence s =
        Tweens::Sequence()
            .Append(Tweens::Scale(photo->GetTransform(), 1.0f, 0.5f).OnComplete(Mark("photo")))
            .Join(Tweens::LocalMoveX(transform, 1.0f, 0.5f).SetEase(Ease::Linear).OnComplete(Mark("box")))
            .OnComplete(Mark("sequence"));
    // Here the sequence itself is tied to the photo, so it ends with it; the one above merely
    // holds a child on the photo and carries on.
    Sequence targeted = Tweens::Sequence().AppendInterval(1.0f).SetTarget(photo).OnComplete(Mark("targeted"));
    Frames(2);
    Destroy(photo);
    Frames(10);
    // Neither "photo" nor "targeted" appears: tweens lost to a destroyed object end without their
    // on-complete.
    EXPECT_EQ(journal, (std::vector<std::string>{"box@8", "sequence@8"}));
    EXPECT_FALSE(targeted.IsActive());
    EXPECT_FALSE(s.IsActive());
    EXPECT_FLOAT_EQ(transform.LocalPosition().x, 1.0f);
}

TEST_F(SequenceTest, AddingWhatCannotBeAddedIsIgnored) {
    float value = 0.0f;
    Tween ended = Tweens::To(&value, 1.0f, 0.25f);
    ended.Kill();
    // A killed tween, an empty handle and a null callback add no time, so the duration stays at
    // the interval's 0.5 s.
    Sequence s =
        Tweens::Sequence().AppendInterval(0.5f).Append(ended).Append(Tween{}).AppendCallback(nullptr);
    EXPECT_FLOAT_EQ(s.Duration(), 0.5f);
    Sequence done = Tweens::Sequence();
    done.Kill();
    done.Append(Tweens::To(&value, 1.0f, 0.25f)).AppendInterval(1.0f);
    EXPECT_EQ(done.Duration(), 0.0f);
    Frames(8);
    EXPECT_FLOAT_EQ(value, 1.0f) << "a tween that could not join a dead sequence runs on its own";
}

TEST_F(SequenceTest, DelayedCallRunsOnceAfterItsTime) {
    Tween t = Tweens::DelayedCall(0.5f, Mark("call"));
    Frames(7);
    EXPECT_TRUE(journal.empty());
    // Runs on to frame 17, well past the call at frame 8, to show that it does not repeat.
    Frames(10);
    EXPECT_EQ(journal, std::vector<std::string>{"call@8"});
    EXPECT_FALSE(t.IsActive());
}

} // namespace
} // namespace jm::test
