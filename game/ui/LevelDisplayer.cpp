/*
 * Fills one level entry from values its caller supplies and turns a tap into a level start.
 * SetParameters stores the level that OnTap later publishes, so an entry has to be filled before a
 * tap on it means the right level. The same entry can be filled again at any time, with the new
 * values replacing the old look.
 */
#include "game/ui/LevelDisplayer.h"

#include "engine/core/GameObject.h"
#include "engine/render/Sprite.h"
#include "engine/ui/Button.h"
#include "engine/ui/Text.h"
#include "game/foundation/DependencyContainer.h"
#include "game/foundation/GameManager.h"
#include "game/services/SoundManager.h"
#include "game/ui/UIController.h"

#include <string>

namespace jm {

void LevelDisplayer::Awake() {
    if (Button* b = button.Get()) {
        b->onClick.RemoveAllListeners();
        b->onClick.AddListener([this] { OnTap(); });
    }
}

void LevelDisplayer::SetParameters(LevelNameType _levelName, std::shared_ptr<Sprite> _sprite, int starsCount,
                                   bool border, Color color, int levelIndex) {
    levelName_ = _levelName;
    if (UiImage* image = itemImage.Get()) {
        image->SetSprite(std::move(_sprite));
        image->color = color;
    }
    // Number and stars exclude each other: 0 stars with index 7 shows "7", while 2 stars leave the
    // text empty.
    if (Text* index = levelIndexText.Get()) index->SetText(starsCount != 0 ? "" : std::to_string(levelIndex));
    SetStars(starsCount);
    if (UiImage* frame = borderImage.Get())
        (border ? levelPlayedSprite : levelNotPlayedSprite).ApplyTo(*frame);
}

void LevelDisplayer::SetStars(int count) {
    RectTransform* container = starsContainer.Get();
    if (container) container->GetGameObject().SetActive(count != 0);
    if (count == 0) return;
    // Dimming all of them first clears an earlier, higher count; with three images, count 2 gives
    // alphas 1, 1 and 0.5.
    for (Ref<UiImage>& star : starsList)
        if (UiImage* s = star.Get()) s->SetAlpha(0.5f);
    for (int i = 0; i < count && i < static_cast<int>(starsList.size()); ++i)
        if (UiImage* s = starsList[i].Get()) s->SetAlpha(1.0f);
}

void LevelDisplayer::OnTap() {
    SoundManager::PlaySomeSoundOnce.Raise(SoundType::ButtonClick);
    // Set before the events, so their handlers find the tapped level.
    dependencyContainerSO->currentLevelName = levelName_;
    UIController::ShowUIPanelAloneAction.Raise(UIPanelType::Game);
    GameManager::PrepereLevelAction.Raise();
    GameManager::LevelStartAction.Raise();
}

void LevelDisplayer::DeclareWiring(WiringCheck& check) const {
    check.Require("LevelDisplayer.dependencyContainerSO", dependencyContainerSO != nullptr);
}

} // namespace jm
