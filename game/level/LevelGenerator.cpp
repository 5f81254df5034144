#include "game/level/LevelGenerator.h"

#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Scene.h"
#include "engine/render/MeshRenderer.h"
#include "game/foundation/GameManager.h"
#include "game/foundation/LevelStorage.h"
#include "game/level/DragAndDrop.h"
#include "game/level/JellyPieceController.h"
#include "game/level/JellyPlaceController.h"
#include "game/level/PieceSpace.h"

#include <algorithm>
#include <utility>

namespace jm {

std::optional<ScreenView> LevelGenerator::PuzzleView() const {
    return startView ? startView() : std::nullopt;
}

void LevelGenerator::Awake() {
    dependencyContainerSO->levelGenerator = this;
}

void LevelGenerator::OnEnable() {
    Listen<&LevelGenerator::ClearLevel>(GameManager::PrepereLevelAction);
    Listen<&LevelGenerator::CreateLevel>(GameManager::LevelStartAction);
}

void LevelGenerator::ClearLevel() {
    Scene& scene = GetScene();
    for (const Ref<JellyPieceController>& piece : levelJellies)
        if (piece) scene.Destroy(&piece->GetGameObject());
    // Taken places are inactive; they go the same way.
    for (const Ref<JellyPlaceController>& place : levelJelliesPlaces)
        if (place) scene.Destroy(&place->GetGameObject());
    levelJellies.clear();
    levelJelliesPlaces.clear();
}

void LevelGenerator::CreateLevel() {
    if (!levelJellies.empty()) ClearLevel();
    // The lists are published even when nothing can be built, so readers see this level's (empty)
    // lists rather than nothing.
    dependencyContainerSO->currentLevelJellies = &levelJellies;
    dependencyContainerSO->currentLevelJelliesPlaces = &levelJelliesPlaces;

    const LevelNameType name = dependencyContainerSO->currentLevelName;
    const Level* level = levelStorageSO->FindLevel(name);
    if (!level) {
        Log::Warning("level: no level record for %s; nothing built", ToString(name).c_str());
        return;
    }

    Scene& scene = GetScene();
    GameObject* containerObject = dependencyContainerSO->jellyesContainer.Get();
    Transform* container = containerObject ? &containerObject->GetTransform() : nullptr;
    const std::vector<Piece>& pieces = level->PiecesList();
    for (std::size_t i = 0; i < pieces.size(); ++i) {
        const Piece& record = pieces[i];
        const GameObject* spawn = i < jellySpawnPoints.size() ? jellySpawnPoints[i].Get() : nullptr;
        if (!spawn) {
            Log::Warning("level: %s has %zu pieces but only %zu spawn points; the rest are left out",
                         ToString(name).c_str(), pieces.size(), i);
            break;
        }
        if (!record.PieceObject() || !record.PiecePlace()) {
            Log::Warning("level: piece %zu of %s has no template; left out", i, ToString(name).c_str());
            continue;
        }
        const Transform& at = spawn->GetTransform();
        JellyPieceController* piece =
            record.PieceObject().Instantiate(scene, at.Position(), at.Rotation(), container);
        JellyPlaceController* place = record.PiecePlace().Instantiate(scene, container);
        if (!piece || !place) {
            Log::Warning("level: a template of piece %zu of %s built nothing; left out", i,
                         ToString(name).c_str());
            if (piece) scene.Destroy(&piece->GetGameObject());
            if (place) scene.Destroy(&place->GetGameObject());
            continue;
        }
        levelJellies.emplace_back(piece);
        piece->SetPieceType(record.PieceType());
        levelJelliesPlaces.emplace_back(place);
        place->SetPieceType(record.PieceType());
    }
    KeepPiecesApart(container);
}

void LevelGenerator::KeepPiecesApart(const Transform* container) {
    if (!tableLayout) return;
    const Vector3 c = container ? container->Position() : Vector3(0.0f);
    // A finer search than a drop's: the start has the whole level to fit in at once.
    TableLayout layout = *tableLayout;
    layout.searchStep = std::min(layout.searchStep, 0.05f);
    const PieceSpace space(layout, {c.x, c.z});
    const std::optional<ScreenView> view = PuzzleView();
    // Each piece keeps clear of the box and of the pieces settled before it, and in sight; most stay
    // at their spawn point. The largest settle first: the small ones find room in the gaps. A piece
    // with no room as it lies is tried turned a quarter or half way round (a place sets the turn of
    // the piece it takes, so a loose piece's turn is free).
    std::vector<std::pair<float, JellyPieceController*>> order;
    for (const Ref<JellyPieceController>& piece : levelJellies)
        if (DragAndDrop* drag = piece ? piece->DragAndDrop() : nullptr)
            order.emplace_back(PieceSpace::Footprint(*drag).Area(), piece.Get());
    std::stable_sort(order.begin(), order.end(),
                     [](const auto& a, const auto& b) { return a.first > b.first; });
    JellyPieceList placedSoFar;
    for (const auto& [area, piece] : order) {
        DragAndDrop* drag = piece->DragAndDrop();
        Transform& t = drag->GetTransform();
        const Vector3 from = t.Position();
        const Quaternion spawnTurn = t.Rotation();
        const std::vector<ShapePath> obstacles = PieceSpace::Obstacles(placedSoFar, drag);
        bool found = false;
        for (const float turn : {0.0f, 90.0f, -90.0f, 180.0f}) {
            t.SetRotation(glm::angleAxis(glm::radians(turn), Vector3(0, 1, 0)) * spawnTurn);
            const std::optional<Vector2> spot =
                space.NearestFree(PieceSpace::Footprint(*drag), {from.x, from.z}, obstacles, false,
                                  PieceSpace::InSightCheck(view, *drag));
            if (spot) {
                t.SetPosition({spot->x, from.y, spot->y});
                found = true;
                break;
            }
        }
        if (!found) {
            t.SetRotation(spawnTurn);
            Log::Warning("level: no room in sight for a piece of %s; it starts at its spawn point",
                         ToString(dependencyContainerSO->currentLevelName).c_str());
        }
        placedSoFar.emplace_back(piece);
    }
}

void LevelGenerator::DeclareWiring(WiringCheck& check) const {
    check.Require("LevelGenerator.dependencyContainerSO", dependencyContainerSO != nullptr);
    check.Require("LevelGenerator.levelStorageSO", levelStorageSO != nullptr);
}

// The registry points at this generator's lists; it must not outlive them.
void LevelGenerator::OnDestroy() {
    if (dependencyContainerSO->currentLevelJellies == &levelJellies)
        dependencyContainerSO->currentLevelJellies = nullptr;
    if (dependencyContainerSO->currentLevelJelliesPlaces == &levelJelliesPlaces)
        dependencyContainerSO->currentLevelJelliesPlaces = nullptr;
}

} // namespace jm
