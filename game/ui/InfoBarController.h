#pragma once
// The coin counter over the main and game panels. For now it declares its broadcast events.

#include "engine/core/Component.h"
#include "engine/core/Event.h"
#include "engine/math/Math.h"

namespace jm {

class InfoBarController : public Component {
public:
    // Fly coins from this world point to the counter.
    static inline Event<Vector3> ShowMoneyAnimationAction;
    static inline Event<> FillUserInfoPanelAction;
};

} // namespace jm
