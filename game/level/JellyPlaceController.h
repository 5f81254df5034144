#pragma once
// The place of a piece in the mould: a trigger volume with the piece's type. When a piece enters
// while the current (last pressed) piece has the place's type, the place snaps that piece to its own
// exact position and rotation, freezes it there with its placed collider and its wobble on, pushes
// any loose piece lying there out onto the table, tells the syringe, and switches itself off for good.

#include "engine/core/Component.h"
#include "game/foundation/Enums.h"

namespace jm {

class DependencyContainer;
class DragAndDrop;

class JellyPlaceController : public Component {
public:
    void DeclareWiring(WiringCheck& check) const override;
    DependencyContainer* dependencyContainerSO = nullptr; // editor-set: the current piece, the syringe

    // No piece has been accepted yet.
    bool IsFree() const { return isFree; }
    void SetIsFree(bool value) { isFree = value; }
    // Set by the level generator from the level's piece record.
    jm::PieceType PieceType() const { return pieceType; }
    void SetPieceType(jm::PieceType value) { pieceType = value; }

    void OnTriggerEnter(Collider& other) override;

private:
    void PushOutLoosePieces(const DragAndDrop& placed);

    bool isFree = true;
    jm::PieceType pieceType = jm::PieceType::Alpha;
};

} // namespace jm
