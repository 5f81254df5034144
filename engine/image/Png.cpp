#include "engine/image/Png.h"

#include "engine/core/Files.h"
#include "engine/core/Log.h"

#include <memory>
#include <spng.h>
#include <string>
#include <zlib.h>

namespace jm {
namespace {

// Encoder settings, chosen with bench/png.cpp on the captured result pictures of all 20 levels (the
// pieces' painted textures, colour swirls blurred by magnification, on a transparent background),
// against libpng's defaults (level 6, adaptive filters); the file budget is 1.6x libpng's, worst case:
// - the Up filter alone: rows of flat colour and the transparent margins become runs of zeros.
//   Adaptive filtering costs libspng 3x the time; Paeth gives the smallest files (1.24x, worst 1.35x)
//   but libspng filters byte by byte and it is 30% slower;
// - level 3, the fastest level whose matches span the soft gradients: files 1.36x libpng's on
//   average, worst 1.54x, for ~8% more time than level 1 or Z_RLE (level 2: worst 1.64x; level 1:
//   1.72x; Z_RLE: 2.2x on the swirliest pictures). From level 4 zlib matches lazily: twice the time;
// - no filter: files 1.9-2.4x at levels 1-3. Window or memory levels off zlib's defaults: slower.
// Measured: encode ~19 ms against libpng's ~67 ms (3.6x). Beyond this the time is zlib's own and
// libspng's filter pass; libspng has nothing faster to offer.
constexpr int CompressionLevel = 3;
constexpr int CompressionStrategy = Z_DEFAULT_STRATEGY;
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
