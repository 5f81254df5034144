// The one test that goes through OpenAL Soft: its wave writer records what a source plays, and the
// clip is found in the file by its tone and its length.

#include "engine/audio/AudioClip.h"
#include "engine/audio/AudioDevice.h"
#include "engine/audio/AudioSource.h"
#include "engine/core/GameObject.h"
#include "engine/core/Scene.h"
#include "support/TempDir.h"
#include "support/WavFile.h"

#include <chrono>
#include <cmath>
#include <gtest/gtest.h>
#include <thread>

namespace jm {
namespace {

std::shared_ptr<AudioClip> Tone(float hz, float seconds, float amplitude) {
    const int rate = 44100;
    std::vector<std::int16_t> samples(static_cast<std::size_t>(seconds * rate));
    for (std::size_t i = 0; i < samples.size(); ++i)
        samples[i] =
            static_cast<std::int16_t>(32767 * amplitude * std::sin(2 * 3.14159265 * hz * double(i) / rate));
    return std::make_shared<AudioClip>("tone", std::move(samples), 1, rate);
}

TEST(WaveWriter, RecordsAPlayedClip) {
    test::TempDir dir;
    const auto wav = dir.Path() / "played.wav";
    ASSERT_TRUE(AudioDevice::UseWaveWriter(wav, dir.Path() / "alsoft.conf"));
    {
        std::unique_ptr<AudioDevice> device = AudioDevice::Open();
        ASSERT_FALSE(device->IsNull()) << "OpenAL Soft's wave writer did not open";
        Scene scene;
        scene.BeginLoading();
        AudioSource* source = scene.CreateGameObject("speaker")->AddComponent<AudioSource>();
        source->device = device.get();
        scene.EndLoading();
        source->SetClip(Tone(660, 0.3f, 0.5f));
        source->Play();
        ASSERT_TRUE(source->IsPlaying());
        const auto start = std::chrono::steady_clock::now();
        while (source->IsPlaying() && std::chrono::steady_clock::now() - start < std::chrono::seconds(3))
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        EXPECT_FALSE(source->IsPlaying());
        std::this_thread::sleep_for(std::chrono::milliseconds(100)); // the mixer writes in blocks
    } // the scene first, then the device: closing it completes the file

    auto file = test::WavFile::Read(wav);
    ASSERT_TRUE(file) << "no readable WAV at " << wav;
    std::size_t first = 0, last = 0;
    for (std::size_t i = 0; i < file->mono.size(); ++i)
        if (std::fabs(file->mono[i]) > 0.02f) {
            if (!first) first = i;
            last = i;
        }
    ASSERT_GT(first, 0u) << "the file is silent";
    const float onset = float(first) / file->sampleRate;
    const float heard = float(last - first) / file->sampleRate;
    EXPECT_NEAR(heard, 0.3f, 0.02f);
    EXPECT_GT(file->Tone(660, onset + 0.05f, onset + 0.25f), 0.15f);
    EXPECT_LT(file->Tone(440, onset + 0.05f, onset + 0.25f), 0.02f);
}

} // namespace
} // namespace jm
