#pragma once
// The rate-us popup: asks the player to rate the game in the store; the positive answer opens the
// store page through the platform's open-URL service.
//
// When to ask: after a finished level, along the level list, once the player has at least
// playerLevelToRateUs results; never again after a positive answer, and not again within
// reRateUsDelta seconds of the last time it was offered. Each answer is written into the player
// record (saved at once) and reported to analytics.

#include "engine/core/Component.h"
#include "engine/core/Object.h"
#include "game/foundation/Enums.h"
#include "game/services/Metrica.h"
#include "game/ui/IInterfacePanel.h"

#include <string>

namespace jm {

class Button;
class GameObject;
class GameStorage;
class PlayerStorage;

class RatePopupController : public Component, public IInterfacePanel {
public:
    void DeclareWiring(WiringCheck& check) const override;
    UIPanelType uiPanelType = UIPanelType::PU_RateUs;
    Ref<GameObject> panelContainer;                // editor-set: the popup's content
    PlayerStorage* playerStorageSO = nullptr;      // the record of the answers
    GameStorage* gameStorageSO = nullptr;          // playerLevelToRateUs, reRateUsDelta
    Ref<Button> goodButton;                        // rate now
    Ref<Button> notGoodButton;                     // no
    Ref<Button> closeButton;                       // close without answering
    std::string packageIdentifier;                 // the application's store identifier (a setting)
    std::string storeUrl = "market://details?id="; // the store link, followed by the identifier

    UIPanelType GetUIPanelType() const override { return uiPanelType; }
    void Show() override;
    void Hide() override;
    bool Visible() const;

    // Whether the popup should be offered now (the rules above; the time is a file time).
    bool ShouldOffer(std::int64_t now) const;

    void Awake() override;
    void OnEnable() override;
    void Update() override;

private:
    void Answer(RateUsResultType result);
    void OnLevelFinished() { levelFinished_ = true; }
    void OnPanelAlone(UIPanelType type);

    bool levelFinished_ = false; // a level ended since the list was last shown
    bool offerNextFrame_ = false;
    bool offeredBefore_ = false;
};

} // namespace jm
