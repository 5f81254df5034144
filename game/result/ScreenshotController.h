#pragma once
// Photographs the finished picture: the capture camera renders into its own 1080 x 1080 target
// (whatever the window's size), the picture stays in memory for the scoring and the box photo, and is
// written as a PNG file into the persistent data folder, one file per level, replacing the level's
// previous result:
//     <data folder> + "//ScreenshotPreview" + <level name> + ".png"
// The file is written atomically, so a crash never leaves a broken picture under the level's name.
//
// The frame that asks for the photo only renders it and queues its read-back (PixelReadback: the
// GPU copies it while the game goes on). In the first later frame whose Update finds the pixels
// back, they go to a worker (PngSaveJob), which saturates them to the jelly colours, encodes the PNG
// and writes it. The component hands the outcome back on the main thread, in its Update of a later
// frame: the log line, currentTexture (the saturated picture), currentSprite (read back from the
// file just written), the player record's entry, then the caller's callback and
// ScreenshotSavedAction. Until then SavePending() is true; FinishPendingSave() waits for the GPU
// and the worker and hands back at once.
// The level list reads these files back as thumbnails (LoadSprite); a file that does not decode
// counts as no picture.

#include "engine/core/Component.h"
#include "engine/core/Event.h"
#include "engine/core/Object.h"
#include "engine/render/Rect.h"

#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

namespace jm {

class Camera;
class DependencyContainer;
class LevelStorage;
class ColorsStorage;
class PixelReadback;
class PngSaveJob;
class PlayerStorage;
class RenderTexture;
class Sprite;
class Texture;
class Texture2D;

class ScreenshotController : public Component {
public:
    void DeclareWiring(WiringCheck& check) const override;
    // Editor-set.
    DependencyContainer* dependencyContainerSO = nullptr; // current level; receives this component
    PlayerStorage* playerStorageSO = nullptr;             // receives the level's result entry
    LevelStorage* levelStorageSO = nullptr;               // held; not read
    ColorsStorage* colorsStorageSO = nullptr;             // the jelly colours a photo saturates to
    Ref<Camera> m_Camera;                                 // the capture camera
    // Kept from the authored component; the folder and name are fixed (ScreenshotPath).
    std::string SubFolderName;
    std::string FileName;

    // The last captured picture (RGBA8, 1080 x 1080) and the same picture as read back from its file.
    // A TakeScreenshot clears currentTexture; the new picture is there from its hand-back on.
    static inline std::shared_ptr<Texture2D> currentTexture;
    static inline std::shared_ptr<Sprite> currentSprite;

    // Raised on the main thread when a TakeScreenshot's file has been written and read back (the
    // sprite is null when the file could not be written or read).
    static inline Event<const std::shared_ptr<Sprite>&> ScreenshotSavedAction;

    using SavedCallback = std::function<void(const std::shared_ptr<Sprite>& sprite)>;

    ScreenshotController();
    ~ScreenshotController() override;

    // Captures the current level's result; called at the end of a frame, after rendering.
    // currentTexture, currentSprite and the record's entry are set when the file is written.
    void TakeScreenshot();
    // The same, and `onSaved` runs (main thread) with currentSprite once the file is written.
    void TakeScreenshot(SavedCallback onSaved);
    // Renders `camera` into a picture of the rectangle's size, reads it back and returns it at once
    // (null when there is nothing to render with; no file is then written); the current level's file
    // is written on a worker. A capture taken while an earlier one is still being written waits for
    // that one first.
    std::shared_ptr<Texture2D> SaveScreenshot(Camera& camera, const Rect& rect);

    // For readers of currentTexture: finishes the registry's photo in progress, if any, so that
    // currentTexture is the latest picture.
    static void FinishPendingSave(const DependencyContainer* registry);

    // True while a picture is being encoded and written.
    bool SavePending() const;
    // Waits for the picture being written (if any) and hands its outcome back now.
    void FinishPendingSave();

    // The level's picture file as a sprite, or null when there is none or it does not decode (logged).
    static std::shared_ptr<Sprite> LoadSprite(std::string_view levelName);
    // A sprite of the whole texture, pivot at the centre, 100 pixels per unit.
    static std::shared_ptr<Sprite> ConvertTextureToSprite(std::shared_ptr<Texture> texture);
    // The picture file of a level, by its name ("Pear", "Cmoothies").
    static std::filesystem::path ScreenshotPath(std::string_view levelName);

    void Awake() override;
    void Start() override;
    void Update() override;
    void OnDestroy() override;

private:
    struct PendingSave;
    // Renders the picture and queues its read-back as pending_; false (logged) when nothing could be
    // rendered. With readBackFile the worker also decodes the written file (for currentSprite).
    bool StartCapture(Camera& camera, const Rect& rect, bool readBackFile);
    // Takes the pixels (waiting for the GPU if need be) and starts the worker.
    void StartWriting();
    void HandBack();

    // Kept between photos: the capture's target and its read-back (declared before pending_, which
    // reads through it, so that they go after it).
    std::shared_ptr<RenderTexture> target_;
    std::unique_ptr<PixelReadback> reading_;
    std::unique_ptr<PendingSave> pending_;
};

} // namespace jm
