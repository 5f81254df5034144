/*
 * Makes sound clips from raw samples or from an Ogg Vorbis stream and hands out their samples.
 * LoadOgg reads a file and passes its bytes to FromOggBytes, which opens the stream only to check
 * and measure it, then keeps a copy of the encoded bytes. DecodeSamples does the full decode on
 * each call and stores nothing in the clip. An empty encoded_ is what marks a clip made from raw
 * samples.
 */
#include "engine/audio/AudioClip.h"

#include "engine/core/Files.h"

#include <atomic>
#include <cassert>
#include <cstdlib>

#define STB_VORBIS_HEADER_ONLY
#include <stb_vorbis.h>

namespace jm {
namespace {

std::uint64_t NextClipId() {
    // Atomic, so clips made on different threads still get different ids.
    static std::atomic<std::uint64_t> next{1};
    return next.fetch_add(1);
}

} // namespace

AudioClip::AudioClip(std::string name, std::vector<std::int16_t> samples, int channels, int sampleRate)
    : name_(std::move(name)), samples_(std::move(samples)), channels_(channels), sampleRate_(sampleRate),
      id_(NextClipId()) {
    assert((channels == 1 || channels == 2) && "AudioClip: mono or stereo only");
    assert(sampleRate > 0 && "AudioClip: the sample rate must be positive");
    // 88200 stereo values make 44100 frames.
    frames_ = samples_.size() / static_cast<std::size_t>(channels_);
}

AudioClip::AudioClip(std::string name, std::vector<std::uint8_t> encoded, int channels, int sampleRate,
                     std::size_t frames)
    : name_(std::move(name)), encoded_(std::move(encoded)), frames_(frames), channels_(channels),
      sampleRate_(sampleRate), id_(NextClipId()) {}

std::shared_ptr<AudioClip> AudioClip::FromOggBytes(std::span<const std::uint8_t> bytes, std::string name,
                                                   std::string& error) {
    if (bytes.empty()) {
        error = "the file is empty";
        return nullptr;
    }
    int failure = 0;
    stb_vorbis* stream =
        stb_vorbis_open_memory(bytes.data(), static_cast<int>(bytes.size()), &failure, nullptr);
    if (!stream) {
        error = "not an Ogg Vorbis stream";
        return nullptr;
    }
    const stb_vorbis_info info = stb_vorbis_get_info(stream);
    // Counted per channel, so this is already a number of frames.
    const unsigned int frames = stb_vorbis_stream_length_in_samples(stream);
    stb_vorbis_close(stream);
    const int channels = info.channels;
    const int rate = static_cast<int>(info.sample_rate);
    if (channels < 1 || channels > 2 || rate <= 0) {
        error = "unsupported stream (" + std::to_string(channels) + " channels at " + std::to_string(rate) +
                " Hz); mono or stereo only";
        return nullptr;
    }
    if (frames == 0) {
        error = "the stream holds no sound";
        return nullptr;
    }
    // The constructor is private, which rules out make_shared.
    return std::shared_ptr<AudioClip>(new AudioClip(
        std::move(name), std::vector<std::uint8_t>(bytes.begin(), bytes.end()), channels, rate, frames));
}

std::vector<std::int16_t> AudioClip::DecodeSamples() const {
    if (encoded_.empty()) return samples_;
    int channels = 0;
    int rate = 0;
    short* decoded = nullptr;
    const int frames = stb_vorbis_decode_memory(encoded_.data(), static_cast<int>(encoded_.size()), &channels,
                                                &rate, &decoded);
    std::vector<std::int16_t> samples;
    // A failed decode returns a negative count; that, or a channel count other than the one
    // measured at load, leaves the result empty.
    if (frames >= 0 && decoded && channels == channels_) {
        // The length measured at load is the clip's length: pad or cut to it.
        samples.assign(decoded, decoded + static_cast<std::size_t>(frames) * channels);
        // If 1000 stereo frames were measured and 990 decoded, 20 zeros bring the 1980 values up
        // to 2000.
        samples.resize(frames_ * static_cast<std::size_t>(channels_), 0);
    }
    // The decoder allocates this block with malloc and leaves it to the caller; freeing null after
    // a failure does nothing.
    std::free(decoded);
    return samples;
}

std::shared_ptr<AudioClip> AudioClip::LoadOgg(const std::filesystem::path& path, std::string& error) {
    std::optional<std::string> text = ReadFile(path);
    if (!text) {
        error = "cannot read the file";
        return nullptr;
    }
    // Points into `text`, which lives until FromOggBytes has made its copy.
    const auto* data = reinterpret_cast<const std::uint8_t*>(text->data());
    return FromOggBytes({data, text->size()}, path.filename().string(), error);
}

} // namespace jm
