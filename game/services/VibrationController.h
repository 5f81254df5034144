#pragma once
// Short haptic pulses: touching a piece, pieces landing, the inject button, the box animation.
// A static service over the platform's haptics (engine/platform/Haptics.h); every pulse in the game
// lasts PulseMilliseconds.
//
// The player's vibration setting gates every pulse and pattern: while the player record says
// vibration is off, nothing reaches the device. Without a player storage attached (tests, tools)
// the setting of a new record applies, which is on.

#include <cstdint>
#include <span>

namespace jm {

class PlayerStorage;

class VibrationController {
public:
    static constexpr std::int64_t PulseMilliseconds = 30;

    VibrationController() = delete;

    // The game's standard pulse (PulseMilliseconds).
    static void Vibrate();
    // One pulse of this length; nothing for a length of zero or less.
    static void Vibrate(std::int64_t milliseconds);
    // Durations alternately off and on, starting with an off; `repeat` is the index to loop back
    // to, or -1 for none.
    static void Vibrate(std::span<const std::int64_t> pattern, int repeat);
    // Whether the device has a vibrator at all (regardless of the player's setting).
    static bool HasVibrator();
    // Stops a pulse or pattern in progress (always allowed).
    static void Cancel();
    // True on an Android build.
    static bool isAndroid();

    // The record whose vibration setting gates the pulses (null: none; pulses allowed).
    static void SetPlayerStorage(const PlayerStorage* storage) { playerStorageSO = storage; }
    // True when the player's setting allows pulses now.
    static bool Allowed();

private:
    static inline const PlayerStorage* playerStorageSO = nullptr;
};

} // namespace jm
