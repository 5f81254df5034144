/*
 * Scores the photo of the finished level and presents the outcome. The level-finish event leads to
 * FillDataLayout, which gets hold of the photo and the example, shows both and passes them to
 * CompareTexture. That leaves its result in percent, which PercentageTween then reads, so the
 * order of these calls matters. The pixel lists, counts and percent are members, overwritten by
 * the next comparison; AutoPlayer reads the counts and percent for its log.
 */
#include "game/result/UI_Panel_LevelEnd.h"

#include "engine/core/Format.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/render/Sprite.h"
#include "engine/render/Texture.h"
#include "engine/tween/Tweens.h"
#include "engine/ui/Button.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Text.h"
#include "engine/ui/UiImage.h"
#include "game/foundation/DependencyContainer.h"
#include "game/foundation/GameManager.h"
#include "game/foundation/GameStorage.h"
#include "game/foundation/LevelStorage.h"
#include "game/profile/PlayerStorage.h"
#include "game/result/CaptureCamera.h"
#include "game/result/LevelScore.h"
#include "game/result/ScreenshotController.h"
#include "game/services/SoundManager.h"
#include "game/ui/UIController.h"

namespace jm {

void UI_Panel_LevelEnd::Awake() {
    if (Button* b = backButton.Get()) {
        b->onClick.RemoveAllListeners();
        b->onClick.AddListener([] {
            SoundManager::PlaySomeSoundOnce.Raise(SoundType::ButtonClick);
            UIController::ShowUIPanelAloneAction.Raise(UIPanelType::Main);
        });
    }
    // The working copies are made picture-sized while loading (and keep their memory when cleared):
    // otherwise the first finish of a session faults in 9 MB in the frame that shows this panel.
    const std::size_t picturePixels = static_cast<std::size_t>(capture::PictureSize) * capture::PictureSize;
    firstPix.assign(picturePixels, Color32{});
    secondPix.assign(picturePixels, Color32{});
    firstPix.clear();
    secondPix.clear();
    Init();
}

void UI_Panel_LevelEnd::OnEnable() {
    Listen<&UI_Panel_LevelEnd::ShowPanel>(GameManager::LevelFinishAction);
}

void UI_Panel_LevelEnd::Show() {
    if (GameObject* c = panelContainer.Get()) c->SetActive(true);
}

void UI_Panel_LevelEnd::Hide() {
    if (GameObject* c = panelContainer.Get()) c->SetActive(false);
}

// Showing and filling happen in one call, so code that polls for the visible panel, as AutoPlayer
// does, finds inPersentage already true and waits for the count-up to end.
void UI_Panel_LevelEnd::ShowPanel() {
    UIController::ShowUIPanelAloneAction.Raise(UIPanelType::LevelResult);
    FillDataLayout();
}

void UI_Panel_LevelEnd::FillDataLayout() {
    // The photo may still be with the GPU or the worker, and currentTexture is null from
    // TakeScreenshot until the hand-back. Without this wait a finished level could be scored as
    // having no picture.
    ScreenshotController::FinishPendingSave(dependencyContainerSO);
    const std::shared_ptr<Texture2D>& result = ScreenshotController::currentTexture;
    // An unknown level gives a null example, which CompareTexture turns into 0 %.
    const Level* level = levelStorageSO->FindLevel(dependencyContainerSO->currentLevelName);
    const std::shared_ptr<Texture2D> example = level ? level->ExampleScreenshot() : nullptr;
    if (UiImage* image = resultImage.Get())
        image->SetSprite(result ? ScreenshotController::ConvertTextureToSprite(result) : nullptr);
    if (UiImage* image = exampleImage.Get())
        image->SetSprite(example ? ScreenshotController::ConvertTextureToSprite(example) : nullptr);
    percent = 0;
    // Must come before the tween, which takes percent as its end value when it is created.
    CompareTexture(result.get(), example.get());
    PercentageTween();
}

void UI_Panel_LevelEnd::CompareTexture(const Texture2D* result, const Texture2D* example) {
    // Cleared first so that a missing picture leaves an empty list, not the pixels of the level
    // scored before.
    firstPix.clear();
    secondPix.clear();
    if (result) firstPix.assign(result->Pixels32().begin(), result->Pixels32().end());
    if (example) secondPix.assign(example->Pixels32().begin(), example->Pixels32().end());

    bool scorable = result && example;
    if (!scorable) {
        Log::Warning("result: no %s picture to score; the level scores 0", result ? "example" : "result");
    } else if (result->Width() != example->Width() || result->Height() != example->Height()) {
        // The lists are flat, so equal indices mean equal positions only at equal sizes: index 2
        // is (2, 0) in a 4x2 picture but (0, 1) in a 2x4 one, though both hold 8 pixels.
        Log::Warning("result: the result is %dx%d but the example is %dx%d; the level scores 0",
                     result->Width(), result->Height(), example->Width(), example->Height());
        scorable = false;
    }
    PixelCounts counts;
    if (scorable) counts = score::ComparePixels(firstPix, secondPix);
    // A float holds whole numbers exactly up to 16,777,216, well above the 1,166,400 pixels of a
    // 1080 x 1080 photo.
    samePixelsCount = static_cast<float>(counts.same);
    diffPixelsCount = static_cast<float>(counts.diff);
    if (scorable && counts.Counted() == 0) {
        Log::Warning("result: the example picture has no opaque pixel; the level scores 0");
        scorable = false;
    }

    if (scorable) {
        const int persentageError = gameStorageSO->GameBaseParameters().PersentageError();
        percent = score::ShownPercent(score::RawScore(samePixelsCount, diffPixelsCount, persentageError));
    } else {
        percent = 0;
    }
    const int stars = GetStarCountFromProcent(percent);
    // The star row is redrawn only when the player's storage reports success; otherwise it keeps
    // its earlier look.
    if (playerStorageSO->SetLevelStarCount(dependencyContainerSO->currentLevelName, stars)) SetStars(stars);
}

int UI_Panel_LevelEnd::GetStarCountFromProcent(int value) {
    return score::StarsForPercent(value);
}

void UI_Panel_LevelEnd::SetStars(int count) {
    RectTransform* container = starsContainer.Get();
    if (count == 0) {
        if (container) container->GetGameObject().SetActive(false);
        return;
    }
    if (container) container->GetGameObject().SetActive(true);
    // Every star is dimmed before the first ones are lit, which wipes the previous result: a count
    // of 2 with three stars gives 1.0, 1.0, 0.5.
    for (const Ref<UiImage>& star : starsList)
        if (UiImage* image = star.Get()) image->SetAlpha(0.5f);
    for (int i = 0; i < count && i < static_cast<int>(starsList.size()); ++i)
        if (UiImage* image = starsList[static_cast<std::size_t>(i)].Get()) image->SetAlpha(1.0f);
}

std::string UI_Panel_LevelEnd::FormatPercent(int value) const {
    return FormatText(format, value);
}

void UI_Panel_LevelEnd::PercentageTween() {
    // Set before the sound is raised, because the sound gets a predicate that reads this flag and
    // would find it false. The tween's completion clears it.
    inPersentage = true;
    SoundManager::PlaySomeSoundContinuous.Raise(SoundType::Percentage, [this] { return inPersentage; });
    if (Text* label = percentText.Get()) label->SetText(FormatPercent(0));
    Tweens::ValueInt(0, percent, 1.0f,
                     [this](int v) {
                         if (Text* label = percentText.Get()) label->SetText(FormatPercent(v));
                     })
        .SetLink(this)
        .OnComplete([this] { inPersentage = false; });
}

// These four pointers are dereferenced without a null test while scoring, so they have to be
// wired. The Ref fields for the images, texts and buttons are tested at each use and may stay
// unset.
void UI_Panel_LevelEnd::DeclareWiring(WiringCheck& check) const {
    check.Require("UI_Panel_LevelEnd.levelStorageSO", levelStorageSO != nullptr);
    check.Require("UI_Panel_LevelEnd.dependencyContainerSO", dependencyContainerSO != nullptr);
    check.Require("UI_Panel_LevelEnd.playerStorageSO", playerStorageSO != nullptr);
    check.Require("UI_Panel_LevelEnd.gameStorageSO", gameStorageSO != nullptr);
}

} // namespace jm
