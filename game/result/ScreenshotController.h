#pragma once
// Photographs the finished picture: the capture camera renders into its own 1080 x 1080 target
// (whatever the window's size), the picture stays in memory for the scoring and the box photo, and is
// written as a PNG file into the persistent data folder, one file per level, replacing the level's
// previous result:
//     <data folder> + "//ScreenshotPreview" + <level name> + ".png"
// The file is written atomically, so a crash never leaves a broken picture under the level's name.
// The level list reads these files back as thumbnails (LoadSprite); a file that does not decode
// counts as no picture.

#include "engine/core/Component.h"
#include "engine/core/Object.h"
#include "engine/render/Rect.h"

#include <filesystem>
#include <memory>
#include <string>
#include <string_view>

namespace jm {

class Camera;
class DependencyContainer;
class LevelStorage;
class PlayerStorage;
class Sprite;
class Texture;
class Texture2D;

class ScreenshotController : public Component {
public:
    // Editor-set.
    DependencyContainer* dependencyContainerSO = nullptr; // current level; receives this component
    PlayerStorage* playerStorageSO = nullptr;             // receives the level's result entry
    LevelStorage* levelStorageSO = nullptr;               // held; not read
    Ref<Camera> m_Camera;                                 // the capture camera
    // Kept from the authored component; the folder and name are fixed (ScreenshotPath).
    std::string SubFolderName;
    std::string FileName;

    // The last captured picture (RGBA8, 1080 x 1080) and the same picture as read back from its file.
    static inline std::shared_ptr<Texture2D> currentTexture;
    static inline std::shared_ptr<Sprite> currentSprite;

    // Captures the current level's result; called at the end of a frame, after rendering.
    void TakeScreenshot();
    // Renders `camera` into a picture of the rectangle's size, writes the current level's file and
    // returns the picture (null when there is nothing to render with; the file is then not written).
    std::shared_ptr<Texture2D> SaveScreenshot(Camera& camera, const Rect& rect);

    // The level's picture file as a sprite, or null when there is none or it does not decode (logged).
    static std::shared_ptr<Sprite> LoadSprite(std::string_view levelName);
    // A sprite of the whole texture, pivot at the centre, 100 pixels per unit.
    static std::shared_ptr<Sprite> ConvertTextureToSprite(std::shared_ptr<Texture> texture);
    // The picture file of a level, by its name ("Pear", "Cmoothies").
    static std::filesystem::path ScreenshotPath(std::string_view levelName);

    void Awake() override;
};

} // namespace jm
