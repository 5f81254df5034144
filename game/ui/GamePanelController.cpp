/*
 * Runs the screen of a level from its display to the hand-over to the box. Show rebuilds and
 * shuffles the palette and requests the matching camera view and syringe colour. Syringe events
 * then switch the controls, and a held inject button drives the syringe and the fluid until its
 * release. The dependency container is the shared state: it supplies the level name, syringe and
 * chosen colour, and it points back at this panel's palette list.
 */
#include "game/ui/GamePanelController.h"

#include "engine/core/Format.h"
#include "engine/core/GameObject.h"
#include "engine/core/Random.h"
#include "engine/core/Scene.h"
#include "engine/core/Transform.h"
#include "engine/render/Sprite.h"
#include "engine/ui/Button.h"
#include "engine/ui/EventTrigger.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/ScrollRect.h"
#include "engine/ui/Text.h"
#include "engine/ui/UiImage.h"
#include "game/foundation/ColorsStorage.h"
#include "game/foundation/GameManager.h"
#include "game/foundation/GameStorage.h"
#include "game/foundation/LevelStorage.h"
#include "game/level/BoxController.h"
#include "game/level/JellyPieceController.h"
#include "game/level/SyringeController.h"
#include "game/paint/Fluid.h"
#include "game/physics/JellyPhysics.h"
#include "game/result/ScreenshotController.h"
#include "game/services/CameraController.h"
#include "game/services/ParticleController.h"
#include "game/services/SoundManager.h"
#include "game/services/VibrationController.h"
#include "game/ui/ItemColorDisplayer.h"
#include "game/ui/UIController.h"

#include <algorithm>
#include <vector>

