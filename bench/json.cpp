// Parsing a large object (a preference store of many keys): ParseJson against the library's own
// ordered parse, whose key search on every insert makes it quadratic in the number of keys.

#include "engine/core/Json.h"

#include "BenchReport.h"

#include <string>

namespace {

std::string StoreText(int keys) {
    std::string text = R"({"version": 1, "values": {)";
    for (int i = 0; i < keys; ++i)
        text += (i ? "," : "") + std::string("\"key") + std::to_string(i) +
                R"(": {"type": "int", "value": )" + std::to_string(i) + "}";
    return text + "}}";
}

const std::string& Text() {
    static const std::string text = StoreText(20000);
    return text;
}

void BM_ParseJsonStore20k(benchmark::State& state) {
    for (auto _ : state)
        benchmark::DoNotOptimize(jm::ParseJson(Text(), "prefs.json"));
}
BENCHMARK(BM_ParseJsonStore20k)->Unit(benchmark::kMillisecond);

void BM_LibraryOrderedParseStore20k(benchmark::State& state) {
    for (auto _ : state)
        benchmark::DoNotOptimize(jm::OrderedJson::parse(Text(), nullptr, false));
}
BENCHMARK(BM_LibraryOrderedParseStore20k)->Unit(benchmark::kMillisecond);

const bool comparisons = [] {
    jm::bench::TimeFigure("json parse of a 20,000-key store", "BM_ParseJsonStore20k");
    jm::bench::Compare("json parse of a 20,000-key store vs the library's ordered parse",
                       "BM_ParseJsonStore20k", "BM_LibraryOrderedParseStore20k");
    return true;
}();

} // namespace

JM_BENCH_MAIN()
