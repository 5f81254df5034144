#pragma once
// The game panel: the screen of a running level. It shows the level number and the example
// picture, holds the colour palette (one entry per distinct colour of the level's pieces, then per
// distinct additional colour, shuffled, rebuilt on every Show), the inject button that is held to
// press jelly out of the syringe, and the finish, refresh and home buttons. The finish button runs
// the finishing sequence: photograph the result, send the syringe home, move the camera to the base
// view and hand over to the box, whose end opens the level-result panel.
//
// Every press of the inject button that was accepted is answered by the release steps exactly once:
// at the release, or when the button or the panel is switched off while it is held, even when the
// syringe's contact ended (and disabled the button) during the press.

#include "engine/core/Component.h"
#include "engine/core/Coroutine.h"
#include "engine/core/Event.h"
#include "engine/core/Object.h"
#include "engine/core/Prefab.h"
#include "engine/math/Math.h"
#include "game/foundation/DependencyContainer.h"
#include "game/ui/IInterfacePanel.h"

#include <memory>
#include <string>

namespace jm {

class Button;
class ColorsStorage;
class EventTrigger;
class GameStorage;
class LevelStorage;
class RectTransform;
class ScrollRect;
class Sprite;
class Text;
class UiImage;
struct Level;

class GamePanelController : public Component, public IInterfacePanel {
public:
    void DeclareWiring(WiringCheck& check) const override;
    // Editor-set.
    DependencyContainer* dependencyContainerSO = nullptr;
    LevelStorage* levelStorageSO = nullptr;
    GameStorage* gameStorageSO = nullptr;
    ColorsStorage* colorsStorageSO = nullptr;
    UIPanelType uiPanelType = UIPanelType::Game;
    Ref<GameObject> panelContainer;
    Ref<RectTransform> syringeMoverPanel; // the on-screen stick's area
    Ref<ScrollRect> shopScrollRect;       // the palette's horizontal scroll view
    Ref<RectTransform> gridParrent;       // held; not used
    Ref<RectTransform> colorsRect;        // the palette strip
    Ref<EventTrigger> setColorButton;     // the inject button
    Ref<UiImage> setColorImage;           // its picture
    Ref<Button> finishLevelButton;
    Prefab<ItemColorDisplayer> colorDisplayerTemplate; // cloned for each palette entry
    Ref<RectTransform> colorsParent;                   // parent of the entries; its layout orders them
    Ref<RectTransform> exampleRect;                    // frame of the example picture
    Ref<UiImage> exampleImage;
    Ref<Text> levelText;
    std::string levelNumberFormat = "Level {0}";
    Ref<Button> refreshButton;
    Ref<Button> homeButton;
    std::shared_ptr<Sprite> colorButtonPressed;
    std::shared_ptr<Sprite> colorButtonNotPressed;

    // Enable or disable the inject button (the syringe tip's contact with the colour button volume).
    static inline Event<bool> SetColorButtonStatusAction;
    // Show or hide the finish button (true once every piece is coloured).
    static inline Event<bool> FinishLevelButtonStatusAction;

    ColorDisplayerList colorDisplayersList; // the palette entries in layout order
    bool canPushButton = false;

    // Panel interface.
    UIPanelType GetUIPanelType() const override { return uiPanelType; }
    void Show() override;
    void Hide() override;

    // Rebuilds the palette from the current level and shuffles it.
    void SetPaintColorsToPanel();
    // Shuffles the entries' colours (the entries stay where they are) and tints their swatches.
    void MixPositions();
    void SetColorButtonStatus(bool status);
    void FinishLevelButtonStatus(bool status);
    void ColorsRectStatus(bool status);
    void SyringeMoverPanelStatus(bool status);
    void CorrectScroll();

    // The inject button's pointer down and up (the trigger's two entries).
    void ColorButtonDown();
    void ColorButtonUp();
    // True between an accepted press of the inject button and its release steps.
    bool PressHeld() const { return pressHeld_; }

    void FinishLevel();
    void RefreshLevel();
    void GoHome();

    void Awake() override;
    void OnDestroy() override;
    void OnEnable() override;

private:
    Task FinishingSequence();
    Task SelectFirstColor();
    const Level* CurrentLevel() const;
    bool pressHeld_ = false;
};

} // namespace jm
