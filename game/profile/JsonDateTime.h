#pragma once
// A UTC instant stored as a file time: 100-nanosecond intervals since 1601-01-01 00:00:00 UTC.
// A new JsonDateTime (value 0) is that very instant. Converts to and from a date-time both ways.

#include <chrono>
#include <cstdint>
#include <ratio>

namespace jm {

// 100-nanosecond ticks.
using FileTimeTicks = std::chrono::duration<std::int64_t, std::ratio<1, 10'000'000>>;
// A UTC date-time at file-time resolution (spans 1601 and far beyond, unlike the system clock).
using DateTime = std::chrono::sys_time<FileTimeTicks>;

struct JsonDateTime {
    // Ticks from 1601-01-01 (the file-time epoch) to 1970-01-01 (the system clock's epoch).
    static constexpr std::int64_t UnixEpochTicks = 116'444'736'000'000'000;

    std::int64_t value = 0;

    constexpr JsonDateTime() = default;
    // From a date-time (any resolution; finer ones are cut down to whole ticks, toward the past).
    template <typename Duration>
    constexpr JsonDateTime(std::chrono::sys_time<Duration> dateTime) // NOLINT(google-explicit-constructor)
        : value(std::chrono::floor<FileTimeTicks>(dateTime).time_since_epoch().count() + UnixEpochTicks) {}

    // To a date-time.
    constexpr operator DateTime() const { // NOLINT(google-explicit-constructor)
        return DateTime(FileTimeTicks(value - UnixEpochTicks));
    }

    static constexpr JsonDateTime FromValue(std::int64_t fileTime) {
        JsonDateTime t;
        t.value = fileTime;
        return t;
    }

    constexpr bool operator==(const JsonDateTime&) const = default;
};

} // namespace jm
