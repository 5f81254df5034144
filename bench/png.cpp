// PNG speed on result pictures: encode + atomic write of a 1080 x 1080 picture with our libspng
// settings against libpng at its defaults (same program, same write path), and decoding 20 such
// pictures as the thumbnails screen does.
// NOTE: the GL capture that precedes the encode in the game is not part of these figures.

#include "engine/image/Png.h"

#include "BenchReport.h"
#include "engine/core/Files.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <png.h>
#include <random>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

namespace fs = std::filesystem;
using jm::Image;

constexpr int PictureSide = 1080;
constexpr int ThumbnailCount = 20;

// ---- a result picture, made up: jelly pieces of flat colour with soft shading and swirls of
// injected colour, on a transparent background (what the capture camera sees).

struct Rgb {
    float r, g, b;
};

Rgb Mix(Rgb a, Rgb b, float t) {
    return {a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t};
}

float Smoothstep(float edge0, float edge1, float x) {
    float t = std::clamp((x - edge0) / (edge1 - edge0), 0.0f, 1.0f);
    return t * t * (3.0f - 2.0f * t);
}

struct Piece {
    float cx, cy, radius, aspect, lobes, lobeDepth, turn;
    Rgb base, inject;
    float injectX, injectY, injectRadius, swirlFrequency, twist, phase;
};

Image MakeResultPicture(unsigned seed) {
    static const Rgb palette[] = {{0.93f, 0.27f, 0.35f}, {0.99f, 0.71f, 0.20f}, {0.35f, 0.78f, 0.45f},
                                  {0.25f, 0.55f, 0.93f}, {0.67f, 0.40f, 0.88f}, {0.98f, 0.55f, 0.70f},
                                  {0.20f, 0.80f, 0.80f}, {0.97f, 0.90f, 0.35f}, {0.95f, 0.45f, 0.18f}};
    std::mt19937 rng(seed);
    std::uniform_real_distribution<float> unit(0.0f, 1.0f);
    auto pick = [&] { return palette[rng() % std::size(palette)]; };

    // Pieces laid out over the mould in a loose 3 x 3 grid, some cells empty.
    std::vector<Piece> pieces;
    for (int cell = 0; cell < 9; ++cell) {
        if (unit(rng) < 0.25f) continue;
        Piece p{};
        p.cx = (0.2f + 0.3f * static_cast<float>(cell % 3) + 0.06f * (unit(rng) - 0.5f)) * PictureSide;
        p.cy = (0.2f + 0.3f * static_cast<float>(cell / 3) + 0.06f * (unit(rng) - 0.5f)) * PictureSide;
        p.radius = (0.11f + 0.04f * unit(rng)) * PictureSide;
        p.aspect = 0.75f + 0.5f * unit(rng);
        p.lobes = static_cast<float>(rng() % 6);
        p.lobeDepth = p.lobes > 0 ? 0.05f + 0.12f * unit(rng) : 0.0f;
        p.turn = 6.283f * unit(rng);
        p.base = pick();
        p.inject = pick();
        p.injectX = p.cx + (unit(rng) - 0.5f) * p.radius;
        p.injectY = p.cy + (unit(rng) - 0.5f) * p.radius;
        p.injectRadius = p.radius * (0.5f + 0.5f * unit(rng));
        p.swirlFrequency = 3.0f + 5.0f * unit(rng);
        p.twist = 1.0f + 3.0f * unit(rng);
        p.phase = 6.283f * unit(rng);
        pieces.push_back(p);
    }

    Image image(PictureSide, PictureSide);
    for (const Piece& p : pieces) {
        const float reach = p.radius * (1.0f + p.lobeDepth) * std::max(p.aspect, 1.0f / p.aspect) + 2.0f;
        const int x0 = std::max(0, static_cast<int>(p.cx - reach)),
                  x1 = std::min(PictureSide, static_cast<int>(p.cx + reach));
        const int y0 = std::max(0, static_cast<int>(p.cy - reach)),
                  y1 = std::min(PictureSide, static_cast<int>(p.cy + reach));
        for (int y = y0; y < y1; ++y) {
            for (int x = x0; x < x1; ++x) {
                const float dx = (static_cast<float>(x) - p.cx) / p.aspect,
                            dy = (static_cast<float>(y) - p.cy) * p.aspect;
                const float r = std::sqrt(dx * dx + dy * dy), angle = std::atan2(dy, dx);
                const float edge = p.radius * (1.0f + p.lobeDepth * std::sin(p.lobes * angle + p.turn));
                const float coverage = std::clamp(0.5f - (r - edge) / 1.5f, 0.0f, 1.0f); // soft 1.5 px edge
                if (coverage <= 0.0f) continue;

                // The injected colour swirls around its injection point and fades out away from it.
                const float ix = static_cast<float>(x) - p.injectX, iy = static_cast<float>(y) - p.injectY;
                const float ir = std::sqrt(ix * ix + iy * iy) / p.injectRadius;
                const float swirl = std::sin(p.swirlFrequency * ir + p.twist * std::atan2(iy, ix) + p.phase +
                                             1.5f * std::sin(2.0f * ir));
                const float dye = Smoothstep(-0.3f, 0.3f, swirl) * Smoothstep(1.0f, 0.55f, ir);
                Rgb colour = Mix(p.base, p.inject, dye);
                // Soft gradient: the middle of a piece a little lighter than its rim.
                const float shade = 0.88f + 0.12f * std::clamp(1.0f - r / edge, 0.0f, 1.0f);

                std::uint8_t* px = image.PixelAt(x, y);
                const float a = coverage, keep = 1.0f - a;
                const float over = static_cast<float>(px[3]) / 255.0f;
                const float outA = a + over * keep;
                auto blend = [&](float c, std::uint8_t under) {
                    float value = (c * shade * a + static_cast<float>(under) / 255.0f * over * keep) / outA;
                    return static_cast<std::uint8_t>(std::lround(std::clamp(value, 0.0f, 1.0f) * 255.0f));
                };
                px[0] = blend(colour.r, px[0]);
                px[1] = blend(colour.g, px[1]);
                px[2] = blend(colour.b, px[2]);
                px[3] = static_cast<std::uint8_t>(std::lround(outA * 255.0f));
            }
        }
    }
    return image;
}

