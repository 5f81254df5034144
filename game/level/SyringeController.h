#pragma once
// The syringe that flies over the mould and injects colour.
//
// While the player fills the mould it rests beside it. When the last place is filled it rises
// (0.2 s), flies to its colouring pose (0.5 s) and tells the game panel it has arrived; the
// on-screen stick then moves it within fixed borders, as an offset of at most `speed` from where it
// was when the stick was pressed. The inject button presses the plunger: a full syringe empties
// over `colorPressSpeed` seconds of holding, a release pauses it, an emptied syringe refills with
// the same colour. A palette colour reloads it (0.4 s). Each injected piece asks whether every
// piece is coloured, which offers the finish button. The finishing sequence flies it back.
//
// A level preparation puts it back to rest at once and ends whatever is under way: the flight
// (whose arrival would otherwise act on the next level's pieces), the body's dip (completed, so the
// body keeps its height) and the press sequence.

#include "engine/core/Component.h"
#include "engine/core/Event.h"
#include "engine/core/Object.h"
#include "engine/math/Math.h"
#include "engine/tween/Tween.h"

namespace jm {

class DependencyContainer;
class GameObject;
class GameStorage;
class LevelStorage;
class MeshRenderer;

class SyringeController : public Component {
public:
    void DeclareWiring(WiringCheck& check) const override;
    // Plunger heights (local y) and the reload's bottom.
    static constexpr float PressFull = 1.016519f;
    static constexpr float PressEmpty = -0.152f;
    static constexpr float DipDepth = 0.1f; // how far a press dips the body, along its own y
    static constexpr float PressReload = -0.115f;

    // Editor-set.
    DependencyContainer* dependencyContainerSO = nullptr; // registry: this syringe, pieces, places, stick
    GameStorage* gameStorageSO = nullptr;                 // the colouring camera view
    LevelStorage* levelStorageSO = nullptr;               // held; not used here
    Ref<GameObject> container;                            // the body; dips on each press
    float dragSpeed = 0.01f;                              // not read
    float colorPressSpeed = 2.0f;                         // seconds to empty a full syringe
    float speed = 2.0f;                                   // world units at full stick deflection
    Ref<GameObject> pressTransform;                       // the plunger
    Ref<MeshRenderer> colorMeshRenderer;                  // draws the loaded jelly
    Ref<GameObject> colorContainer;                       // the jelly; local y scale 1 full, 0 empty
    Vector3 startPosition{0.0f};                          // world position at rest beside the mould
    Vector3 startRotation{0.0f};                          // world Euler angles at rest
    Vector3 gamePosition{0.0f};                           // world position over the mould
    Vector3 gameRotation{0.0f};                           // world Euler angles over the mould

    // true: the syringe has arrived over the mould and colouring can begin; false: it is not there.
    static inline Event<bool> SyringeDisplayStatusAction;
    // Load this colour (the palette).
    static inline Event<Color> ReloadColorAction;

    bool FullColor() const { return fullColor; }
    void SetFullColor(bool value) { fullColor = value; }
    bool CanDrag() const { return canDrag; }
    void SetCanDrag(bool value) { canDrag = value; }
    // The stick is held: the syringe follows it.
    bool CanMove() const { return canMove; }
    void SetCanMove(bool value) { canMove = value; }
    // The inject button is held: the syringe stays still.
    bool ButtonPressed() const { return buttonPressed; }
    void SetButtonPressed(bool value) { buttonPressed = value; }
    // World position when the stick was pressed: the origin of the movement.
    const Vector3& StartPos() const { return startPos; }
    void SetStartPos(const Vector3& value) { startPos = value; }
    int Percent() const { return percent; }
    void SetPercent(int value) { percent = value; }

    // The press sequence under way (inactive when full and idle, or just refilled) and the body's
    // current dip or lift.
    const Sequence& ColorSequence() const { return colorSequence; }
    const Tween& SyringeTween() const { return syringeTween; }

    // The borders of the syringe's world position while the stick moves it. The scene authors them
    // so that the tip reaches the whole mould and the whole syringe stays in the game view.
    float leftBorder = -0.45f;
    float rightBorder = 2.45f;
    float topBorder = 1.2f;
    float downBorder = -2.5f;

    // Handler of PrepereLevelAction, and run once when created: back to rest at once.
    void PrepareForLevel();
    // Handler of ReloadColorAction: drain, change colour at the bottom, refill (any press is forgotten).
    void ReloadColor(Color color);
    // Called by a place each time it accepts its piece: after the last one, the flight to the mould.
    void CheckFreePiecePlaces();
    // Called by a piece each time it is injected: once all are coloured, offers the finish button.
    void CheckColorized();
    // The flight over the mould (rise, then move and turn), ending with the arrival steps.
    void SetGamePosition();
    // The flight back to rest (finishing sequence).
    void SetStartPosition();
    // The inject button pressed / released (after the panel has set ButtonPressed).
    void ColorPress();
    void ColorPressPause();

    void Awake() override;
    void OnEnable() override;
    void Update() override;

private:
    void Arrive();
    void Emptied();

    bool fullColor = false;
    bool canDrag = false;
    bool canMove = false;
    bool buttonPressed = false;
    Vector3 startPos{0.0f};
    int percent = 0;
    Sequence colorSequence;
    Tween syringeTween;
    bool warnedNoStick = false;
};

} // namespace jm
