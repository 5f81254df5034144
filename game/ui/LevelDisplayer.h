#pragma once
// One entry of the level list: the level's thumbnail (its last result picture), its number or its
// stars, and a frame that tells played from not played levels. Tapping it starts the level.

#include "engine/core/Component.h"
#include "engine/core/Object.h"
#include "engine/math/Math.h"
#include "engine/ui/UiImage.h"
#include "game/foundation/Enums.h"

#include <memory>
#include <vector>

namespace jm {

class Button;
class DependencyContainer;
class LevelStorage;
class RectTransform;
class Sprite;
class Text;

class LevelDisplayer : public Component {
public:
    void DeclareWiring(WiringCheck& check) const override;
    DependencyContainer* dependencyContainerSO = nullptr; // receives CurrentLevelName on a tap
    LevelStorage* levelStorageSO = nullptr;               // held; not read
    Ref<UiImage> itemImage;                               // the thumbnail
    Ref<Text> levelIndexText;                             // the level number
    Ref<Button> button;                                   // the whole entry
    Ref<RectTransform> starsContainer;                    // holds the star images
    std::vector<Ref<UiImage>> starsList;                  // at least three, in order
    Ref<UiImage> borderImage;                             // the frame
    UiImageStyle levelPlayedSprite;                       // frame of a level with a result file
    UiImageStyle levelNotPlayedSprite;                    // frame of a level without one

    LevelNameType LevelName() const { return levelName_; }
    void SetLevelName(LevelNameType name) { levelName_ = name; }

    // Fills the entry: the level, its picture (null: none, only the tint shows), its stars (0: the
    // number instead), the played frame or not, the picture's tint and the number shown.
    void SetParameters(LevelNameType _levelName, std::shared_ptr<Sprite> _sprite, int starsCount, bool border,
                       Color color, int levelIndex);
    // Shows count stars opaque and the rest half transparent; 0 hides the stars.
    void SetStars(int count);

    // Wires the button (once, when created).
    void Awake() override;

private:
    void OnTap();

    LevelNameType levelName_ = LevelNameType::Pear;
};

} // namespace jm
