/*
 * Offers the rating popup after a finished level and records the reply. LevelFinishAction arms
 * levelFinished_; the next request for the main panel uses it up and runs ShouldOffer. If that
 * agrees, Update stamps the offer time and requests the popup, and a button press ends in Answer,
 * which saves, reports and hides.
 */
#include "game/ui/RatePopupController.h"

#include "engine/core/GameObject.h"
#include "engine/platform/OpenUrl.h"
#include "engine/ui/Button.h"
#include "game/foundation/GameManager.h"
#include "game/foundation/GameStorage.h"
#include "game/profile/PlayerStorage.h"
#include "game/services/SoundManager.h"
#include "game/ui/UIController.h"

#include <chrono>

namespace jm {
namespace {

constexpr std::int64_t TicksPerSecond = 10'000'000; // file-time ticks

std::int64_t Now() {
    return JsonDateTime(std::chrono::system_clock::now()).value;
}

} // namespace

void RatePopupController::Awake() {
    Init();
    auto wire = [this](Ref<Button>& ref, RateUsResultType result) {
        if (Button* b = ref.Get()) {
            b->onClick.RemoveAllListeners();
            b->onClick.AddListener([this, result] { Answer(result); });
        }
    };
    wire(goodButton, RateUsResultType::Rate);
    wire(notGoodButton, RateUsResultType::NoRate);
    wire(closeButton, RateUsResultType::Close);
}

void RatePopupController::OnEnable() {
    Listen<&RatePopupController::OnLevelFinished>(GameManager::LevelFinishAction);
    Listen<&RatePopupController::OnPanelAlone>(UIController::ShowUIPanelAloneAction);
}

void RatePopupController::Show() {
    if (GameObject* c = panelContainer.Get()) c->SetActive(true);
}

void RatePopupController::Hide() {
    if (GameObject* c = panelContainer.Get()) c->SetActive(false);
}

bool RatePopupController::Visible() const {
    const GameObject* c = panelContainer.Get();
    return c && c->ActiveInHierarchy();
}

bool RatePopupController::ShouldOffer(std::int64_t now) const {
    const Player& player = playerStorageSO->ConcretePlayer();
    if (player.IsRateUs()) return false;
    const GameBaseParameters& p = gameStorageSO->GameBaseParameters();
    if (static_cast<int>(player.LevelScreenshots().size()) < p.PlayerLevelToRateUs()) return false;
    const std::int64_t last = player.DateLastRateTry().value;
    // A last value of 0 means no offer yet and skips the wait. Otherwise the delta is turned into
    // ticks: 86400 seconds become 864,000,000,000, which needs 64-bit arithmetic.
    return last == 0 || now - last >= static_cast<std::int64_t>(p.ReRateUsDelta()) * TicksPerSecond;
}

void RatePopupController::OnPanelAlone(UIPanelType type) {
    // Other panels leave the flag set, so a panel shown between the level's end and the list
    // doesn't lose the offer.
    if (type != UIPanelType::Main || !levelFinished_) return;
    // Dropped whatever ShouldOffer says: one finished level earns one check.
    levelFinished_ = false;
    // Next frame: the panel manager hides every other panel in this same request.
    offerNextFrame_ = ShouldOffer(Now());
}

void RatePopupController::Update() {
    if (!offerNextFrame_) return;
    offerNextFrame_ = false;
    // Must read the date before the next line overwrites it, or a first offer would also be
    // reported as a retry.
    offeredBefore_ = offeredBefore_ || playerStorageSO->ConcretePlayer().DateLastRateTry().value != 0;
    playerStorageSO->ConcretePlayer().SetDateLastRateTry(JsonDateTime::FromValue(Now()));
    UIController::ShowUIPanelAlongAction.Raise(UIPanelType::PU_RateUs);
}

void RatePopupController::Answer(RateUsResultType result) {
    SoundManager::PlaySomeSoundOnce.Raise(SoundType::ButtonClick);
    if (result == RateUsResultType::Rate) OpenUrl(storeUrl + packageIdentifier);
    // Only Rate sets the lasting flag; after NoRate or Close the popup can return once the delta
    // has passed. It is set before SavePlayer, so the saved record includes it.
    if (result == RateUsResultType::Rate) playerStorageSO->ConcretePlayer().SetIsRateUs(true);
    playerStorageSO->SavePlayer();
    Metrica::RateUsEvent(offeredBefore_ ? RateUsReason::after_pause_retry : RateUsReason::new_player, result);
    Hide();
}

void RatePopupController::DeclareWiring(WiringCheck& check) const {
    check.Require("RatePopupController.playerStorageSO", playerStorageSO != nullptr);
    check.Require("RatePopupController.gameStorageSO", gameStorageSO != nullptr);
}

} // namespace jm