namespace jm {

namespace {

void PlayOnce(SoundType sound) {
    SoundManager::PlaySomeSoundOnce.Raise(sound);
}

void SetObjectActive(const Component* c, bool active) {
    if (c) c->GetGameObject().SetActive(active);
}

} // namespace

void GamePanelController::Awake() {
    Init();
    // Old listeners are removed first, so each button ends up with exactly one handler.
    auto wire = [](Ref<Button>& button, auto handler) {
        if (Button* b = button.Get()) {
            b->onClick.RemoveAllListeners();
            b->onClick.AddListener(handler);
        }
    };
    wire(finishLevelButton, [this] { FinishLevel(); });
    wire(refreshButton, [this] { RefreshLevel(); });
    wire(homeButton, [this] { GoHome(); });
    // Injection lasts as long as the press, so this button needs separate down and up entries
    // instead of a click.
    if (EventTrigger* trigger = setColorButton.Get()) {
        trigger->Triggers().clear();
        trigger->AddEntry(EventTriggerType::PointerDown,
                          [this](const UiPointerEventData&) { ColorButtonDown(); });
        trigger->AddEntry(EventTriggerType::PointerUp,
                          [this](const UiPointerEventData&) { ColorButtonUp(); });
    }
}

void GamePanelController::OnEnable() {
    Listen<&GamePanelController::ColorsRectStatus>(SyringeController::SyringeDisplayStatusAction);
    Listen<&GamePanelController::SyringeMoverPanelStatus>(SyringeController::SyringeDisplayStatusAction);
    Listen<&GamePanelController::SetColorButtonStatus>(SetColorButtonStatusAction);
    Listen<&GamePanelController::FinishLevelButtonStatus>(FinishLevelButtonStatusAction);
}

const Level* GamePanelController::CurrentLevel() const {
    return levelStorageSO->FindLevel(dependencyContainerSO->currentLevelName);
}

void GamePanelController::Show() {
    if (GameObject* c = panelContainer.Get()) c->SetActive(true);
    // The palette must be rebuilt before the colour reload further down, which reads the first
    // entry after the shuffle.
    SetPaintColorsToPanel();
    // A level starts with injection disabled and the finish button hidden, whatever state the
    // previous one left.
    SetColorButtonStatusAction.Raise(false);
    FinishLevelButtonStatusAction.Raise(false);
    const GameBaseParameters& p = gameStorageSO->GameBaseParameters();
    CameraController::SetCameraPositionFromCoordinate.Raise(p.PuzzleCameraPosition(),
                                                            p.PuzzleCameraRotation(), false, nullptr);
    const Level* level = CurrentLevel();
    if (UiImage* image = exampleImage.Get())
        image->SetSprite(level && level->ExampleScreenshot()
                             ? ScreenshotController::ConvertTextureToSprite(level->ExampleScreenshot())
                             : nullptr);
    if (Text* label = levelText.Get())
        label->SetText(FormatText(levelNumberFormat, LevelNumber(dependencyContainerSO->currentLevelName)));
    // Loads the syringe with the colour of the first entry, the one SelectFirstColor picks as
    // well; an empty palette or a colour without a record sends no reload.
    if (!colorDisplayersList.empty()) {
        const ItemColorDisplayer* first = colorDisplayersList.front().Get();
        const PieceColor* record = first ? colorsStorageSO->FindColor(first->ColorType()) : nullptr;
        if (record) SyringeController::ReloadColorAction.Raise(record->color);
    }
    CorrectScroll();
}

void GamePanelController::Hide() {
    if (GameObject* c = panelContainer.Get()) c->SetActive(false);
}

// Clears the old entries, then adds one per distinct colour: pieces coloured A, B, A with
// additional colours B, C give A, B, C before the shuffle. Without a level, a parent or a template
// the palette stays empty.
void GamePanelController::SetPaintColorsToPanel() {
    for (const Ref<ItemColorDisplayer>& ref : colorDisplayersList)
        if (ItemColorDisplayer* entry = ref.Get()) {
            entry->GetGameObject().SetActive(false); // takes no room in the layout from now on
            GetScene().Destroy(&entry->GetGameObject());
        }
    colorDisplayersList.clear();

    const Level* level = CurrentLevel();
    RectTransform* parent = colorsParent.Get();
    if (level && parent && colorDisplayerTemplate) {
        auto add = [&](ColorType type) {
            for (const Ref<ItemColorDisplayer>& ref : colorDisplayersList)
                if (ref && ref->ColorType() == type) return;
            ItemColorDisplayer* entry =
                colorDisplayerTemplate.Instantiate(GetScene(), &parent->GetTransform());
            entry->SetColorType(type);
            colorDisplayersList.emplace_back(entry);
        };
        for (const Piece& piece : level->PiecesList())
            add(piece.ColorType());
        for (ColorType type : level->AdditionalColorsList())
            add(type);
    }
    MixPositions();
    // Publishes the address of the member list, not a copy, so later rebuilds show through the
    // same pointer.
    dependencyContainerSO->colorDisplayersList = &colorDisplayersList;
}

// Draws a random permutation of the indices and hands out the old colours by it. With colours A,
// B, C and draws 2, 2, 0, 1 the repeated 2 is dropped, the permutation is 2, 0, 1 and the entries
// become C, A, B. With no entries neither loop runs.
void GamePanelController::MixPositions() {
    const int n = static_cast<int>(colorDisplayersList.size());
    std::vector<int> permutation;
    std::vector<ColorType> oldColors;
    permutation.reserve(static_cast<std::size_t>(n));
    for (int i = 0; i < n; ++i) {
        int r = Random::Global().Range(0, n);
        while (std::find(permutation.begin(), permutation.end(), r) != permutation.end())
            r = Random::Global().Range(0, n);
        permutation.push_back(r);
        const ItemColorDisplayer* entry = colorDisplayersList[static_cast<std::size_t>(i)].Get();
        // A missing entry still adds a colour, which keeps oldColors aligned with the indices. The
        // colours are copied because the next loop overwrites them in the entries.
        oldColors.push_back(entry ? entry->ColorType() : ColorType::Alpha);
    }
    for (int i = 0; i < n; ++i) {
        ItemColorDisplayer* entry = colorDisplayersList[static_cast<std::size_t>(i)].Get();
        if (!entry) continue;
        entry->SetColorType(oldColors[static_cast<std::size_t>(permutation[static_cast<std::size_t>(i)])]);
        if (const PieceColor* record = colorsStorageSO->FindColor(entry->ColorType()))
            entry->SetColorImage(record->uiColor);
    }
}

// Disabling blocks new presses through canPushButton, dims the picture and restores its released
// look. It leaves pressHeld_ alone, so a press in progress still gets its release steps.
void GamePanelController::SetColorButtonStatus(bool status) {
    if (UiImage* image = setColorImage.Get()) {
        if (!status && colorButtonNotPressed) image->SetSprite(colorButtonNotPressed);
        image->SetAlpha(status ? 1.0f : 0.5f);
    }
    canPushButton = status;
}

void GamePanelController::FinishLevelButtonStatus(bool status) {
    SetObjectActive(finishLevelButton.Get(), status);
}

void GamePanelController::ColorsRectStatus(bool status) {
    SetObjectActive(colorsRect.Get(), status);
    SetObjectActive(exampleRect.Get(), status);
    SetObjectActive(setColorButton.Get(), status);
    if (status) StartCoroutine(SelectFirstColor());
}

Task GamePanelController::SelectFirstColor() {
    co_await WaitForSeconds(0.03f);
    // Tested after the wait, because the palette may have been rebuilt or emptied meanwhile.
    if (colorDisplayersList.empty()) co_return;
    ItemColorDisplayer* first = colorDisplayersList.front().Get();
    if (!first) co_return;
    // ColorButtonUp looks up the colour by this type, so it has to match the selected entry.
    dependencyContainerSO->currentColorType = first->ColorType();
    first->SetColorSize();
    if (SyringeController* syringe = dependencyContainerSO->syringeController.Get())
        syringe->SetFullColor(true);
}

void GamePanelController::SyringeMoverPanelStatus(bool status) {
    SetObjectActive(syringeMoverPanel.Get(), status);
}

void GamePanelController::CorrectScroll() {
    if (ScrollRect* scroll = shopScrollRect.Get()) scroll->SetHorizontalNormalizedPosition(-1.0f);
}

void GamePanelController::ColorButtonDown() {
    if (!canPushButton || pressHeld_) return;
    SyringeController* syringe = dependencyContainerSO->syringeController.Get();
    if (!syringe) return;
    // Set only after the guards have passed, so a refused press leaves nothing for ColorButtonUp
    // to undo, and a second pointer down during a held press is ignored.
    pressHeld_ = true;
    syringe->SetButtonPressed(true);
    if (UiImage* image = setColorImage.Get(); image && colorButtonPressed)
        image->SetSprite(colorButtonPressed);
    PlayOnce(SoundType::Injection);
    VibrationController::Vibrate(30);
    JellyPieceController::ChangeColorAction.Raise();
    syringe->ColorPress();
}

void GamePanelController::ColorButtonUp() {
    // Matched to its press, not to the button's state: the contact may have ended (and disabled the
    // button) while it was held, and the syringe must still stop pressing.
    if (!pressHeld_) return;
    // Cleared before the release steps run, so a second call returns early.
    pressHeld_ = false;
    SyringeController* syringe = dependencyContainerSO->syringeController.Get();
    if (syringe) syringe->SetButtonPressed(false);
    if (UiImage* image = setColorImage.Get(); image && colorButtonNotPressed)
        image->SetSprite(colorButtonNotPressed);
    const PieceColor* record = colorsStorageSO->FindColor(dependencyContainerSO->currentColorType);
    // The flag false ends the injection. A colour type without a record falls back to white, so
    // the event is raised either way.
    Fluid::StartInjectionAction.Raise(false, record ? record->color : Color::White());
    if (syringe) syringe->ColorPressPause();
}

void GamePanelController::FinishLevel() {
    PlayOnce(SoundType::ButtonClick);
    JellyPhysics::DisablePhysicsAction.Raise();
    StartCoroutine(FinishingSequence());
}

Task GamePanelController::FinishingSequence() {
    // Lets the current frame finish first. The picture is then taken before the syringe, the
    // particles and the camera change the view.
    co_await WaitForEndOfFrame();
    DependencyContainer* registry = dependencyContainerSO;
    if (ScreenshotController* shot = registry->screenshotController.Get()) shot->TakeScreenshot();
    if (SyringeController* syringe = registry->syringeController.Get()) syringe->SetStartPosition();
    if (GameObject* box = registry->jellyesContainer.Get())
        ParticleController::PlayWorldspaceParticleAction.Raise(
            ParticleType::DoneLevel, box->GetTransform().Position(), box->GetTransform().EulerAngles());
    const GameBaseParameters& p = gameStorageSO->GameBaseParameters();
    // Closing the box travels as a callback with the camera request, so this coroutine does not
    // wait for the move.
    CameraController::SetCameraPositionFromCoordinate.Raise(
        p.BaseCameraPosition(), p.BaseCameraRotation(), true,
        [close = BoxController::CloseBoxAction.Handlers()] { close(); });
    // Through its two listeners here, this one event hides the palette, the example, the inject
    // button and the stick area.
    SyringeController::SyringeDisplayStatusAction.Raise(false);
    FinishLevelButtonStatusAction.Raise(false);
}

void GamePanelController::RefreshLevel() {
    PlayOnce(SoundType::ButtonClick);
    UIController::ShowUIPanelAloneAction.Raise(UIPanelType::Game);
    // The level is prepared before it is started, and both follow the request to show the panel.
    GameManager::PrepereLevelAction.Raise();
    GameManager::LevelStartAction.Raise();
}

void GamePanelController::GoHome() {
    PlayOnce(SoundType::ButtonClick);
    UIController::ShowUIPanelAloneAction.Raise(UIPanelType::Main);
}

// These four are used without null tests in this class; the scene references are tested where they
// are used and may stay unset.
void GamePanelController::DeclareWiring(WiringCheck& check) const {
    check.Require("GamePanelController.dependencyContainerSO", dependencyContainerSO != nullptr);
    check.Require("GamePanelController.levelStorageSO", levelStorageSO != nullptr);
    check.Require("GamePanelController.gameStorageSO", gameStorageSO != nullptr);
    check.Require("GamePanelController.colorsStorageSO", colorsStorageSO != nullptr);
}

// The registry points at this panel's palette list; it must not outlive it.
void GamePanelController::OnDestroy() {
    // Withdraws only this panel's own list; a list that another panel has registered since then
    // stays in place.
    if (dependencyContainerSO->colorDisplayersList == &colorDisplayersList)
        dependencyContainerSO->colorDisplayersList = nullptr;
}

} // namespace jm
