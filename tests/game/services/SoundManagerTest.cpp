// The sound manager over the null device, whose clock is the scene's real-time clock: the pool, once
// and continuous play with their polls, the two flags, the stop events and the failure message.

#include "game/services/SoundManager.h"

#include "engine/audio/AudioClip.h"
#include "engine/audio/AudioDevice.h"
#include "engine/audio/AudioSource.h"
#include "engine/core/Scene.h"
#include "engine/core/Time.h"
#include "game/scene/GameScene.h"
#include "game/scene/SoundBuilder.h"
#include "game/services/AudioSourceObject.h"
#include "support/LogCapture.h"
#include "support/TestLoop.h"

#include <gtest/gtest.h>
#include <stdexcept>

namespace jm {
namespace {

// One frame at 60 a second. It is also the slack in the time limits below, since a poll takes
// effect only in the frame that runs it.
constexpr float Frame = 1.0f / 60.0f;
constexpr float OneShotSeconds = 0.6f; // not a multiple of the 250 ms poll

// Makes a silent clip of one channel at 1000 samples a second, so the length is easy to read from
// the sample count: 0.6 s gives 600 samples and 10 s gives 10000. Each call returns a new clip.
std::shared_ptr<const AudioClip> Silence(float seconds, const char* name = "silence") {
    return std::make_shared<AudioClip>(name, std::vector<std::int16_t>(std::size_t(seconds * 1000), 0), 1,
                                       1000);
}

// Builds a scene with a live manager over a small sound storage. The two flags are static and
// outlast a test, so they are set to true both before and after each one; otherwise a test that
// switches music off would silence those that follow.
class Sounds : public ::testing::Test {
protected:
    Sounds() : device(AudioDevice::OpenNull()) {
        SoundManager::CanPlayMusic = true;
        SoundManager::CanPlaySounds = true;
        for (SoundType type : {SoundType::ButtonClick, SoundType::RightPiece, SoundType::JellyDown})
            assets.soundsStorage.someSounds.push_back({type, 0.5f, {Silence(OneShotSeconds)}});
        // The melody is far longer than the effects, so a test can run for seconds without
        // reaching its end.
        assets.soundsStorage.someSounds.push_back({SoundType::MainMelody, 0.4f, {Silence(10.0f, "melody")}});
        manager = BuildSoundManager(scene, assets, *device);
    }
    ~Sounds() override {
        SoundManager::CanPlayMusic = true;
        SoundManager::CanPlaySounds = true;
    }

    // Plays through the static event, not through a call on the manager, so the manager's own
    // subscription is tested too.
    static void Once(SoundType type) { SoundManager::PlaySomeSoundOnce.Raise(type); }
    static void Melody() {
        // The condition stays true, so the melody cannot end through it; a flag, a stop event or
        // the end of the manager has to do that.
        SoundManager::PlaySomeSoundContinuous.Raise(SoundType::MainMelody, [] { return true; });
    }

    // Counts slots that are both busy and of the type. The comparison yields a bool, which adds 0
    // or 1.
    int Busy(SoundType type) const {
        int n = 0;
        for (const auto& slot : manager->AudioSourceObjects())
            n += slot->IsBusy() && slot->SourceSoundType() == type;
        return n;
    }
    int BusyAll() const {
        int n = 0;
        for (const auto& slot : manager->AudioSourceObjects())
            n += slot->IsBusy();
        return n;
    }
    // Returns the first match in pool order, so with several sounds of one type it is not
    // necessarily the newest. The slot stays owned by the scene.
    AudioSourceObject* Holding(SoundType type) const {
        for (const auto& slot : manager->AudioSourceObjects())
            if (slot->IsBusy() && slot->SourceSoundType() == type) return slot.Get();
        return nullptr;
    }
    // Runs frames until `done` holds; the real time at that moment (or -1 after `limit` seconds).
    float RunUntil(const std::function<bool()>& done, float limit = 3.0f) {
        // The limit is measured on the same clock as the polls. The condition is tested before a
        // frame is run, so a state that already holds returns without moving time on.
        const float end = Time::RealTime() + limit;
        while (Time::RealTime() < end) {
            if (done()) return Time::RealTime();
            scene.RunFrame(Frame);
        }
        return -1;
    }

