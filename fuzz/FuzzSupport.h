#pragma once
// Shared set-up of the fuzz targets: a quiet log, and a hard stop for broken invariants that
// libFuzzer reports as a crash together with the input that caused it.

#include "engine/core/Log.h"

#include <cstdio>
#include <cstdlib>

namespace jm::fuzz {

inline void QuietLog() {
    static const bool once = [] {
        Log::SetSink([](LogLevel, std::string_view) {});
        return true;
    }();
    (void)once;
}

inline void Check(bool condition, const char* what) {
    if (condition) return;
    std::fprintf(stderr, "fuzz: broken invariant: %s\n", what);
    std::abort();
}

} // namespace jm::fuzz
