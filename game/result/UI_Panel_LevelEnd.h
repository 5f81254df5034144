#pragma once
// The level-result panel: shown when the box animation ends (LevelFinishAction). It shows the
// captured result beside the level's example, scores the result against the example pixel by pixel
// (LevelScore.h), counts the percentage up with a sound, shows one to three stars and writes the
// stars into the player's result entry for the level. Its back button returns to the level list.
//
// A picture that cannot be scored (an example without any opaque pixel, a result of another size
// than the example, a missing picture) is logged and scores 0 %, 1 star.

#include "engine/core/Component.h"
#include "engine/core/Object.h"
#include "engine/math/Math.h"
#include "game/ui/IInterfacePanel.h"

#include <memory>
#include <string>
#include <vector>

namespace jm {

class Button;
class DependencyContainer;
class GameStorage;
class LevelStorage;
class PlayerStorage;
class RectTransform;
class Text;
class Texture2D;
class UiImage;

class UI_Panel_LevelEnd : public Component, public IInterfacePanel {
public:
    void DeclareWiring(WiringCheck& check) const override;
    // Editor-set.
    UIPanelType uiPanelType = UIPanelType::LevelResult;
    Ref<GameObject> panelContainer;
    LevelStorage* levelStorageSO = nullptr;
    DependencyContainer* dependencyContainerSO = nullptr;
    PlayerStorage* playerStorageSO = nullptr;
    GameStorage* gameStorageSO = nullptr;
    Ref<UiImage> resultImage;
    Ref<UiImage> exampleImage;
    Ref<Text> percentText;
    Ref<RectTransform> starsContainer;
    std::vector<Ref<UiImage>> starsList; // at least three
    std::string format = "{0}%";
    Ref<Button> backButton;

    std::vector<Color32> firstPix;  // the result's pixels
    std::vector<Color32> secondPix; // the example's pixels
    float samePixelsCount = 0;
    float diffPixelsCount = 0;
    int percent = 0;
    bool inPersentage = false; // true while the percentage counts up

    UIPanelType GetUIPanelType() const override { return uiPanelType; }
    void Show() override;
    void Hide() override;

    // Handler of LevelFinishAction: shows this panel alone and fills it.
    void ShowPanel();
    void FillDataLayout();
    // Scores `result` against `example`, sets percent and the stars, and writes the stars into the
    // player's entry for the current level.
    void CompareTexture(const Texture2D* result, const Texture2D* example);
    static int GetStarCountFromProcent(int percent);
    void SetStars(int count);
    // The percentage text as the count-up shows it.
    std::string FormatPercent(int value) const;

    void Awake() override;
    void OnEnable() override;

private:
    void PercentageTween();
};

} // namespace jm
