#pragma once
// The loading screen of every start: the build's version and a loading bar that fills over
// fillingTime seconds; when it is full the player record is loaded, which hands over to the main
// panel (the level list, or the first level for a new player).

#include "engine/core/Component.h"
#include "engine/core/Object.h"
#include "engine/tween/Tween.h"
#include "game/foundation/Enums.h"
#include "game/ui/IInterfacePanel.h"

#include <string>

namespace jm {

class GameObject;
class PlayerStorage;
class Slider;
class Text;

class PromoPanelController : public Component, public IInterfacePanel {
public:
    void DeclareWiring(WiringCheck& check) const override;
    UIPanelType uiPanelType = UIPanelType::Promo;
    Ref<GameObject> panelContainer;           // editor-set: the panel's content
    PlayerStorage* playerStorageSO = nullptr; // editor-set: loaded when the bar is full
    Ref<Slider> loadingSlider;                // editor-set: the loading bar, 0 to 1
    float fillingTime = 2.5f;                 // seconds for the bar to fill
    Ref<Text> buildVersionText;               // editor-set: the version line
    std::string builVersionPrefixString = "ver.";

    UIPanelType GetUIPanelType() const override { return uiPanelType; }
    // Writes the version, shows the panel and starts filling the bar from 0.
    void Show() override;
    void Hide() override;

    // Handler of GameStartAction: asks for the promo panel alone.
    void ShowPromo();

    void Awake() override { Init(); }
    void OnEnable() override;
    void OnDisable() override;

private:
    void BarFilled();

    Tween filling_;
};

} // namespace jm
