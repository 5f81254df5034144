#pragma once
// Whether this build can start threads. The browser build runs without them (so that any static
// file server can serve it, with no cross-origin isolation); work that a desktop build hands to a
// worker runs on the main thread there instead.

#if defined(__EMSCRIPTEN__) && !defined(__EMSCRIPTEN_PTHREADS__)
#define JM_HAS_THREADS 0
#else
#define JM_HAS_THREADS 1
#endif

#include <algorithm>
#include <cstddef>
#include <thread>
#include <vector>

namespace jm {

// How many parts to cut `work` items into for RunParts: one per `minPerPart` items, at most one per
// processor and `maxParts`, and one where the build has no threads.
inline int PartsFor(std::size_t work, std::size_t minPerPart, int maxParts) {
#if JM_HAS_THREADS
    const int processors = std::clamp(static_cast<int>(std::thread::hardware_concurrency()), 1, maxParts);
    return static_cast<int>(
        std::clamp<std::size_t>(work / minPerPart, 1, static_cast<std::size_t>(processors)));
#else
    (void)work, (void)minPerPart, (void)maxParts;
    return 1;
#endif
}

// Runs part(i) for every i below `parts`: part 0 on the caller, each other on a thread of its own,
// all finished when it returns.
template <typename Part> void RunParts(int parts, const Part& part) {
#if JM_HAS_THREADS
    std::vector<std::thread> helpers;
    helpers.reserve(static_cast<std::size_t>(std::max(parts - 1, 0)));
    for (int i = 1; i < parts; ++i)
        helpers.emplace_back([&part, i] { part(i); });
    if (parts > 0) part(0);
    for (std::thread& helper : helpers)
        helper.join();
#else
    for (int i = 0; i < parts; ++i)
        part(i);
#endif
}

} // namespace jm
