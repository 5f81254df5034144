#pragma once
// The panel manager. For now it declares its broadcast events.

#include "engine/core/Component.h"
#include "engine/core/Event.h"
#include "game/foundation/Enums.h"

namespace jm {

class UIController : public Component {
public:
    // Show this panel and hide every other one.
    static inline Event<UIPanelType> ShowUIPanelAloneAction;
    // Show this panel next to the ones already shown.
    static inline Event<UIPanelType> ShowUIPanelAlongAction;
};

} // namespace jm
