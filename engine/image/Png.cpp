#include "engine/image/Png.h"

#include "engine/core/Files.h"
#include "engine/core/Log.h"
#include "engine/core/Threads.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <spng.h>
#include <string>
#include <zlib.h>

namespace jm {
namespace {

// The encoder frames the file itself (signature, IHDR, IDAT, IEND) and compresses horizontal strips
// of rows on several threads at once, each strip a raw deflate stream ended by a full flush (byte
// aligned, no reference into the previous strip), joined into one zlib stream whose Adler-32 is
// combined from the strips' own (the way parallel gzip tools do it). Settings, chosen with
// bench/png.cpp on the captured result pictures of all 20 levels against libpng's defaults (level 6,
// adaptive filters), within a file budget of 1.6x libpng's, worst case:
// - the Up filter on every row: rows of flat colour and the transparent margins become runs of
//   zeros. Paeth gives files no smaller here and makes libspng's decoding of the level list's
//   thumbnails nearly three times slower;
// - zlib level 4: on the pictures as the game writes them (saturated to the jelly colours) level 3
//   went over the budget for one level (1.64x); level 4 matches lazily, at about the same speed
//   here: files 1.03x libpng's on average, worst 1.23x;
// - strips of at least 64 rows, up to 16 (one per processor): each strip restarts the dictionary,
//   which costs little at that size (16 strips against 8: the same files to within 0.3 %), and the
//   strips across the middle of a picture, where the pieces are, take longest: more of them, shorter.
constexpr int CompressionLevel = 4;
constexpr int MinStripRows = 64;
constexpr int MaxStrips = 16;

struct ContextDeleter {
    void operator()(spng_ctx* ctx) const { spng_ctx_free(ctx); }
};
using Context = std::unique_ptr<spng_ctx, ContextDeleter>;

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

void PutBigEndian(std::uint8_t* out, std::uint32_t value) {
    out[0] = static_cast<std::uint8_t>(value >> 24);
    out[1] = static_cast<std::uint8_t>(value >> 16);
    out[2] = static_cast<std::uint8_t>(value >> 8);
    out[3] = static_cast<std::uint8_t>(value);
}

// Length, type, data and the CRC over type and data.
void AppendChunk(std::vector<std::uint8_t>& png, const char (&type)[5], std::span<const std::uint8_t> data) {
    std::uint8_t head[8];
    PutBigEndian(head, static_cast<std::uint32_t>(data.size()));
    std::memcpy(head + 4, type, 4);
    png.insert(png.end(), std::begin(head), std::end(head));
    png.insert(png.end(), data.begin(), data.end());
    uLong crc = crc32(0L, head + 4, 4);
    if (!data.empty()) crc = crc32_z(crc, data.data(), data.size()); // a null buffer restarts the CRC
    std::uint8_t tail[4];
    PutBigEndian(tail, static_cast<std::uint32_t>(crc));
    png.insert(png.end(), std::begin(tail), std::end(tail));
}

// One row, Up-filtered (the difference to the row above; the first row as it is), behind its
// filter byte.
void UpRow(const std::uint8_t* row, const std::uint8_t* above, int bytes, std::uint8_t* out) {
    *out++ = above ? 2 : 0;
    if (!above) {
        std::memcpy(out, row, static_cast<std::size_t>(bytes));
        return;
    }
    for (int x = 0; x < bytes; ++x)
        out[x] = static_cast<std::uint8_t>(row[x] - above[x]);
}

struct Strip {
    std::vector<std::uint8_t> bytes; // raw deflate, ending byte-aligned (or final for the last strip)
    uLong adler = 0;                 // of the filtered rows
    std::size_t rawSize = 0;
    bool ok = false;
};

// Filters and compresses rows [begin, end) into `strip`.
void CompressStrip(const ImageView& image, int begin, int end, bool last, Strip& strip) {
    const int rowBytes = image.width * 4;
    const std::size_t stride = static_cast<std::size_t>(rowBytes) + 1;
    std::vector<std::uint8_t> filtered(stride * static_cast<std::size_t>(end - begin));
    for (int y = begin; y < end; ++y)
        UpRow(image.Row(y), y > 0 ? image.Row(y - 1) : nullptr, rowBytes,
              filtered.data() + stride * static_cast<std::size_t>(y - begin));
    strip.rawSize = filtered.size();
    strip.adler = adler32_z(adler32(0L, Z_NULL, 0), filtered.data(), filtered.size());

    z_stream z{};
    if (deflateInit2(&z, CompressionLevel, Z_DEFLATED, -15, 8, Z_DEFAULT_STRATEGY) != Z_OK) return;
    strip.bytes.resize(deflateBound(&z, static_cast<uLong>(filtered.size())) + 16);
    z.next_in = filtered.data();
    z.avail_in = static_cast<uInt>(filtered.size());
    z.next_out = strip.bytes.data();
    z.avail_out = static_cast<uInt>(strip.bytes.size());
    const int result = deflate(&z, last ? Z_FINISH : Z_FULL_FLUSH);
    strip.ok = last ? result == Z_STREAM_END : (result == Z_OK && z.avail_in == 0);
    strip.bytes.resize(z.total_out);
    deflateEnd(&z);
}

// Logged when not.
bool Encodable(const Image& image) {
    if (image.IsValid()) return true;
    Log::Warning("image: cannot encode an image of %d x %d with %zu bytes", image.width, image.height,
                 image.pixels.size());
    return false;
}
} // namespace

std::vector<std::uint8_t> EncodePng(const Image& image) {
    if (!Encodable(image)) return {};
    return EncodePng(image.View());
}

std::vector<std::uint8_t> EncodePng(const ImageView& image) {
    if (!image.IsValid()) {
        Log::Warning("image: cannot encode an image of %d x %d", image.width, image.height);
        return {};
    }
    const int strips = PartsFor(static_cast<std::size_t>(image.height), MinStripRows, MaxStrips);
    std::vector<Strip> parts(static_cast<std::size_t>(strips));
    RunParts(strips, [&](int i) {
        const int begin = image.height * i / strips, end = image.height * (i + 1) / strips;
        CompressStrip(image, begin, end, i + 1 == strips, parts[static_cast<std::size_t>(i)]);
    });
    std::size_t compressed = 0;
    uLong adler = adler32(0L, Z_NULL, 0);
    for (const Strip& part : parts) {
        if (!part.ok) {
            Log::Warning("image: cannot encode %d x %d: compression failed", image.width, image.height);
            return {};
        }
        compressed += part.bytes.size();
        adler = adler32_combine(adler, part.adler, static_cast<z_off_t>(part.rawSize));
    }

    std::vector<std::uint8_t> png;
    png.reserve(compressed + 128);
    const std::uint8_t signature[] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    png.insert(png.end(), std::begin(signature), std::end(signature));
    std::uint8_t ihdr[13];
    PutBigEndian(ihdr, static_cast<std::uint32_t>(image.width));
    PutBigEndian(ihdr + 4, static_cast<std::uint32_t>(image.height));
    ihdr[8] = 8;  // bits per sample
    ihdr[9] = 6;  // truecolour with alpha
    ihdr[10] = 0; // deflate
    ihdr[11] = 0; // adaptive filtering (one filter byte per row)
    ihdr[12] = 0; // not interlaced
    AppendChunk(png, "IHDR", {ihdr, sizeof ihdr});
    // One IDAT chunk per strip; the zlib header goes in front of the first, the checksum after the last.
    for (std::size_t i = 0; i < parts.size(); ++i) {
        std::vector<std::uint8_t>& data = parts[i].bytes;
        if (i == 0) data.insert(data.begin(), {0x78, 0x5E}); // deflate, 32 KiB window, level 2-5
        if (i + 1 == parts.size()) {
            std::uint8_t check[4];
            PutBigEndian(check, static_cast<std::uint32_t>(adler));
            data.insert(data.end(), std::begin(check), std::end(check));
        }
        AppendChunk(png, "IDAT", data);
    }
    AppendChunk(png, "IEND", {});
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
    return Encodable(image) && SavePng(path, image.View());
}

bool SavePng(const std::filesystem::path& path, const ImageView& image) {
    std::vector<std::uint8_t> png = EncodePng(image);
    if (png.empty()) return false;
    if (!AtomicWriteFile(path, std::string_view(reinterpret_cast<const char*>(png.data()), png.size()))) {
        Log::Warning("image: cannot save %s", path.c_str());
        return false;
    }
    return true;
}

} // namespace jm
