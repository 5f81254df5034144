#include "engine/image/Png.h"

#include "engine/core/Files.h"
#include "engine/core/Log.h"

#include <memory>
#include <spng.h>
#include <string>
#include <zlib.h>

namespace jm {
namespace {

// Encoder settings, chosen with bench/png.cpp on 1080 x 1080 result pictures (flat jelly colours with
// soft swirls on a transparent background), against libpng's defaults (level 6, adaptive filters):
// - the Up filter alone: adaptive filtering takes libspng 3x as long for files only 8% smaller; Up
//   suits pictures whose rows repeat (flat colour, transparent margins); Paeth is 35% slower;
// - run-length matching (Z_RLE, which ignores the level): the filtered rows are mostly runs, so it is
//   as fast as level 1 and 12% smaller; files come out ~1.3x libpng's (worst seen 1.42x);
// - no filter with levels 1-3 is 20% faster still, but files grow to 1.5-1.7x on swirly pictures.
// Measured: encode + write ~26 ms against libpng's ~110 ms (3.8-4.4x across runs), files 1.27x.
// NOTE: libspng offers nothing faster; what remains is zlib itself and libspng's filter pass.
constexpr int CompressionLevel = 1;
constexpr int CompressionStrategy = Z_RLE;
constexpr int FilterChoice = SPNG_FILTER_CHOICE_UP;

struct ContextDeleter {
    void operator()(spng_ctx* ctx) const { spng_ctx_free(ctx); }
};
using Context = std::unique_ptr<spng_ctx, ContextDeleter>;

// libspng's write callback: appends to the std::vector<std::uint8_t> in user.
int AppendToVector(spng_ctx*, void* user, void* data, std::size_t length) {
    auto* out = static_cast<std::vector<std::uint8_t>*>(user);
    const auto* bytes = static_cast<const std::uint8_t*>(data);
    // NOTE: nothing may throw back through libspng's C frames; a failed allocation becomes its error.
    try {
        out->insert(out->end(), bytes, bytes + length);
    } catch (...) {
        return SPNG_IO_ERROR;
    }
    return 0;
}

std::optional<Image> Decode(const void* data, std::size_t size, const char* what) {
    Context ctx(spng_ctx_new(0));
    if (!ctx) {
        Log::Warning("image: cannot decode %s: out of memory", what);
        return std::nullopt;
    }
    // Refuse absurd sizes and chunk floods before allocating anything for them.
    spng_set_image_limits(ctx.get(), MaxPngSide, MaxPngSide);
    spng_set_chunk_limits(ctx.get(), 16u << 20, 64u << 20);

    int error = spng_set_png_buffer(ctx.get(), data, size);
    spng_ihdr ihdr{};
    if (!error) error = spng_get_ihdr(ctx.get(), &ihdr);
    std::size_t decodedSize = 0;
    if (!error) error = spng_decoded_image_size(ctx.get(), SPNG_FMT_RGBA8, &decodedSize);
    if (error) {
        Log::Warning("image: cannot decode %s: %s", what, spng_strerror(error));
        return std::nullopt;
    }
    Image image(static_cast<int>(ihdr.width), static_cast<int>(ihdr.height));
    if (decodedSize != image.pixels.size()) {
        Log::Warning("image: cannot decode %s: unexpected decoded size", what);
        return std::nullopt;
    }
    // SPNG_DECODE_TRNS turns a tRNS colour key into alpha; no gamma correction, the bytes stay as stored.
    error = spng_decode_image(ctx.get(), image.pixels.data(), image.pixels.size(), SPNG_FMT_RGBA8,
                              SPNG_DECODE_TRNS);
    if (error) {
        Log::Warning("image: cannot decode %s: %s", what, spng_strerror(error));
        return std::nullopt;
    }
    return image;
}

} // namespace

std::vector<std::uint8_t> EncodePng(const Image& image) {
    if (!image.IsValid()) {
        Log::Warning("image: cannot encode an image of %d x %d with %zu bytes", image.width, image.height,
                     image.pixels.size());
        return {};
    }
    Context ctx(spng_ctx_new(SPNG_CTX_ENCODER));
    if (!ctx) {
        Log::Warning("image: cannot encode: out of memory");
        return {};
    }
    spng_ihdr ihdr{};
    ihdr.width = static_cast<std::uint32_t>(image.width);
    ihdr.height = static_cast<std::uint32_t>(image.height);
    ihdr.bit_depth = 8;
    ihdr.color_type = SPNG_COLOR_TYPE_TRUECOLOR_ALPHA;

    // Streaming into a buffer reserved up front is measurably faster than libspng's own growing buffer.
    std::vector<std::uint8_t> png;
    png.reserve(image.pixels.size() / 4 + 4096);
    int error = spng_set_png_stream(ctx.get(), AppendToVector, &png);
    if (!error) error = spng_set_option(ctx.get(), SPNG_IMG_COMPRESSION_LEVEL, CompressionLevel);
    if (!error) error = spng_set_option(ctx.get(), SPNG_IMG_COMPRESSION_STRATEGY, CompressionStrategy);
    if (!error) error = spng_set_option(ctx.get(), SPNG_FILTER_CHOICE, FilterChoice);
    if (!error) error = spng_set_ihdr(ctx.get(), &ihdr);
    if (!error)
        error = spng_encode_image(ctx.get(), image.pixels.data(), image.pixels.size(), SPNG_FMT_PNG,
                                  SPNG_ENCODE_FINALIZE);
    if (error) {
        Log::Warning("image: cannot encode %d x %d: %s", image.width, image.height, spng_strerror(error));
        return {};
    }
    return png;
}

std::optional<Image> DecodePng(std::span<const std::uint8_t> bytes) {
    return Decode(bytes.data(), bytes.size(), "PNG data");
}

std::optional<Image> LoadPng(const std::filesystem::path& path) {
    std::optional<std::string> bytes = ReadFile(path);
    if (!bytes) {
        Log::Warning("image: cannot read %s", path.c_str());
        return std::nullopt;
    }
    return Decode(bytes->data(), bytes->size(), path.c_str());
}

bool SavePng(const std::filesystem::path& path, const Image& image) {
    std::vector<std::uint8_t> png = EncodePng(image);
    if (png.empty()) return false;
    if (!AtomicWriteFile(path, std::string_view(reinterpret_cast<const char*>(png.data()), png.size()))) {
        Log::Warning("image: cannot save %s", path.c_str());
        return false;
    }
    return true;
}

} // namespace jm
