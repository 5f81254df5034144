#pragma once
// What the back key (Escape, the phone's back button) does on each screen: an open settings panel
// or rate-us popup closes (as its close button does); the game panel and the level result go home to
// the level list; the level list and the loading screen ignore it.

#include "engine/core/Component.h"
#include "engine/core/Object.h"
#include "game/foundation/Enums.h"

namespace jm {

class InfoBarController;
class RatePopupController;

class BackKeyController : public Component {
public:
    Ref<InfoBarController> infoBar;     // editor-set
    Ref<RatePopupController> ratePopup; // editor-set

    void GoBack();

    void OnEnable() override;

private:
    void Track(UIPanelType type) { current_ = type; }

    UIPanelType current_ = UIPanelType::None; // the panel last shown alone
};

} // namespace jm
