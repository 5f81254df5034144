/*
 * Loads the whole file into memory, walks its chunks, takes the sample layout from the format
 * chunk and averages each data frame into one mono float. The measuring methods then work only on
 * that vector and the sample rate. They turn seconds into sample positions through one shared
 * clamp, so a stretch reaching outside the recording shrinks to what exists. The format chunk has
 * to come before the data, because samples are skipped while the channel count is still 0.
 */
#pragma once
// Reads a RIFF WAVE file (integer PCM of 8/16/24/32 bits or 32-bit float, plain or extensible) as
// floats in [-1, 1], channels mixed to mono, and measures it: the level of a stretch and the
// strength of one frequency in it (Goertzel).

#include <cmath>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <vector>

namespace jm::test {

struct WavFile {
    int sampleRate = 0;
    std::vector<float> mono;

    // A default-constructed object has rate 0, so this reports 0 seconds instead of dividing by
    // it.
    float Seconds() const { return sampleRate ? static_cast<float>(mono.size()) / sampleRate : 0.0f; }

    // Root mean square of [from, to) seconds.
    float Rms(float from, float to) const {
        const std::size_t a = Index(from), b = Index(to);
        double sum = 0;
        for (std::size_t i = a; i < b; ++i)
            sum += double(mono[i]) * mono[i];
        return b > a ? static_cast<float>(std::sqrt(sum / double(b - a))) : 0.0f;
    }
    // Amplitude of the `hz` component in [from, to) seconds (a full-scale sine gives about 1).
    float Tone(float hz, float from, float to) const {
        const std::size_t a = Index(from), b = Index(to);
        if (b <= a) return 0;
        // Phase advance per sample in radians: 1000 Hz at a rate of 48000 gives about 0.131.
        const double w = 2.0 * 3.14159265358979323846 * hz / sampleRate;
        double re = 0, im = 0;
        for (std::size_t i = a; i < b; ++i) {
            re += mono[i] * std::cos(w * double(i));
            im -= mono[i] * std::sin(w * double(i));
        }
        // A sine of amplitude A sums to about A * N / 2 over N samples, hence the factor 2 / N.
        // Combining both sums makes the result independent of phase.
        return static_cast<float>(2.0 * std::sqrt(re * re + im * im) / double(b - a));
    }

    static std::optional<WavFile> Read(const std::filesystem::path& path) {
        std::ifstream in(path, std::ios::binary);
        std::vector<unsigned char> bytes((std::istreambuf_iterator<char>(in)),
                                         std::istreambuf_iterator<char>());
        // Assembles little-endian values byte by byte, whatever the host order: 0x44 0xAC becomes
        // 0xAC44, or 44100.
        auto u16 = [&](std::size_t at) { return std::uint32_t(bytes[at] | bytes[at + 1] << 8); };
        auto u32 = [&](std::size_t at) { return u16(at) | u16(at + 2) << 16; };
        if (bytes.size() < 12 || std::memcmp(bytes.data(), "RIFF", 4) || std::memcmp(&bytes[8], "WAVE", 4))
            return std::nullopt;
        int channels = 0, bits = 0;
        bool isFloat = false;
        WavFile out;
        for (std::size_t at = 12; at + 8 <= bytes.size();) {
            const std::uint32_t size = u32(at + 4);
            const std::size_t body = at + 8;
            // A writer that was not closed leaves the data size at 0: read to the end.
            const std::size_t end = std::memcmp(&bytes[at], "data", 4) == 0 && size == 0
                                        ? bytes.size()
                                        : std::min(bytes.size(), body + size);
            if (!std::memcmp(&bytes[at], "fmt ", 4) && size >= 16) {
                std::uint32_t format = u16(body);
                channels = int(u16(body + 2));
                out.sampleRate = int(u32(body + 4));
                bits = int(u16(body + 14));
                // The sub-format identifier starts 24 bytes into the chunk body, and its first two
                // bytes hold the ordinary format code.
                if (format == 0xFFFE && size >= 40) format = u16(body + 24); // extensible: the sub-format
                isFloat = format == 3;
            } else if (!std::memcmp(&bytes[at], "data", 4) && channels > 0) {
                const std::size_t frameBytes = std::size_t(channels) * (bits / 8);
                // Stops before an incomplete last frame: 10 bytes of 16-bit stereo yield two
                // frames of 4, and 2 bytes are dropped.
                for (std::size_t f = body; f + frameBytes <= end; f += frameBytes) {
                    float sum = 0;
                    for (int c = 0; c < channels; ++c)
                        sum += Sample(&bytes[f + std::size_t(c) * (bits / 8)], bits, isFloat);
                    out.mono.push_back(sum / float(channels));
                }
            }
            // Chunks are padded to an even length: one at 12 with size 5 puts the next at 26.
            at = body + size + (size & 1);
            // After an unclosed data chunk the rest is already consumed, and going on would take
            // samples for chunk headers.
            if (size == 0) break;
        }
        if (out.sampleRate <= 0) return std::nullopt;
        return out;
    }

private:
    std::size_t Index(float seconds) const {
        // Negative times are raised to 0 before the cast, since converting a negative double to an
        // unsigned type is undefined.
        const double i = std::max(0.0, double(seconds) * sampleRate);
        return std::min(mono.size(), static_cast<std::size_t>(i));
    }
    static float Sample(const unsigned char* p, int bits, bool isFloat) {
        if (isFloat && bits == 32) {
            float f;
            std::memcpy(&f, p, 4);
            return f;
        }
        switch (bits) {
        case 8:
            // 8-bit samples are unsigned around 128, so 0 maps to -1 and 255 to about 0.992.
            return (float(p[0]) - 128.0f) / 128.0f;
        case 16:
            return float(std::int16_t(p[0] | p[1] << 8)) / 32768.0f;
        case 24:
            // The three bytes fill the top of the word so that the right shift carries the sign
            // down: FF FF FF becomes -1, not 16777215.
            return float(std::int32_t(std::uint32_t(p[0] << 8 | p[1] << 16 | p[2] << 24)) >> 8) / 8388608.0f;
        case 32:
            return float(std::int32_t(std::uint32_t(p[0] | p[1] << 8 | p[2] << 16 | p[3] << 24))) /
                   2147483648.0f;
        default:
            return 0;
        }
    }
};

} // namespace jm::test
