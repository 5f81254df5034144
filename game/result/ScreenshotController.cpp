#include "game/result/ScreenshotController.h"

#include "engine/core/Log.h"
#include "engine/image/PngSaveJob.h"
#include "engine/platform/DataFolder.h"
#include "engine/render/Camera.h"
#include "engine/render/GLState.h"
#include "engine/render/PixelReadback.h"
#include "engine/render/RenderTexture.h"
#include "engine/render/Sprite.h"
#include "engine/render/Texture.h"
#include "game/foundation/DependencyContainer.h"
#include "game/profile/PlayerStorage.h"
#include "game/result/CaptureCamera.h"

#include <algorithm>
#include <span>
#include <vector>

namespace jm {

std::filesystem::path ScreenshotController::ScreenshotPath(std::string_view levelName) {
    // Joined as text: the doubled separator is part of the name the game has always used.
    return DataFolder::Path().string() + "//ScreenshotPreview" + std::string(levelName) + ".png";
}

// A photo on its way to its file: read back from the GPU over a frame or more, then saturated,
// encoded and written on the worker, then handed back on the main thread.
struct ScreenshotController::PendingSave {
    // The saturated pixels (rows bottom-up), filled on the worker and taken over by the texture.
    struct Picture {
        int width = 0, height = 0;
        std::vector<Color32> pixels;
    };

    explicit PendingSave(PixelReadback& reading) : reading(reading) {}

