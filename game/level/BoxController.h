#pragma once
// The box that closes over the finished mould. For now it declares its broadcast event.

#include "engine/core/Component.h"
#include "engine/core/Event.h"

namespace jm {

class BoxController : public Component {
public:
    // Close the box. The finishing sequence passes this event's handlers (CloseBoxAction.Handlers())
    // as the callback of the camera's last move.
    static inline Event<> CloseBoxAction;
};

} // namespace jm
