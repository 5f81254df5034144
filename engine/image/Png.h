#pragma once
// PNG files: decoded through libspng, encoded by our own parallel writer. Whatever a file holds (grey,
// palette, 16-bit, with or without alpha) decodes to RGBA8. Failures are logged ("image: ...") and give an
// empty result, never a crash.

#include "engine/image/Image.h"

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <vector>

namespace jm {

// Largest width or height accepted when decoding; bigger files are refused rather than allocated.
inline constexpr int MaxPngSide = 8192;

// The image as a PNG file (RGBA8, compressed on several threads; see Png.cpp). Empty if the image is not
// valid.
std::vector<std::uint8_t> EncodePng(const Image& image);
std::vector<std::uint8_t> EncodePng(const ImageView& image);
// nullopt if the bytes are not a complete, intact PNG.
std::optional<Image> DecodePng(std::span<const std::uint8_t> bytes);

// nullopt for a missing, unreadable or corrupt file.
std::optional<Image> LoadPng(const std::filesystem::path& path);
// Encodes and writes atomically: a crash leaves the old file or the new one, never a partial picture.
bool SavePng(const std::filesystem::path& path, const Image& image);
bool SavePng(const std::filesystem::path& path, const ImageView& image);

} // namespace jm
