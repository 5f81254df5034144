#pragma once
// A sound in memory: interleaved 16-bit PCM with its channel count and sample rate. Clips are made
// once (from an Ogg Vorbis file, or synthesised) and shared by every source that plays them.
//
// An Ogg Vorbis clip is checked and measured when it is loaded (its stream headers and its length),
// but decoded only when its samples are first needed: the first play on a sound card. Loading the
// game's content stays quick, and a run without sound never decodes at all. Main thread only.

#include <cstdint>
#include <filesystem>
#include <memory>
#include <span>
#include <string>
#include <vector>

namespace jm {

class AudioClip {
public:
    // `samples` holds frames * channels values, interleaved. channels is 1 or 2.
    AudioClip(std::string name, std::vector<std::int16_t> samples, int channels, int sampleRate);

    // An Ogg Vorbis file. Null with a one-line reason in error when it cannot be read, is not an Ogg
    // Vorbis stream, has more than two channels or holds no sound.
    static std::shared_ptr<AudioClip> LoadOgg(const std::filesystem::path& path, std::string& error);
    static std::shared_ptr<AudioClip> FromOggBytes(std::span<const std::uint8_t> bytes, std::string name,
                                                   std::string& error);

    const std::string& Name() const { return name_; }
    int Channels() const { return channels_; }
    int SampleRate() const { return sampleRate_; }
    std::size_t Frames() const { return frames_; }
    float Length() const { return static_cast<float>(Frames()) / static_cast<float>(sampleRate_); } // seconds
    // frames * channels values, interleaved; decodes an Ogg Vorbis clip on the first call (empty, with
    // a log line, if the stream turns out to be damaged past its headers).
    const std::vector<std::int16_t>& Samples() const;
    // Unique for the process: devices cache their uploaded copy under it.
    std::uint64_t Id() const { return id_; }

private:
    AudioClip(std::string name, std::vector<std::uint8_t> encoded, int channels, int sampleRate,
              std::size_t frames);

    std::string name_;
    mutable std::vector<std::int16_t> samples_;
    mutable std::vector<std::uint8_t> encoded_; // Ogg Vorbis bytes not decoded yet
    std::size_t frames_ = 0;
    int channels_ = 1;
    int sampleRate_ = 44100;
    std::uint64_t id_ = 0;
};

} // namespace jm
