#pragma once
// A sound in memory: interleaved 16-bit PCM with its channel count and sample rate. Clips are made
// once (from an Ogg Vorbis file, or synthesised) and shared by every source that plays them.
//
// An Ogg Vorbis clip is checked and measured when it is loaded (its stream headers and its length)
// and stays encoded: a sound card decodes it once into its own buffer (ahead, on a worker, when the
// device is asked to prepare it). Loading the game's content stays quick, a run without sound never
// decodes, and the decoded samples live only in the device. A clip never changes once made, so any
// thread may decode it.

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
    // frames * channels values, interleaved, decoded now for an Ogg Vorbis clip; empty if the stream
    // turns out to be damaged past its headers (the caller says so).
    std::vector<std::int16_t> DecodeSamples() const;
    // Unique for the process: devices cache their uploaded copy under it.
    std::uint64_t Id() const { return id_; }

private:
    AudioClip(std::string name, std::vector<std::uint8_t> encoded, int channels, int sampleRate,
              std::size_t frames);

    std::string name_;
    std::vector<std::int16_t> samples_; // a synthesised clip's samples
    std::vector<std::uint8_t> encoded_; // an Ogg Vorbis clip's stream
    std::size_t frames_ = 0;
    int channels_ = 1;
    int sampleRate_ = 44100;
    std::uint64_t id_ = 0;
};

} // namespace jm
