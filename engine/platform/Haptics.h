#pragma once
// The device's vibrator, behind a small platform-neutral interface. The platform backend installs
// its service at start (SDL: rumble of a game controller or haptic device where one is present);
// without one, Current() is a service that has no vibrator and does nothing.
//
// Patterns follow the phone convention: durations in milliseconds, alternately off and on, starting
// with an off (a delay); `repeat` is the index to loop back to at the end, or -1 for no repeat.
// Main thread only.

#include <cstdint>
#include <span>

namespace jm {

class Haptics {
public:
    virtual ~Haptics() = default;

    virtual bool HasVibrator() const { return false; }
    // One pulse of this length.
    virtual void Vibrate(std::int64_t milliseconds) {}
    virtual void Vibrate(std::span<const std::int64_t> pattern, int repeat) {}
    // Stops a pulse or pattern in progress.
    virtual void Cancel() {}

    // The installed service (never null).
    static Haptics& Current();
    // Installs a service the caller keeps alive until it installs another (null: none).
    static void Install(Haptics* haptics);
};

} // namespace jm
