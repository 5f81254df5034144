// Audio sources on the null device, whose clock the tests hold: how long a clip plays, looping,
// pausing, the device's registry, and decoding the shipped clips.

#include "engine/audio/AudioSource.h"

#include "engine/audio/AudioClip.h"
#include "engine/audio/AudioDevice.h"
#include "engine/core/GameObject.h"
#include "engine/core/Scene.h"

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <gtest/gtest.h>

namespace jm {
namespace {

// At 1000 mono samples a second one frame lasts a millisecond, so 0.5 s gives 500 frames and a
// test can work out end times by hand.
std::shared_ptr<AudioClip> Silence(float seconds) {
    const auto frames = static_cast<std::size_t>(seconds * 1000);
    return std::make_shared<AudioClip>("silence", std::vector<std::int16_t>(frames, 0), 1, 1000);
}

class NullDevice : public ::testing::Test {
protected:
    // The lambda reads the fixture's now on each call, so assigning now is all it takes to move
    // the device's clock.
    NullDevice() : device(AudioDevice::OpenNull([this] { return now; })) {
        scene.BeginLoading(); // the device is set before the source awakes
        source = scene.CreateGameObject("speaker")->AddComponent<AudioSource>();
        source->device = device.get();
        scene.EndLoading();
    }

    double now = 0;
    // Members are destroyed in reverse order, so with the device declared before the scene, the
    // sources go first and the device after them.
    std::unique_ptr<AudioDevice> device;
    Scene scene;
    AudioSource* source = nullptr;
};

TEST_F(NullDevice, AClipPlaysForItsLengthAndALoopUntilStopped) {
    EXPECT_TRUE(device->IsNull());
    source->SetClip(Silence(0.5f));
    source->Play();
    now = 0.49;
    EXPECT_TRUE(source->IsPlaying());
    now = 0.3; // a restart counts the length again from now
    source->Play();
    now = 0.79;
    EXPECT_TRUE(source->IsPlaying());
    // The restart at 0.3 plus 0.5 s ends at 0.8, and that instant already counts as finished. The
    // first start would have ended at 0.5, before the check at 0.79.
    now = 0.8;
    EXPECT_FALSE(source->IsPlaying());

    source->SetLoop(true);
    source->Play();
    now = 100;
    EXPECT_TRUE(source->IsPlaying());
    source->Stop();
    EXPECT_FALSE(source->IsPlaying());
}

TEST_F(NullDevice, PauseHoldsPlaybackWhereItWas) {
    source->SetClip(Silence(0.5f));
    source->Play();
    now = 0.2;
    // The pause at 0.2 leaves 0.3 s to play. Resuming at 5.0 puts the end at 5.3, so the checks at
    // 5.29 and 5.31 lie on either side of it.
    device->SetPaused(true);
    now = 5.0;
    EXPECT_TRUE(source->IsPlaying());
    device->SetPaused(false);
    now = 5.29;
    EXPECT_TRUE(source->IsPlaying());
    now = 5.31;
    EXPECT_FALSE(source->IsPlaying());
}

TEST_F(NullDevice, NothingPlaysWithoutAClipAndDisablingStops) {
    source->Play();
    EXPECT_FALSE(source->IsPlaying());
    source->SetClip(Silence(1.0f));
    source->Play();
    source->SetEnabled(false);
    EXPECT_FALSE(source->IsPlaying());
}

TEST_F(NullDevice, SourcesAreRegisteredWhileTheyLive) {
    EXPECT_EQ(device->Sources().size(), 1u);
    scene.Destroy(&source->GetGameObject());
    // The source goes with its object, so the fixture's pointer must not be used after this.
    scene.FlushDestroyed();
    EXPECT_TRUE(device->Sources().empty());
}

TEST(AudioSource, OutlivingItsDeviceIsHarmless) {
    // Declared outside the block so that the scene and its source outlive the device.
    Scene scene;
    AudioSource* source = nullptr;
    {
        // This clock stands still, so the clip cannot run out: playback ends only because the
        // device goes.
        auto device = AudioDevice::OpenNull([] { return 0.0; });
        scene.BeginLoading();
        source = scene.CreateGameObject("speaker")->AddComponent<AudioSource>();
        source->device = device.get();
        scene.EndLoading();
        source->SetClip(Silence(1.0f));
        source->Play();
        EXPECT_TRUE(source->IsPlaying());
    }
    source->Play();
    EXPECT_FALSE(source->IsPlaying());
}

std::filesystem::path ContentDir() {
    const char* dir = std::getenv("JM_CONTENT_DIR");
    // Without the variable the path is relative, so the tests must then run from the directory
    // that holds content.
    return dir ? dir : "content";
}

TEST(AudioClip, ReadsTheShippedOggVorbisClips) {
    std::string error;
    auto click = AudioClip::LoadOgg(ContentDir() / "sounds" / "ButtonClick.ogg", error);
    ASSERT_TRUE(click) << error;
    EXPECT_EQ(click->Channels(), 1);
    EXPECT_EQ(click->SampleRate(), 44100);
    EXPECT_NEAR(click->Length(), 0.052f, 0.002f);
    const auto samples = click->DecodeSamples(); // to the length measured at load
    ASSERT_EQ(samples.size(), click->Frames());
    EXPECT_GT(*std::max_element(samples.begin(), samples.end()), 16000);

    // The melody loops: its length is exactly 32 bars at 100 beats a minute, to the sample.
    auto melody = AudioClip::LoadOgg(ContentDir() / "sounds" / "MainMelody.ogg", error);
    ASSERT_TRUE(melody) << error;
    EXPECT_EQ(melody->Channels(), 2);
    // 32 bars of 4 beats at 0.6 s a beat last 76.8 s, which is 3386880 frames at 44100 a second.
    EXPECT_EQ(melody->Frames(), 76.8 * 44100);
}

TEST(AudioClip, RefusesWhatIsNotOggVorbis) {
    std::string error;
    // The bytes begin with the OggS mark of a real Ogg page, so looking at the first four bytes
    // alone would not be enough to refuse them.
    const std::uint8_t garbage[] = {'O', 'g', 'g', 'S', 0, 1, 2, 3, 4, 5, 6, 7};
    EXPECT_FALSE(AudioClip::FromOggBytes(garbage, "bad.ogg", error));
    EXPECT_EQ(error, "not an Ogg Vorbis stream");
    EXPECT_FALSE(AudioClip::FromOggBytes({}, "empty.ogg", error));
    EXPECT_EQ(error, "the file is empty");
    EXPECT_FALSE(AudioClip::LoadOgg("/nonexistent/x.ogg", error));
    EXPECT_EQ(error, "cannot read the file");
}

} // namespace
} // namespace jm