    std::unique_ptr<AudioDevice> device; // outlives the scene
    // Declared before the scene and so destroyed after it, because the manager in the scene goes
    // on reading the sounds from here. Tests may add entries after the manager is built.
    GameAssets assets;
    Scene scene;
    // Owned by the scene; it dangles once a test destroys the manager.
    SoundManager* manager = nullptr;
};

TEST_F(Sounds, ElevenOverlappingOneShotsGrowThePoolToElevenAndNoFurther) {
    ASSERT_EQ(manager->AudioSourceObjects().size(), 10u);
    // No frame runs between the raises, so no slot can free itself and the eleventh sound finds
    // all ten taken.
    for (int i = 0; i < 11; ++i)
        Once(SoundType::ButtonClick);
    EXPECT_EQ(manager->AudioSourceObjects().size(), 11u);
    EXPECT_EQ(Busy(SoundType::ButtonClick), 11);

    // RunUntil gives -1 if the slots are still busy after 3 s, so a positive result means that
    // they all came free.
    EXPECT_GT(RunUntil([&] { return BusyAll() == 0; }), 0.0f);
    // The second round fits into the eleven freed slots. A pool that grew on each burst would show
    // more than eleven here.
    for (int i = 0; i < 11; ++i)
        Once(SoundType::JellyDown);
    EXPECT_EQ(manager->AudioSourceObjects().size(), 11u);
    EXPECT_EQ(Busy(SoundType::JellyDown), 11);
}

TEST_F(Sounds, AOneShotSlotFreesWithinOneIntervalOfItsEnd) {
    const float start = Time::RealTime();
    Once(SoundType::RightPiece);
    // The slot is taken now because Holding looks for busy slots and could not find it after it is
    // freed.
    AudioSourceObject* slot = Holding(SoundType::RightPiece);
    ASSERT_NE(slot, nullptr);
    EXPECT_TRUE(slot->Source()->IsPlaying());
    EXPECT_FLOAT_EQ(slot->Source()->Volume(), 0.5f);
    EXPECT_FALSE(slot->Source()->Loop());

    // With polls about every 0.25 s, the 0.6 s clip still plays at 0.25 and 0.5, and the poll near
    // 0.75 finds it ended. That lies between the bounds of 0.6 and about 0.87 s.
    const float freed = RunUntil([&] { return !slot->IsBusy(); });
    ASSERT_GT(freed, 0.0f);
    EXPECT_GE(freed - start, OneShotSeconds);
    EXPECT_LE(freed - start, OneShotSeconds + 0.25f + Frame);
    EXPECT_EQ(slot->SourceSoundType(), SoundType::None);
}

TEST_F(Sounds, TheMelodyRaisedAgainWhilePlayingDoesNothing) {
    Melody();
    AudioSourceObject* slot = Holding(SoundType::MainMelody);
    ASSERT_NE(slot, nullptr);
    EXPECT_TRUE(slot->Source()->Loop());
    test::RunFor(scene, 1.0f);
    Melody();
    test::RunFor(scene, 1.0f);
    EXPECT_EQ(Busy(SoundType::MainMelody), 1);
    EXPECT_EQ(Holding(SoundType::MainMelody), slot);
    EXPECT_TRUE(slot->Source()->IsPlaying()); // looping past the clip's end
    // Brings the total to about 12 s, past the end of the 10 s clip, so the next check can hold
    // only if the source loops.
    test::RunFor(scene, 10.0f, 0.1f);
    EXPECT_TRUE(slot->Source()->IsPlaying());
}

TEST_F(Sounds, EachFlagGatesItsOwnGroup) {
    struct Case {
        bool music, sounds;
        int melodies, effects;
    };
    // In the two mixed rows exactly one sound may start, so a manager that swapped the flags or
    // tested just one of them would fail there.
    for (const Case& c : {Case{true, true, 1, 1}, Case{true, false, 1, 0}, Case{false, true, 0, 1},
                          Case{false, false, 0, 0}}) {
        SCOPED_TRACE(testing::Message() << "music " << c.music << ", sounds " << c.sounds);
        // The cases share one manager, so sounds left from the case before would be counted in
        // this one.
        SoundManager::StopAllSoundNow.Raise();
        test::RunFor(scene, 0.3f); // the melody loop of the case before ends at its next test
        SoundManager::CanPlayMusic = c.music;
        SoundManager::CanPlaySounds = c.sounds;
        Melody();
        Once(SoundType::JellyDown);
        EXPECT_EQ(Busy(SoundType::MainMelody), c.melodies);
        EXPECT_EQ(Busy(SoundType::JellyDown), c.effects);
    }
}

TEST_F(Sounds, AContinuousSoundWhoseConditionIsFalseStartsAndStopsAtOnce) {
    int tests = 0;
    // The first test of the condition happens inside Raise, after the sound has started. With a
    // false answer the slot is free again before Raise returns, without a frame having run.
    SoundManager::PlaySomeSoundContinuous.Raise(SoundType::RightPiece, [&] {
        ++tests;
        EXPECT_EQ(Busy(SoundType::RightPiece), 1); // tested after playback has started
        return false;
    });
    EXPECT_EQ(tests, 1);
    EXPECT_EQ(BusyAll(), 0);
    // Four poll intervals pass without another call, so no loop was left behind to ask again.
    test::RunFor(scene, 1.0f);
    EXPECT_EQ(tests, 1);
}

TEST_F(Sounds, AContinuousSoundLastsWhileItsConditionHolds) {
    bool counting = true;
    SoundManager::PlaySomeSoundContinuous.Raise(SoundType::JellyDown, [&] { return counting; });
    test::RunFor(scene, 2.05f); // more than three times the clip's length: it loops
    EXPECT_EQ(Busy(SoundType::JellyDown), 1);
    counting = false;
    // A changed condition is noticed at the next poll, not at once, so the wait may take a whole
    // interval and the frame that runs the poll.
    const float asked = Time::RealTime();
    const float ended = RunUntil([&] { return Busy(SoundType::JellyDown) == 0; });
    ASSERT_GT(ended, 0.0f);
    EXPECT_LE(ended - asked, 0.25f + Frame);
}

TEST_F(Sounds, MusicOffStopsTheMelodyWithinOneIntervalAndOnDoesNotRestartIt) {
    Melody();
    test::RunFor(scene, 0.55f); // just after a poll
    // The melody's own condition is still true, so the loop has to look at the flag as well for
    // the sound to end.
    SoundManager::CanPlayMusic = false;
    const float off = Time::RealTime();
    const float stopped = RunUntil([&] { return Busy(SoundType::MainMelody) == 0; });
    ASSERT_GT(stopped, 0.0f);
    EXPECT_LE(stopped - off, 0.25f + Frame);
    // Checks the sources too, since a slot marked free while its source still played would remain
    // audible.
    for (const auto& slot : manager->AudioSourceObjects())
        EXPECT_FALSE(slot->Source()->IsPlaying());

    // Setting the flag raises no event, and the old loop has ended, so silence lasts until someone
    // raises the melody again.
    SoundManager::CanPlayMusic = true;
    test::RunFor(scene, 1.0f);
    EXPECT_EQ(Busy(SoundType::MainMelody), 0);
    Melody(); // the settings panel raises it again
    EXPECT_EQ(Busy(SoundType::MainMelody), 1);
}

TEST_F(Sounds, StopEventsFreeTheirSlotsAtOnce) {
    Melody();
    Once(SoundType::ButtonClick);
    Once(SoundType::RightPiece);
    Once(SoundType::RightPiece);

    // From here to the end no frame runs, so each stop has to do its work inside Raise and cannot
    // leave it to a poll. Both RightPiece slots go, not just the first.
    SoundManager::StopSomeSoundNow.Raise(SoundType::RightPiece);
    EXPECT_EQ(Busy(SoundType::RightPiece), 0);
    EXPECT_EQ(Busy(SoundType::ButtonClick), 1);

    SoundManager::StopAllSoundWithoutMelodyNow.Raise();
    EXPECT_EQ(BusyAll(), 1);
    ASSERT_NE(Holding(SoundType::MainMelody), nullptr);
    EXPECT_TRUE(Holding(SoundType::MainMelody)->Source()->IsPlaying());

    SoundManager::StopAllSoundNow.Raise();
    EXPECT_EQ(BusyAll(), 0);
    for (const auto& slot : manager->AudioSourceObjects())
        EXPECT_FALSE(slot->Source()->IsPlaying());
}

TEST_F(Sounds, ATypeWithoutClipsPlaysNothingAndKeepsItsSlotFree) {
    // An entry with an empty clip list and a type with no entry are both treated as silence, not
    // as a failure: no slot is held and nothing is logged.
    assets.soundsStorage.someSounds.push_back({SoundType::Injection, 1.0f, {}});
    test::LogCapture log;
    Once(SoundType::Injection);
    Once(SoundType::Box); // no entry at all
    EXPECT_EQ(BusyAll(), 0);
    EXPECT_TRUE(log.Lines().empty());
}

TEST_F(Sounds, EveryClipOfASoundGetsPicked) {
    auto a = Silence(0.1f, "a");
    auto b = Silence(0.1f, "b");
    assets.soundsStorage.someSounds.insert(assets.soundsStorage.someSounds.begin(),
                                           {SoundType::Box, 0.7f, {a, b}});
    int picked[2] = {0, 0};
    // If both clips are equally likely, 40 picks miss one of them with a chance of 2 × 0.5^40,
    // about 2 in a million million.
    for (int i = 0; i < 40; ++i) {
        Once(SoundType::Box);
        const auto& clip = Holding(SoundType::Box)->Source()->Clip();
        // The comparison serves as the index: 0 for clip a, 1 for clip b.
        ++picked[clip == b];
        // Frees the slot before the next pick. No time passes in this loop, so without the stop
        // Holding would keep returning the first slot with its first clip.
        SoundManager::StopAllSoundNow.Raise();
    }
    EXPECT_GT(picked[0], 0);
    EXPECT_GT(picked[1], 0);
}

TEST_F(Sounds, AFailingConditionIsLoggedAndItsSlotFreed) {
    test::LogCapture log;
    int tests = 0;
    SoundManager::PlaySomeSoundContinuous.Raise(SoundType::JellyDown, [&]() -> bool {
        // The first test runs inside Raise and lets the sound start. The second comes at a poll
        // during RunFor, so the exception is thrown in the middle of a frame and must be caught
        // there for the loop below to go on.
        if (++tests == 2) throw std::runtime_error("the panel is gone");
        return true;
    });
    EXPECT_EQ(Busy(SoundType::JellyDown), 1);
    test::RunFor(scene, 0.5f);
    EXPECT_TRUE(log.Contains("Problem with SoundManager - the panel is gone"))
        << testing::PrintToString(log.Lines());
    EXPECT_EQ(Busy(SoundType::JellyDown), 0);
}

TEST_F(Sounds, ATemplateThatMakesNoSlotIsLogged) {
    // The template is replaced after the ten starting slots exist, so the first ten sounds still
    // play. The eleventh needs a new slot and gets null.
    manager->audioSourceTemplate = Prefab<AudioSourceObject>([](Scene&, Transform*) { return nullptr; });
    for (int i = 0; i < 10; ++i)
        Once(SoundType::ButtonClick);
    test::LogCapture log;
    Once(SoundType::ButtonClick);
    EXPECT_TRUE(
        log.Contains("Problem with SoundManager - the audio source template made no AudioSourceObject"));
    // The null result must not enter the pool, where later walks over the slots would dereference
    // it.
    EXPECT_EQ(manager->AudioSourceObjects().size(), 10u);
}

TEST_F(Sounds, ADestroyedManagerEndsItsLoopsWithoutTouchingTheSlots) {
    Melody();
    // Fetched before the manager goes, because Holding reads the pool through it.
    AudioSourceObject* slot = Holding(SoundType::MainMelody);
    ASSERT_NE(slot, nullptr);
    scene.Destroy(manager);
    // Gives the melody's loop several poll times at which it could still touch the slot. The slot
    // stays busy and playing because the loop ends without the usual clean-up.
    test::RunFor(scene, 1.0f);
    EXPECT_TRUE(slot->IsBusy());
    EXPECT_TRUE(slot->Source()->IsPlaying());
}

} // namespace
} // namespace jm
