#pragma once
// Called by the box animation's event: a pulse together with the box sound.

#include "engine/core/Component.h"

namespace jm {

class AnimationVibration : public Component {
public:
    // A standard pulse, then the Box sound (when the sound manager listens).
    void AnimationVibrationAction();
};

} // namespace jm
