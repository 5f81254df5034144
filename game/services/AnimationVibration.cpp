/*
 * Fires the vibration pulse and raises the box sound through static members, so no references need
 * wiring first.
 */
#include "game/services/AnimationVibration.h"

#include "game/services/SoundManager.h"
#include "game/services/VibrationController.h"

namespace jm {

void AnimationVibration::AnimationVibrationAction() {
    VibrationController::Vibrate(VibrationController::PulseMilliseconds);
    SoundManager::PlaySomeSoundOnce.Raise(SoundType::Box);
}

} // namespace jm
