// What a level sounds like, recorded through OpenAL Soft's wave writer: the melody from the start
// and, over it, the bell of a piece snapping into its place.

#include "LevelPlayFixture.h"
#include "engine/audio/AudioDevice.h"
#include "game/scene/SoundBuilder.h"
#include "support/WavFile.h"

#include <chrono>
#include <thread>

namespace jm::test::play {
namespace {

using Clock = std::chrono::steady_clock;

class LevelSound : public LevelPlayTest {
protected:
    void SetUp() override {
        ASSERT_TRUE(AudioDevice::UseWaveWriter(wav, data.Path() / "alsoft.conf"));
        device = AudioDevice::Open();
        ASSERT_FALSE(device->IsNull()) << "OpenAL Soft's wave writer did not open";
        opened = Clock::now();
        BuildSoundManager(scene, assets, *device);
    }
    // Frames at the pace of the wall clock: the writer records in real time.
    void RealFrames(float seconds) {
        const auto start = Clock::now();
        const int count = static_cast<int>(seconds / Dt + 0.5f);
        for (int i = 1; i <= count; ++i) {
            scene.RunFrame(Dt);
            std::this_thread::sleep_until(start + std::chrono::duration<double>(i * Dt));
        }
    }
    float Recorded() const { return std::chrono::duration<float>(Clock::now() - opened).count(); }
    // Stops the device, which completes the file, and reads it.
    WavFile Recording() {
        device.reset(); // the sources outlive it harmlessly
        auto file = WavFile::Read(wav);
        EXPECT_TRUE(file) << "no readable WAV at " << wav;
        return file ? *file : WavFile{};
    }

    std::filesystem::path wav = data.Path() / "level.wav";
    std::unique_ptr<AudioDevice> device;
    Clock::time_point opened;
};

TEST_F(LevelSound, TheMelodyPlaysAndASnapRingsOverIt) {
    float snap = -1; // seconds into the recording when the snap's sound was raised
    SoundManager::PlaySomeSoundOnce.AddListener(&snap, [&](SoundType type) {
        if (type == SoundType::RightPiece) snap = Recorded();
    });
    SoundManager::PlaySomeSoundContinuous.Raise(SoundType::MainMelody, [] { return true; });
    Start(LevelNameType::Pear);
    RealFrames(1.0f); // the pieces fall on the table
    Hold(0, Places()[0]->GetTransform().Position());
    RealFrames(2 * Dt);
    SoundManager::PlaySomeSoundOnce.RemoveListener(&snap);
    ASSERT_GT(snap, 0.0f) << "no snap";
    Release(0);
    RealFrames(0.6f);
    const float end = Recorded();

    const WavFile file = Recording();
    ASSERT_GT(file.Seconds(), end - 0.2f);
    // The melody is heard all along, before and after the snap.
    EXPECT_GT(file.Rms(snap - 0.6f, snap - 0.1f), 0.01f);
    EXPECT_GT(file.Rms(snap + 0.3f, end - 0.1f), 0.01f);
    // The snap's bell (G6, 1568 Hz) stands out of the melody around the moment of the snap.
    const float bell = file.Tone(1568, snap - 0.05f, snap + 0.4f);
    const float before = file.Tone(1568, snap - 0.6f, snap - 0.1f);
    EXPECT_GT(bell, 4 * before) << "bell " << bell << " before " << before << " snap at " << snap << " s";
}

} // namespace
} // namespace jm::test::play
