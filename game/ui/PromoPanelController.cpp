#include "game/ui/PromoPanelController.h"

#include "engine/core/GameObject.h"
#include "engine/platform/AppInfo.h"
#include "engine/tween/Tweens.h"
#include "engine/ui/Slider.h"
#include "engine/ui/Text.h"
#include "game/foundation/GameManager.h"
#include "game/profile/PlayerStorage.h"
#include "game/ui/UIController.h"

namespace jm {

void PromoPanelController::OnEnable() {
    Listen<&PromoPanelController::ShowPromo>(GameManager::GameStartAction);
}

void PromoPanelController::OnDisable() {
    // A bar that stops filling never loads the record, so nothing can save over the stored one.
    filling_.Kill();
}

void PromoPanelController::ShowPromo() {
    // A run that loaded the record already (a level asked for on the command line) has nothing to
    // load behind a loading screen.
    if (playerStorageSO->Loaded()) return;
    UIController::ShowUIPanelAloneAction.Raise(UIPanelType::Promo);
}

void PromoPanelController::Show() {
    if (Text* version = buildVersionText.Get())
        version->SetText(builVersionPrefixString + AppInfo::Version());
    if (GameObject* container = panelContainer.Get()) container->SetActive(true);
    Slider* slider = loadingSlider.Get();
    if (!slider) return;
    slider->SetValue(0);
    filling_.Kill();
    Ref<Slider> bar(slider);
    filling_ = Tweens::To([bar] { return bar.Get() ? bar.Get()->Value() : 0.0f; },
                          [bar](float v) {
                              if (Slider* s = bar.Get()) s->SetValue(v);
                          },
                          1.0f, fillingTime)
                   .SetLink(this)
                   .OnComplete([this] { BarFilled(); });
}

void PromoPanelController::Hide() {
    if (GameObject* container = panelContainer.Get()) container->SetActive(false);
}

void PromoPanelController::BarFilled() {
    playerStorageSO->LoadPlayer();
}

void PromoPanelController::DeclareWiring(WiringCheck& check) const {
    check.Require("PromoPanelController.playerStorageSO", playerStorageSO != nullptr);
}

} // namespace jm
