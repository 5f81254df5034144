#include "game/result/ScreenshotController.h"

#include "engine/core/Log.h"
#include "engine/image/Png.h"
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

void ScreenshotController::Awake() {
    if (dependencyContainerSO) dependencyContainerSO->screenshotController = this;
}

void ScreenshotController::TakeScreenshot() {
    Camera* camera = m_Camera.Get();
    if (!camera || !dependencyContainerSO) {
        Log::Warning("screenshot: no capture camera or registry; nothing captured");
        return;
    }
    const Rect rect(0, 0, capture::PictureSize, capture::PictureSize);
    currentTexture = SaveScreenshot(*camera, rect);
    const LevelNameType level = dependencyContainerSO->currentLevelName;
    currentSprite = LoadSprite(ToString(level));
    if (playerStorageSO) playerStorageSO->AddLevelScreenshot(level, currentSprite);
}

std::shared_ptr<Texture2D> ScreenshotController::SaveScreenshot(Camera& camera, const Rect& rect) {
    const int width = static_cast<int>(rect.width), height = static_cast<int>(rect.height);
    std::shared_ptr<Texture2D> texture = capture::RenderToTexture(camera, width, height);
    if (!texture) return nullptr;
    const LevelNameType level =
        dependencyContainerSO ? dependencyContainerSO->currentLevelName : LevelNameType::Pear;
    const std::filesystem::path path = ScreenshotPath(ToString(level));
    if (SavePng(path, texture->ToImage()))
        Log::Info("截屏了一张照片: %s", path.string().c_str());
    else
        Log::Warning("screenshot: cannot write %s; the level keeps its previous picture",
                     path.string().c_str());
    return texture;
}

std::shared_ptr<Sprite> ScreenshotController::LoadSprite(std::string_view levelName) {
    if (levelName.empty()) return nullptr;
    // A missing file is no picture; a file that does not decode is logged and is no picture either.
    return jm::LoadSprite(ScreenshotPath(levelName));
}

std::shared_ptr<Sprite> ScreenshotController::ConvertTextureToSprite(std::shared_ptr<Texture> texture) {
    return Sprite::Create(std::move(texture));
}

} // namespace jm
