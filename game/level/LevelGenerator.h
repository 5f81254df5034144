#pragma once
// Builds the current level from its record: for piece i of the level, a loose piece from the piece's
// template at spawn point i (its world position and rotation) and a place from the place's template
// at that template's own spot in the mould, both children of the jelly container (the box), so they
// travel with it. A level preparation destroys the previous level's pieces and places.
//
// The two lists live as long as the component and are cleared and refilled, never replaced: the
// registry holds pointers to these very lists.

#include "engine/core/Component.h"
#include "engine/core/Object.h"
#include "game/foundation/DependencyContainer.h"

#include <functional>
#include <optional>
#include <vector>

namespace jm {

class GameObject;
class Transform;
class LevelStorage;
struct TableLayout;
struct ScreenView;

class LevelGenerator : public Component {
public:
    void DeclareWiring(WiringCheck& check) const override;
    // Editor-set.
    DependencyContainer* dependencyContainerSO =
        nullptr;                                   // current level, jelly container; receives the lists
    LevelStorage* levelStorageSO = nullptr;        // the levels
    std::vector<Ref<GameObject>> jellySpawnPoints; // piece i appears at entry i
    // Where loose pieces may rest (null: exactly at the spawn points). A piece that would touch an
    // earlier one, or lie on the box, starts at the nearest free spot to its spawn point instead.
    const TableLayout* tableLayout = nullptr;
    // What the player sees when the pieces are dragged (none: no such check). With a table layout,
    // a piece that would start partly off that screen or under the interface starts at the nearest
    // spot in sight instead.
    std::function<std::optional<ScreenView>()> startView;
    // What the puzzle camera shows of the table and what the interface covers there, now.
    std::optional<ScreenView> PuzzleView() const;

    JellyPieceList& CurrentLevelJellies() { return levelJellies; }
    JellyPlaceList& CurrentLevelJelliesPlaces() { return levelJelliesPlaces; }

    // Handler of PrepereLevelAction: destroys the pieces and places of the previous level.
    void ClearLevel();
    // Handler of LevelStartAction: builds the current level (clearing first if needed).
    void CreateLevel();

    void Awake() override;
    void OnDestroy() override;
    void OnEnable() override;

private:
    void KeepPiecesApart(const Transform* container);

    JellyPieceList levelJellies;       // in the level's piece order
    JellyPlaceList levelJelliesPlaces; // place i belongs to piece i
};

} // namespace jm
