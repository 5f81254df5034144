#include "game/result/ScreenshotController.h"

#include "engine/core/Log.h"
#include "engine/image/PngSaveJob.h"
#include "engine/platform/DataFolder.h"
#include "engine/render/Camera.h"
#include "engine/render/Sprite.h"
#include "engine/render/Texture.h"
#include "game/foundation/DependencyContainer.h"
#include "game/profile/PlayerStorage.h"
#include "game/result/CaptureCamera.h"

namespace jm {

std::filesystem::path ScreenshotController::ScreenshotPath(std::string_view levelName) {
    // Joined as text: the doubled separator is part of the name the game has always used.
    return DataFolder::Path().string() + "//ScreenshotPreview" + std::string(levelName) + ".png";
}

struct ScreenshotController::PendingSave {
    std::unique_ptr<PngSaveJob> job;
    LevelNameType level = LevelNameType::Pear;
    bool record = false; // a TakeScreenshot: sprite, record entry and callbacks follow
    std::vector<SavedCallback> callbacks;
};

ScreenshotController::ScreenshotController() = default;
ScreenshotController::~ScreenshotController() = default;

void ScreenshotController::Awake() {
    dependencyContainerSO->screenshotController = this;
}

void ScreenshotController::Update() {
    if (pending_ && pending_->job->Done()) HandBack();
}

void ScreenshotController::OnDestroy() {
    // The picture is the player's: it is finished and recorded even when the scene goes away.
    FinishPendingSave();
}

void ScreenshotController::TakeScreenshot() {
    TakeScreenshot(nullptr);
}

void ScreenshotController::TakeScreenshot(SavedCallback onSaved) {
    const Rect rect(0, 0, capture::PictureSize, capture::PictureSize);
    currentTexture = Capture(*m_Camera, rect, true);
    if (pending_) {
        pending_->record = true;
        if (onSaved) pending_->callbacks.push_back(std::move(onSaved));
        return;
    }
    // Nothing was captured: the level keeps its previous picture, read back as before.
    const LevelNameType level = dependencyContainerSO->currentLevelName;
    currentSprite = LoadSprite(ToString(level));
    playerStorageSO->AddLevelScreenshot(level, currentSprite);
    if (onSaved) onSaved(currentSprite);
    ScreenshotSavedAction.Raise(currentSprite);
}

std::shared_ptr<Texture2D> ScreenshotController::SaveScreenshot(Camera& camera, const Rect& rect) {
    return Capture(camera, rect, false);
}

std::shared_ptr<Texture2D> ScreenshotController::Capture(Camera& camera, const Rect& rect, bool readBack) {
    FinishPendingSave(); // one file at a time, in the order they were taken
    const int width = static_cast<int>(rect.width), height = static_cast<int>(rect.height);
    std::shared_ptr<Texture2D> texture = capture::RenderToTexture(camera, width, height);
    if (!texture) return nullptr;
    // Saturated dye shows as its jelly colour to the byte, as in the level's example picture.
    capture::SaturateToJellyColors(*texture, *colorsStorageSO);
    const LevelNameType level = dependencyContainerSO->currentLevelName;
    pending_ = std::make_unique<PendingSave>();
    pending_->level = level;
    pending_->job = PngSaveJob::Start(ScreenshotPath(ToString(level)), texture->ToImage(), readBack);
    return texture;
}

bool ScreenshotController::SavePending() const {
    return pending_ != nullptr;
}

void ScreenshotController::FinishPendingSave() {
    if (!pending_) return;
    pending_->job->Wait();
    HandBack();
}

void ScreenshotController::HandBack() {
    // Taken out first: a callback may take the next picture.
    const std::unique_ptr<PendingSave> done = std::move(pending_);
    const std::string path = done->job->Path().string();
    if (done->job->Written())
        Log::Info("截屏了一张照片: %s", path.c_str());
    else
        Log::Warning("screenshot: cannot write %s; the level keeps its previous picture", path.c_str());
    if (!done->record) return;
    // The sprite is what the file holds: read back by the worker, or (when the write failed) the
    // level's previous file, read here.
    if (done->job->ReadBack()) {
        std::shared_ptr<Texture2D> texture = Texture2D::FromImage(*done->job->ReadBack());
        if (texture) texture->SetName(done->job->Path().filename().string());
        currentSprite = texture ? Sprite::Create(std::move(texture)) : nullptr;
    } else {
        currentSprite = LoadSprite(ToString(done->level));
    }
    playerStorageSO->AddLevelScreenshot(done->level, currentSprite);
    for (const SavedCallback& callback : done->callbacks)
        callback(currentSprite);
    ScreenshotSavedAction.Raise(currentSprite);
}

std::shared_ptr<Sprite> ScreenshotController::LoadSprite(std::string_view levelName) {
    if (levelName.empty()) return nullptr;
    // A missing file is no picture; a file that does not decode is logged and is no picture either.
    return jm::LoadSprite(ScreenshotPath(levelName));
}

std::shared_ptr<Sprite> ScreenshotController::ConvertTextureToSprite(std::shared_ptr<Texture> texture) {
    return Sprite::Create(std::move(texture));
}

void ScreenshotController::DeclareWiring(WiringCheck& check) const {
    check.Require("ScreenshotController.dependencyContainerSO", dependencyContainerSO != nullptr);
    check.Require("ScreenshotController.playerStorageSO", playerStorageSO != nullptr);
    check.Require("ScreenshotController.colorsStorageSO", colorsStorageSO != nullptr);
    check.Require("ScreenshotController.m_Camera", static_cast<bool>(m_Camera));
}

} // namespace jm
