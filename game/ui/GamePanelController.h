#pragma once
// The game panel of a running level. For now it declares its broadcast events.

#include "engine/core/Component.h"
#include "engine/core/Event.h"

namespace jm {

class GamePanelController : public Component {
public:
    // Shows or hides the inject button (the syringe's contact with the colour button collider).
    static inline Event<bool> SetColorButtonStatusAction;
    // Shows or hides the finish button (true once every piece is coloured).
    static inline Event<bool> FinishLevelButtonStatusAction;
};

} // namespace jm
