#pragma once
// The back key: Escape on a desktop, the phone's back button. The platform backend raises
// PressedAction once per press (key repeat is not a new press); the game decides what going back
// means on the screen it shows.

#include "engine/core/Event.h"

namespace jm {

struct BackKey {
    static inline Event<> PressedAction;

    // Raises PressedAction (the platform backend's call; tests press the key this way too).
    static void Press() { PressedAction.Raise(); }
};

} // namespace jm
