// The level list's pictures: twenty 1080 x 1080 result files decoded straight on the main thread (the
// reference) against the thumbnail cache, warm (every picture decoded before) and on a first show
// (a fresh cache: the main thread's share, and the time until every picture is ready).

#include "BenchReport.h"
#include "engine/image/Png.h"
#include "engine/render/Sprite.h"
#include "game/ui/ThumbnailCache.h"

#include <cmath>
#include <filesystem>
#include <random>
#include <vector>

namespace jm {
namespace {

constexpr int Levels = 20;
constexpr int Side = 1080;

// A result-like picture: soft-edged coloured blobs with some grain on a transparent background.
Image ResultPicture(int seed) {
    Image image(Side, Side);
    // The seed alone decides the picture, so a given index gives the same blobs and grain each
    // time it is generated.
    std::mt19937 rng(static_cast<unsigned>(seed));
    std::uniform_real_distribution<float> u(0.0f, 1.0f);
    struct Blob {
        float x, y, r;
        std::uint8_t c[3];
    };
    std::vector<Blob> blobs;
    // Centres can fall anywhere in the picture and radii run from 120 to 340 pixels, so blobs may
    // overlap or reach past the edges.
    for (int i = 0; i < 6; ++i)
        blobs.push_back({u(rng) * Side,
                         u(rng) * Side,
                         120 + u(rng) * 220,
                         {static_cast<std::uint8_t>(u(rng) * 255), static_cast<std::uint8_t>(u(rng) * 255),
                          static_cast<std::uint8_t>(u(rng) * 255)}});
    for (int y = 0; y < Side; ++y)
        for (int x = 0; x < Side; ++x) {
            std::uint8_t* p = image.PixelAt(x, y);
            // Where blobs overlap, the later one in the list overwrites the colour of the earlier
            // one.
            for (const Blob& b : blobs) {
                const float d = std::hypot(x - b.x, y - b.y);
                if (d > b.r) continue;
                // The sine is mapped to 0..1, which scales the blob's colour between 0.7 and 1.0
                // in the next step: a channel of 200 varies from 140 to 200 before the grain is
                // added.
                const float swirl = 0.5f + 0.5f * std::sin((x + y) * 0.02f + d * 0.05f);
                for (int c = 0; c < 3; ++c)
                    p[c] = static_cast<std::uint8_t>(b.c[c] * (0.7f + 0.3f * swirl) + (rng() & 7));
                p[3] = 255;
            }
        }
    return image;
}

// The folder outlives the run, and existing files are reused by name alone. After a change to Side
// or ResultPicture, delete the folder, or the benchmarks go on reading the old pictures.
struct Pictures {
    std::filesystem::path dir;
    std::vector<std::filesystem::path> files;
    Pictures() {
        dir = std::filesystem::temp_directory_path() / "jm-bench-thumbnails";
        std::filesystem::create_directories(dir);
        for (int i = 0; i < Levels; ++i) {
            files.push_back(dir / ("ScreenshotPreview" + std::to_string(i) + ".png"));
            if (!std::filesystem::exists(files.back())) SavePng(files.back(), ResultPicture(i));
        }
    }
};

const Pictures& Files() {
    // Built on the first call, which each benchmark makes before its timing loop, so generating
    // and encoding the files is not measured.
    static Pictures pictures;
    return pictures;
}

// One iteration decodes the whole set, so the time is for twenty pictures, not for one.
void BM_DecodeAllOnTheMainThread(benchmark::State& state) {
    const Pictures& p = Files();
    for (auto _ : state)
        for (const auto& file : p.files)
            benchmark::DoNotOptimize(LoadSprite(file));
}
BENCHMARK(BM_DecodeAllOnTheMainThread)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_WarmShow(benchmark::State& state) {
    const Pictures& p = Files();
    ThumbnailCache cache;
    for (const auto& file : p.files)
        cache.Request(file);
    // Without this wait the first iterations would still overlap with decoding and would not
    // measure a warm cache.
    cache.WaitAll();
    for (auto _ : state) {
        // Polled once per pass, against one Request and one Get per picture, and timed along with
        // them.
        cache.Poll();
        for (const auto& file : p.files) {
            benchmark::DoNotOptimize(cache.Request(file));
            benchmark::DoNotOptimize(cache.Get(file));
        }
    }
}
BENCHMARK(BM_WarmShow)->Unit(benchmark::kMicrosecond)->UseRealTime();

void BM_FirstShowMainThread(benchmark::State& state) {
    const Pictures& p = Files();
    for (auto _ : state) {
        state.PauseTiming();
        // A new cache for every iteration, since a reused one would already know the files after
        // the first pass. It is held by pointer so that its destruction can be placed inside the
        // paused section.
        auto cache = std::make_unique<ThumbnailCache>();
        state.ResumeTiming();
        for (const auto& file : p.files)
            benchmark::DoNotOptimize(cache->Request(file));
        state.PauseTiming();
        cache.reset(); // waits for the workers, untimed
        state.ResumeTiming();
    }
}
BENCHMARK(BM_FirstShowMainThread)->Unit(benchmark::kMicrosecond)->UseRealTime();

void BM_FirstShowAllPicturesReady(benchmark::State& state) {
    const Pictures& p = Files();
    for (auto _ : state) {
        // Here the cache's construction and destruction are timed too, unlike in
        // BM_FirstShowMainThread.
        ThumbnailCache cache;
        for (const auto& file : p.files)
            cache.Request(file);
        cache.WaitAll();
    }
}
// Wall-clock time matters here: the main thread mostly waits in WaitAll, so its CPU time would
// leave out the workers' decoding.
BENCHMARK(BM_FirstShowAllPicturesReady)->Unit(benchmark::kMillisecond)->UseRealTime();

// Runs during static initialisation, after the registrations above. Benchmarks are named by
// string, so renaming a function means changing the text here as well; the compiler will not
// notice a mismatch.
const bool registered = [] {
    bench::TimeFigure("level list, 20 pictures decoded on the main thread", "BM_DecodeAllOnTheMainThread");
    bench::TimeFigure("level list, warm show (main thread)", "BM_WarmShow", "us");
    bench::TimeFigure("level list, first show (main thread)", "BM_FirstShowMainThread", "us");
    bench::TimeFigure("level list, first show until every picture is in", "BM_FirstShowAllPicturesReady");
    bench::Compare("level list warm show against decoding on the main thread", "BM_WarmShow",
                   "BM_DecodeAllOnTheMainThread");
    bench::Compare("level list first show (main thread) against decoding on the main thread",
                   "BM_FirstShowMainThread", "BM_DecodeAllOnTheMainThread");
    bench::Compare("level list pictures ready against decoding on the main thread",
                   "BM_FirstShowAllPicturesReady", "BM_DecodeAllOnTheMainThread");
    return true;
}();

} // namespace
} // namespace jm

JM_BENCH_MAIN()
