/*
 * Forwards vibration requests to the current Haptics if the player's setting permits; Cancel and
 * HasVibrator skip that check.
 */
#include "game/services/VibrationController.h"

#include "engine/platform/Haptics.h"
#include "game/profile/PlayerStorage.h"

namespace jm {

bool VibrationController::Allowed() {
    // Without a player storage vibration is allowed.
    return !playerStorageSO || playerStorageSO->ConcretePlayer().IsVibrationcOn();
}

void VibrationController::Vibrate() {
    // Goes through the timed overload, so the setting applies here too.
    Vibrate(PulseMilliseconds);
}

void VibrationController::Vibrate(std::int64_t milliseconds) {
    if (milliseconds <= 0 || !Allowed()) return;
    Haptics::Current().Vibrate(milliseconds);
}

void VibrationController::Vibrate(std::span<const std::int64_t> pattern, int repeat) {
    if (pattern.empty() || !Allowed()) return;
    Haptics::Current().Vibrate(pattern, repeat);
}

bool VibrationController::HasVibrator() {
    return Haptics::Current().HasVibrator();
}

void VibrationController::Cancel() {
    Haptics::Current().Cancel();
}

// Decided at compile time.
bool VibrationController::isAndroid() {
#ifdef __ANDROID__
    return true;
#else
    return false;
#endif
}

} // namespace jm