    // The controller's: mapped while the worker reads the pixels from it; let go at the hand-back
    // (after the job), its buffer kept for the next photo.
    PixelReadback& reading;
    std::vector<Color32> jellyColors; // what the worker saturates to
    std::shared_ptr<Picture> picture;
    std::unique_ptr<PngSaveJob> job;    // null until the pixels are back (and when they never come)
    std::shared_ptr<Texture2D> texture; // a synchronous capture's picture, made on the caller's thread
    LevelNameType level = LevelNameType::Pear;
    bool readBackFile = false; // the worker also decodes the written file (for currentSprite)
    bool record = false;       // a TakeScreenshot: texture, sprite, record entry and callbacks follow
    std::vector<SavedCallback> callbacks;
};

namespace {

// A photo on its way reads its pixels where the read-back buffer lies mapped, and the buffer goes
// with its context: a context that goes away first finishes every photo still on its way.
std::vector<ScreenshotController*>& LiveControllers() {
    static std::vector<ScreenshotController*> live;
    return live;
}

void Forget(ScreenshotController* controller) {
    std::erase(LiveControllers(), controller);
}

} // namespace

ScreenshotController::ScreenshotController() : reading_(std::make_unique<PixelReadback>()) {}
ScreenshotController::~ScreenshotController() {
    Forget(this);
}

void ScreenshotController::Awake() {
    dependencyContainerSO->screenshotController = this;
    static const bool hooked = [] {
        gl::OnContextRelease([] {
            for (ScreenshotController* controller : std::vector(LiveControllers()))
                controller->FinishPendingSave();
        });
        return true;
    }();
    (void)hooked;
    if (std::find(LiveControllers().begin(), LiveControllers().end(), this) == LiveControllers().end())
        LiveControllers().push_back(this);
}

void ScreenshotController::Start() {
    // The photo's target and read-back buffer are made while loading, not in the frame that takes
    // the photo.
    if (!target_) target_ = capture::MakeTarget(capture::PictureSize, capture::PictureSize);
    reading_->Reserve(capture::PictureSize, capture::PictureSize);
}

void ScreenshotController::Update() {
    if (!pending_) return;
    if (!pending_->job && pending_->reading.Pending()) {
        // The worker starts in the frame the pixels are back; it hands back in a later one.
        if (pending_->reading.Ready()) StartWriting();
        return;
    }
    if (!pending_->job || pending_->job->Done()) HandBack();
}

void ScreenshotController::OnDestroy() {
    // The picture is the player's: it is finished and recorded even when the scene goes away.
    FinishPendingSave();
    Forget(this);
}

void ScreenshotController::TakeScreenshot() {
    TakeScreenshot(nullptr);
}

void ScreenshotController::TakeScreenshot(SavedCallback onSaved) {
    FinishPendingSave(); // one file at a time, in the order they were taken
    // The new picture arrives with the hand-back; an older one must not stand in for it until then.
    currentTexture = nullptr;
    if (StartCapture(*m_Camera, Rect(0, 0, capture::PictureSize, capture::PictureSize), true)) {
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
    FinishPendingSave();
    if (!StartCapture(camera, rect, false)) return nullptr;
    // Wanted at once: read back and saturated here, encoded and written on the worker.
    PendingSave& p = *pending_;
    const int width = p.reading.Width(), height = p.reading.Height();
    const std::size_t count = static_cast<std::size_t>(width) * static_cast<std::size_t>(height);
    if (Color32* mapped = p.reading.Map()) {
        // Saturated where the read-back buffer lies mapped, and from there turned into the file's
        // image on the worker and into the texture here: no picture-sized buffer made on the way.
        capture::SaturateToColors(std::span<Color32>(mapped, count), p.jellyColors);
        p.job = PngSaveJob::Start(
            ScreenshotPath(ToString(p.level)),
            [mapped, width, height] { return ImageView::BottomUp(width, height, mapped); }, p.readBackFile);
        p.texture = Texture2D::FromPixels(width, height, std::vector<Color32>(mapped, mapped + count));
        if (!p.texture) {
            FinishPendingSave();
            return nullptr;
        }
        return p.texture;
    }
    std::vector<Color32> pixels;
    if (!p.reading.Take(pixels)) {
        HandBack();
        return nullptr;
    }
    capture::SaturateToColors(pixels, p.jellyColors);
    // The worker turns its own copy into the file while the picture goes up as a texture here.
    auto copy = std::make_shared<const std::vector<Color32>>(pixels);
    p.job = PngSaveJob::Start(
        ScreenshotPath(ToString(p.level)),
        [copy, width, height] { return ImageView::BottomUp(width, height, copy->data()); }, p.readBackFile);
    p.texture = Texture2D::FromPixels(width, height, std::move(pixels));
    if (!p.texture) {
        FinishPendingSave();
        return nullptr;
    }
    return p.texture;
}

bool ScreenshotController::StartCapture(Camera& camera, const Rect& rect, bool readBackFile) {
    const int width = static_cast<int>(rect.width), height = static_cast<int>(rect.height);
    std::shared_ptr<RenderTexture> target = capture::RenderToTarget(camera, width, height, target_);
    if (!target) return false;
    target_ = target; // kept for the next photo
    auto pending = std::make_unique<PendingSave>(*reading_);
    if (!pending->reading.Start(std::move(target))) return false;
    pending->level = dependencyContainerSO->currentLevelName;
    // Saturated dye shows as its jelly colour to the byte, as in the level's example picture.
    pending->jellyColors = capture::JellyColors(*colorsStorageSO);
    pending->readBackFile = readBackFile;
    pending_ = std::move(pending);
    return true;
}

void ScreenshotController::StartWriting() {
    PendingSave& p = *pending_;
    auto picture = std::make_shared<PendingSave::Picture>();
    picture->width = p.reading.Width();
    picture->height = p.reading.Height();
    // The worker copies the pixels out of the read-back buffer where it lies mapped: new memory for
    // a 1080 x 1080 picture is a millisecond or two of page faults that the frame need not wait for.
    const Color32* mapped = p.reading.Map();
    if (!mapped && !p.reading.Take(picture->pixels)) return; // no job: the hand-back reports it
    p.picture = picture;
    const std::size_t count =
        static_cast<std::size_t>(picture->width) * static_cast<std::size_t>(picture->height);
    p.job = PngSaveJob::Start(
        ScreenshotPath(ToString(p.level)),
        [picture, colors = p.jellyColors, mapped, count] {
            if (mapped) picture->pixels.assign(mapped, mapped + count);
            capture::SaturateToColors(picture->pixels, colors);
            return ImageView::BottomUp(picture->width, picture->height, picture->pixels.data());
        },
        p.readBackFile);
}

void ScreenshotController::FinishPendingSave(const DependencyContainer* registry) {
    if (ScreenshotController* shot = registry ? registry->screenshotController.Get() : nullptr)
        shot->FinishPendingSave();
}

bool ScreenshotController::SavePending() const {
    return pending_ != nullptr;
}

void ScreenshotController::FinishPendingSave() {
    if (!pending_) return;
    if (!pending_->job && pending_->reading.Pending()) StartWriting();
    if (pending_->job) pending_->job->Wait();
    HandBack();
}

void ScreenshotController::HandBack() {
    // Taken out first: a callback may take the next picture.
    const std::unique_ptr<PendingSave> done = std::move(pending_);
    done->reading.Release(); // the job is done with the pixels
    const std::string path = ScreenshotPath(ToString(done->level)).string();
    const bool written = done->job && done->job->Written();
    if (written)
        Log::Info("截屏了一张照片: %s", path.c_str());
    else if (!done->job)
        Log::Warning("screenshot: the picture could not be read back; the level keeps its previous picture");
    else
        Log::Warning("screenshot: cannot write %s; the level keeps its previous picture", path.c_str());
    if (!done->record) return;
    // The picture in memory, whether or not its file could be written.
    if (done->picture)
        currentTexture = Texture2D::FromPixels(done->picture->width, done->picture->height,
                                               std::move(done->picture->pixels));
    // The sprite is what the file holds: read back by the worker, or (when the write failed) the
    // level's previous file, read here. A file that holds the very picture shares its texture.
    if (written && done->job->ReadBack()) {
        std::shared_ptr<Texture2D> texture = done->job->ReadBackMatches() && done->picture
                                                 ? currentTexture
                                                 : Texture2D::FromImage(*done->job->ReadBack());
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
