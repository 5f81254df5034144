/*
 * Turns a press of the back key into one step back, judged by the last panel shown alone, which
 * Track records. An open popup is tried first, then open settings, then the panel itself.
 */
#include "game/ui/BackKeyController.h"

#include "engine/platform/BackKey.h"
#include "engine/ui/Button.h"
#include "game/services/SoundManager.h"
#include "game/ui/InfoBarController.h"
#include "game/ui/RatePopupController.h"
#include "game/ui/UIController.h"

namespace jm {

void BackKeyController::OnEnable() {
    Listen<&BackKeyController::GoBack>(BackKey::PressedAction);
    Listen<&BackKeyController::Track>(UIController::ShowUIPanelAloneAction);
}

void BackKeyController::GoBack() {
    if (RatePopupController* popup = ratePopup.Get(); popup && popup->Visible()) {
        // Invoking the button runs its usual click listeners; a visible popup without a close
        // button still uses up the key press.
        if (Button* close = popup->closeButton.Get()) close->onClick.Invoke();
        return;
    }
    if (InfoBarController* bar = infoBar.Get(); bar && bar->SettingsOpen()) {
        if (Button* close = bar->closeSettingsButton.Get()) close->onClick.Invoke();
        return;
    }
    if (current_ != UIPanelType::Game && current_ != UIPanelType::LevelResult) return;
    SoundManager::PlaySomeSoundOnce.Raise(SoundType::ButtonClick);
    UIController::ShowUIPanelAloneAction.Raise(UIPanelType::Main);
}

} // namespace jm
