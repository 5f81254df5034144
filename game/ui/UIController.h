#pragma once
// The panel manager: shows the registered panel of a requested type, alone (hiding every other
// registered panel) or along the ones already shown.

#include "engine/core/Component.h"
#include "engine/core/Event.h"
#include "game/foundation/Enums.h"
#include "game/ui/IInterfacePanel.h"

#include <vector>

namespace jm {

class UIController : public Component {
public:
    // Show this panel and hide every other one.
    static inline Event<UIPanelType> ShowUIPanelAloneAction;
    // Show this panel next to the ones already shown.
    static inline Event<UIPanelType> ShowUIPanelAlongAction;

    // Every panel created so far, in the order of creation. Panels live as long as the scene;
    // a scene that is torn down takes its panels out again (see IInterfacePanel::Init).
    static std::vector<IInterfacePanel*>& InterfacePanels();

    // Shows the first registered panel of `type`, then hides every panel of another type.
    void ShowPanelAlone(UIPanelType type);
    // Shows the first registered panel of `type`; hides nothing.
    void ShowPanelAlong(UIPanelType type);

    void OnEnable() override;
};

} // namespace jm