// ---- the reference: libpng with every setting at its default

void AppendToVector(png_structp png, png_bytep data, png_size_t length) {
    auto* out = static_cast<std::vector<std::uint8_t>*>(png_get_io_ptr(png));
    out->insert(out->end(), data, data + length);
}

std::vector<std::uint8_t> EncodeWithLibpng(const Image& image) {
    std::vector<std::uint8_t> out;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        return {};
    }
    png_set_write_fn(png, &out, AppendToVector, nullptr);
    png_set_IHDR(png, info, static_cast<png_uint_32>(image.width), static_cast<png_uint_32>(image.height), 8,
                 PNG_COLOR_TYPE_RGBA, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
                 PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    for (int y = 0; y < image.height; ++y)
        png_write_row(png, image.PixelAt(0, y));
    png_write_end(png, info);
    png_destroy_write_struct(&png, &info);
    return out;
}

bool WriteBytes(const fs::path& path, const std::vector<std::uint8_t>& bytes) {
    return jm::AtomicWriteFile(path,
                               std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
}

// ---- fixtures

const Image& Picture() {
    static const Image picture = MakeResultPicture(1);
    return picture;
}

struct BenchFolder {
    fs::path path = fs::temp_directory_path() / ("jm-bench-png-" + std::to_string(::getpid()));
    BenchFolder() { fs::create_directories(path); }
    ~BenchFolder() {
        std::error_code error;
        fs::remove_all(path, error);
    }
};

const fs::path& Folder() {
    static BenchFolder folder;
    return folder.path;
}

double Milliseconds(std::chrono::steady_clock::duration d) {
    return std::chrono::duration<double, std::milli>(d).count();
}

// ---- benchmarks

void BM_PngEncodeWrite(benchmark::State& state) {
    const fs::path path = Folder() / "ours.png";
    auto start = std::chrono::steady_clock::now();
    for (auto _ : state) {
        if (!jm::SavePng(path, Picture())) state.SkipWithError("SavePng failed");
    }
    const double perPicture =
        Milliseconds(std::chrono::steady_clock::now() - start) / static_cast<double>(state.iterations());
    const double bytes = static_cast<double>(fs::file_size(path));
    state.counters["file_KiB"] = bytes / 1024.0;
    jm::bench::Figure("png encode and write 1080x1080", perPicture, "ms");
    jm::bench::Figure("png file 1080x1080", bytes / 1024.0, "KiB");
}
BENCHMARK(BM_PngEncodeWrite)->Unit(benchmark::kMillisecond)->MinTime(1.0);

void BM_PngEncodeWriteLibpng(benchmark::State& state) {
    const fs::path path = Folder() / "libpng.png";
    for (auto _ : state) {
        std::vector<std::uint8_t> png = EncodeWithLibpng(Picture());
        if (png.empty() || !WriteBytes(path, png)) state.SkipWithError("libpng encode failed");
    }
    const double bytes = static_cast<double>(fs::file_size(path));
    state.counters["file_KiB"] = bytes / 1024.0;
    jm::bench::Figure("png file 1080x1080 with libpng", bytes / 1024.0, "KiB");
    // How much larger our file is than libpng's; the budget is 1.6.
    jm::bench::Figure("png file size vs libpng", static_cast<double>(jm::EncodePng(Picture()).size()) / bytes,
                      "x");
}
BENCHMARK(BM_PngEncodeWriteLibpng)->Unit(benchmark::kMillisecond)->MinTime(1.0);

void BM_PngDecode20(benchmark::State& state) {
    std::vector<fs::path> files;
    for (int i = 0; i < ThumbnailCount; ++i) {
        files.push_back(Folder() / ("thumb" + std::to_string(i) + ".png"));
        if (!fs::exists(files.back()) && !jm::SavePng(files.back(), MakeResultPicture(100 + i))) {
            state.SkipWithError("cannot write the thumbnails");
            return;
        }
    }
    auto start = std::chrono::steady_clock::now();
    for (auto _ : state) {
        for (const fs::path& file : files) {
            std::optional<Image> image = jm::LoadPng(file);
            if (!image) state.SkipWithError("decode failed");
            benchmark::DoNotOptimize(image);
        }
    }
    const double perSet =
        Milliseconds(std::chrono::steady_clock::now() - start) / static_cast<double>(state.iterations());
    jm::bench::Figure("png decode 20 pictures 1080x1080", perSet, "ms");
}
BENCHMARK(BM_PngDecode20)->Unit(benchmark::kMillisecond)->MinTime(1.0);

const bool comparisons = [] {
    jm::bench::Compare("png encode and write vs libpng", "BM_PngEncodeWrite", "BM_PngEncodeWriteLibpng");
    return true;
}();

} // namespace

JM_BENCH_MAIN()
