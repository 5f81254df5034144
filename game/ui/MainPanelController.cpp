/*
 * Chooses the first screen after the player record loads and keeps the level list in step with the
 * picture files. Show rebuilds the entries and publishes the list through the dependency
 * container. FillEntry draws an entry from the thumbnail cache and the player record, raising
 * picturesPending_ while its picture is still decoding. Update polls the cache and refills the
 * entries until that flag stays down.
 */
#include "game/ui/MainPanelController.h"

#include "engine/core/GameObject.h"
#include "engine/core/Scene.h"
#include "engine/ui/Button.h"
#include "engine/ui/ScrollRect.h"
#include "game/foundation/GameManager.h"
#include "game/foundation/LevelStorage.h"
#include "game/profile/PlayerStorage.h"
#include "game/result/ScreenshotController.h"
#include "game/services/SoundManager.h"
#include "game/ui/LevelDisplayer.h"
#include "game/ui/LevelStarter.h"
#include "game/ui/ThumbnailCache.h"
#include "game/ui/UIController.h"

namespace jm {

void MainPanelController::Awake() {
    Init();
    if (Button* b = levelsButton.Get()) {
        b->onClick.RemoveAllListeners();
        b->onClick.AddListener([this] {
            SoundManager::PlaySomeSoundOnce.Raise(SoundType::ButtonClick);
            CorrectScroll();
        });
    }
}

void MainPanelController::OnEnable() {
    Listen<&MainPanelController::ShowMain>(GameManager::PlayerLoadedAction);
    Listen<&MainPanelController::PrefetchThumbnails>(GameManager::GameStartAction);
}

void MainPanelController::ShowMain() {
    if (directStartLevel && *directStartLevel) {
        // Copied out before the reset empties the optional. Clearing it makes the request count
        // once, so a later ShowMain decides by the player's results.
        const LevelNameType level = **directStartLevel;
        directStartLevel->reset();
        StartLevel(*dependencyContainerSO, level);
        return;
    }
    if (!playerStorageSO->ConcretePlayer().LevelScreenshots().empty()) {
        UIController::ShowUIPanelAloneAction.Raise(UIPanelType::Main);
        return;
    }
    StartLevel(*dependencyContainerSO, LevelNameType::Pear);
}

void MainPanelController::Show() {
    if (GameObject* container = panelContainer.Get()) container->SetActive(true);
    PrepareLevelDisplayers();
}

void MainPanelController::Hide() {
    if (GameObject* container = panelContainer.Get()) container->SetActive(false);
}

void MainPanelController::CorrectScroll() {
    if (ScrollRect* scroll = shopScrollRect.Get()) scroll->StopMovement();
    if (RectTransform* grid = gridParrent.Get()) grid->SetAnchoredPosition({0, 0});
}

void MainPanelController::PrefetchThumbnails() {
    if (!thumbnails) return;
    // The returned states are dropped: these requests only warm the cache, and FillEntry asks
    // again for the same paths.
    for (const Level& level : levelStorageSO->LevelsList())
        thumbnails->Request(ScreenshotController::ScreenshotPath(ToString(level.LevelName())));
}

void MainPanelController::PrepareLevelDisplayers() {
    for (Ref<LevelDisplayer>& entry : levelDisplayers)
        if (LevelDisplayer* d = entry.Get()) Destroy(&d->GetGameObject());
    levelDisplayers.clear();
    if (levelTemplate) {
        Transform* parent = gridParrent ? &gridParrent->GetTransform() : nullptr;
        // Collects finished pictures first, so FillEntry can already see them as Ready.
        if (thumbnails) thumbnails->Poll();
        // Lowered before the loop because FillEntry raises it.
        picturesPending_ = false;
        for (std::size_t i = 0; i < levelStorageSO->LevelsList().size(); ++i) {
            // FillEntry reads levelDisplayers[i], so the entry must be in the list before it is
            // filled; both lists share the index.
            levelDisplayers.emplace_back(levelTemplate.Instantiate(GetScene(), parent));
            FillEntry(i);
        }
    }
    // Points at the member itself, not a copy, so the pointer holds only while this panel exists.
    dependencyContainerSO->currentLevelDisplayers = &levelDisplayers;
}

void MainPanelController::FillEntry(std::size_t i) {
    LevelDisplayer* entry = levelDisplayers[i].Get();
    if (!entry) return;
    const LevelNameType name = levelStorageSO->LevelsList()[i].LevelName();
    const auto path = ScreenshotController::ScreenshotPath(ToString(name));
    const ThumbnailCache::State state =
        thumbnails ? thumbnails->Request(path) : ThumbnailCache::State::NoFile;
    // Failed is left out, so a file that doesn't decode looks like an unplayed level, with its
    // number and the default tint.
    const bool played = state == ThumbnailCache::State::Ready || state == ThumbnailCache::State::Pending;
    if (!played) {
        entry->SetParameters(name, nullptr, 0, false, colorDefaultLevel, static_cast<int>(i) + 1);
        return;
    }
    // A picture without a record entry (the game ended before the record was saved) counts as
    // played with no stars yet.
    const Screenshot* result = playerStorageSO->ConcretePlayer().FindLevelScreenshot(name);
    const int stars = result ? result->StarCount() : 0;
    if (state == ThumbnailCache::State::Pending) picturesPending_ = true;
    // Being played implies a cache, so thumbnails is not null here. While Pending, Get returns the
    // previously decoded picture of a rewritten file, or null if there is none. The shown number
    // is one-based: index 0 gives 1.
    entry->SetParameters(name, thumbnails->Get(path), stars, true, colorLevel, static_cast<int>(i) + 1);
}

void MainPanelController::Update() {
    if (!thumbnails) return;
    thumbnails->Poll();
    if (!picturesPending_) return;
    // Pictures that arrived after the list was built go into their entries (whoever handed them
    // over); entries still waiting keep the flag up.
    picturesPending_ = false;
    for (std::size_t i = 0; i < levelDisplayers.size(); ++i)
        FillEntry(i);
}

void MainPanelController::DeclareWiring(WiringCheck& check) const {
    check.Require("MainPanelController.dependencyContainerSO", dependencyContainerSO != nullptr);
    check.Require("MainPanelController.playerStorageSO", playerStorageSO != nullptr);
    check.Require("MainPanelController.levelStorageSO", levelStorageSO != nullptr);
}

} // namespace jm
