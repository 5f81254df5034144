#pragma once
// A jelly piece of the current level: loose on the table until its place accepts it, then placed
// and ready to be coloured.
//
// Contacts give feedback: landing on the table splashes, vibrates and plays JellyDown; bumping
// another piece vibrates and plays JellyCollision. While the syringe's collider touches the piece it
// can be coloured (CanColorize); the inject button raises ChangeColorAction, and every touched piece
// starts the painter's injection with the chosen colour, counts as coloured and asks the syringe
// whether the whole level is coloured now.

#include "engine/core/Component.h"
#include "engine/core/Event.h"
#include "engine/core/Object.h"
#include "game/foundation/Enums.h"
#include "game/level/DragAndDrop.h"

namespace jm {

class ColorsStorage;
class DependencyContainer;
class MeshRenderer;
class ParticleSystem;

class JellyPieceController : public Component {
public:
    void DeclareWiring(WiringCheck& check) const override;
    // The inject button was pressed: every enabled piece checks whether the syringe is in it.
    static inline Event<> ChangeColorAction;

    // Editor-set.
    DependencyContainer* dependencyContainerSO = nullptr; // the chosen colour, the syringe
    ColorsStorage* colorsStorageSO = nullptr;             // colour records
    Ref<jm::DragAndDrop> dragAndDrop;                     // the piece's own drag component
    Ref<MeshRenderer> meshRenderer;                       // held; not used by the piece itself
    Ref<ParticleSystem> dropParticle;                     // the piece's own splash on landing

    jm::DragAndDrop* DragAndDrop() const { return dragAndDrop.Get(); }

    // Set by the level generator from the level's piece record.
    jm::PieceType PieceType() const { return pieceType; }
    void SetPieceType(jm::PieceType value) { pieceType = value; }
    // The syringe is in contact with the piece.
    bool CanColorize() const { return canColorize; }
    void SetCanColorize(bool value) { canColorize = value; }
    // Not used by any operation.
    bool CanDeform() const { return canDeform; }
    void SetCanDeform(bool value) { canDeform = value; }
    // The piece has received an injection in this level.
    bool Colored() const { return colored; }
    void SetColored(bool value) { colored = value; }

    // Handler of ChangeColorAction.
    void ChangeColor();

    void OnEnable() override;
    void OnCollisionEnter(const Collision& collision) override;
    void OnCollisionStay(const Collision& collision) override;
    void OnCollisionExit(const Collision& collision) override;

private:
    jm::PieceType pieceType = jm::PieceType::Alpha;
    bool canColorize = false;
    bool canDeform = false;
    bool colored = false;
};

} // namespace jm
