#pragma once
// The level list: one entry per level, in the order of the level storage, each with its thumbnail
// (the level's last result picture), its number or its stars and its frame; tapping an entry starts
// the level. When the player record is loaded at start, this panel decides where the player goes:
// the list, or, for a player without any result yet, straight into the first level.
//
// The list is rebuilt on every Show(). Thumbnails come from a cache that decodes the picture files on
// worker threads (ThumbnailCache); an entry whose picture is still being decoded shows its frame and
// stars at once and its picture a frame or two later.

#include "engine/core/Component.h"
#include "engine/core/Object.h"
#include "engine/core/Prefab.h"
#include "engine/math/Math.h"
#include "game/foundation/DependencyContainer.h"
#include "game/foundation/Enums.h"
#include "game/ui/IInterfacePanel.h"

#include <memory>
#include <optional>

namespace jm {

class Button;
class GameObject;
class LevelDisplayer;
class LevelStorage;
class PlayerStorage;
class RectTransform;
class ScrollRect;
class Sprite;
class ThumbnailCache;

class MainPanelController : public Component, public IInterfacePanel {
public:
    void DeclareWiring(WiringCheck& check) const override;
    UIPanelType uiPanelType = UIPanelType::Main;
    Ref<GameObject> panelContainer;                           // editor-set: the panel's content
    DependencyContainer* dependencyContainerSO = nullptr;     // CurrentLevelName; receives the entry list
    PlayerStorage* playerStorageSO = nullptr;                 // the player record
    LevelStorage* levelStorageSO = nullptr;                   // the levels, in display order
    Ref<Button> levelsButton;                                 // scrolls the list back to its start
    Ref<ScrollRect> shopScrollRect;                           // the list's scroll view
    Ref<RectTransform> gridParrent;                           // the scroll content, parent of the entries
    Prefab<LevelDisplayer> levelTemplate;                     // the entry, cloned once per level
    std::shared_ptr<Sprite> defaultLevelSprite;               // not read
    Color colorDefaultLevel{0.93f, 0.90f, 0.96f, 1};          // tint of a level without a result file
    Color colorLevel = Color::White();                        // tint of a thumbnail
    LevelDisplayerList levelDisplayers;                       // the entries, in list order
    std::shared_ptr<ThumbnailCache> thumbnails;               // set by the scene; null decodes nothing
    std::optional<LevelNameType>* directStartLevel = nullptr; // a level asked for on the command line

    UIPanelType GetUIPanelType() const override { return uiPanelType; }
    // Shows the panel and rebuilds the list.
    void Show() override;
    void Hide() override;

    // Handler of PlayerLoadedAction: the list for a returning player, the first level for a new one.
    void ShowMain();
    // Stops the list's movement and puts it back at its start.
    void CorrectScroll();
    // Rebuilds the entries from the levels, the picture files and the record.
    void PrepareLevelDisplayers();
    // Starts decoding every level's thumbnail (during the loading screen, so the list opens warm).
    void PrefetchThumbnails();

    void Awake() override;
    void OnEnable() override;
    void Update() override;

private:
    void FillEntry(std::size_t index);

    bool picturesPending_ = false; // some entries wait for their thumbnail
};

} // namespace jm
