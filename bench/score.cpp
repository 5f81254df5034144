// Scoring a finished picture: the level-end panel's pixel comparison of a 1080 x 1080 result with
// its example, against a plain loop that compares byte after byte. Both must give the same counts.
//
// The pictures stand in for real ones: the example is a few flat-coloured pieces on a transparent
// background; the result is the same picture with swirls of other colours in about a third of it.

#include "BenchReport.h"
#include "game/result/LevelScore.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <vector>

namespace {

using namespace jm;

constexpr int Side = 1080;

struct Pictures {
    std::vector<Color32> result, example;
};

const Pictures& MakePictures() {
    static const Pictures pictures = [] {
        Pictures p;
        p.result.resize(static_cast<std::size_t>(Side) * Side);
        p.example.resize(p.result.size());
        const Color32 colours[] = {{120, 200, 60, 255}, {140, 90, 40, 255}, {230, 70, 60, 255}};
        for (int y = 0; y < Side; ++y)
            for (int x = 0; x < Side; ++x) {
                const float u = (x - Side * 0.5f) / Side, v = (y - Side * 0.5f) / Side;
                const float r = std::sqrt(u * u + v * v);
                Color32 e{0, 0, 0, 0};
                if (r < 0.42f) e = colours[(x / 120 + y / 200) % 3];
                Color32 res = e;
                if (e.a && std::sin(u * 23.0f + std::sin(v * 17.0f) * 2.0f) > 0.45f)
                    res = {250, 250, 250, 255};
                p.example[static_cast<std::size_t>(y) * Side + x] = e;
                p.result[static_cast<std::size_t>(y) * Side + x] = res;
            }
        return p;
    }();
    return pictures;
}

void BM_CompareFast(benchmark::State& state) {
    const Pictures& p = MakePictures();
    PixelCounts c;
    for (auto _ : state) {
        c = score::ComparePixels(p.result, p.example);
        benchmark::DoNotOptimize(c);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * 2 * 4 * Side * Side);
}

void BM_CompareBytewise(benchmark::State& state) {
    const Pictures& p = MakePictures();
    PixelCounts c;
    for (auto _ : state) {
        c = score::ComparePixelsBytewise(p.result, p.example);
        benchmark::DoNotOptimize(c);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * 2 * 4 * Side * Side);
}

BENCHMARK(BM_CompareFast)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_CompareBytewise)->Unit(benchmark::kMicrosecond);

const bool registered = [] {
    const Pictures& p = MakePictures();
    const PixelCounts fast = score::ComparePixels(p.result, p.example);
    const PixelCounts slow = score::ComparePixelsBytewise(p.result, p.example);
    if (fast.same != slow.same || fast.diff != slow.diff) {
        std::fprintf(stderr, "bench: the fast comparison counts %u/%u, the bytewise one %u/%u\n", fast.same,
                     fast.diff, slow.same, slow.diff);
        std::exit(1);
    }
    jm::bench::Figure("picture compare counted pixels", static_cast<double>(fast.Counted()), "px");
    jm::bench::TimeFigure("picture compare 1080x1080", "BM_CompareFast", "us");
    jm::bench::Compare("picture compare words vs bytes", "BM_CompareFast", "BM_CompareBytewise");
    return true;
}();

} // namespace

JM_BENCH_MAIN()
