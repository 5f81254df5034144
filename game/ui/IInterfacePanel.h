#pragma once
// The interface every full-screen panel implements. Panels are shown and hidden only by the panel
// manager (UIController), on ShowUIPanelAloneAction / ShowUIPanelAlongAction requests.

#include "game/foundation/Enums.h"

namespace jm {

class IInterfacePanel {
public:
    // A panel that goes away (its scene is torn down) leaves the registry.
    virtual ~IInterfacePanel();

    virtual UIPanelType GetUIPanelType() const = 0;
    // Makes the panel visible and refreshes its content.
    virtual void Show() = 0;
    // Makes the panel invisible (sets its container inactive).
    virtual void Hide() = 0;
    // Appends the panel to UIController::InterfacePanels; called once, when the panel is created.
    virtual void Init();
};

} // namespace jm
