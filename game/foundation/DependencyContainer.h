#pragma once
// DependencyContainer: the run-time registry. Authored empty; the once-only components store
// themselves here when they are created (Awake), the level generator publishes the current level's
// pieces and places, and the current selections live here. Nothing in it is saved.
//
// The fields are plain read-write values with no side effects. References to components are Ref<T>,
// so a destroyed component reads as null. The four lists are not copies: each field points at its
// owner's own list object (the level generator's, the game panel's, the main panel's), so the owner's
// later clearing and refilling is seen here. They stay null until their owner first publishes them.

#include "engine/core/Object.h"
#include "game/foundation/Enums.h"

#include <vector>

namespace jm {

class GameObject;
class MeshDeformerInput;
class SyringeController;
class DragAndDrop;
class LevelGenerator;
class ScreenshotController;
class JellyPieceController;
class JellyPlaceController;
class ItemColorDisplayer;
class LevelDisplayer;
class Joystick;

using JellyPieceList = std::vector<Ref<JellyPieceController>>;
using JellyPlaceList = std::vector<Ref<JellyPlaceController>>;
using ColorDisplayerList = std::vector<Ref<ItemColorDisplayer>>;
using LevelDisplayerList = std::vector<Ref<LevelDisplayer>>;

class DependencyContainer {
public:
    Ref<MeshDeformerInput> deformerInput;                 // the syringe's deformation input, from its Awake
    Ref<SyringeController> syringeController;             // the syringe, from its Awake
    LevelNameType currentLevelName = LevelNameType::Pear; // written before every level start
    PieceType currentPieceType = PieceType::Alpha;        // type of the piece the pointer last pressed
    Ref<DragAndDrop> currentDragAndDrop;                  // drag component of that piece
    ColorType currentColorType = ColorType::Alpha;        // the colour chosen on the palette
    Ref<LevelGenerator> levelGenerator;                   // the level generator, from its Awake
    Ref<ScreenshotController> screenshotController;       // the screenshot component, from its Awake
    JellyPieceList* currentLevelJellies = nullptr;        // the level generator's list of pieces
    JellyPlaceList* currentLevelJelliesPlaces = nullptr;  // the level generator's list of places
    ColorDisplayerList* colorDisplayersList = nullptr;    // the game panel's palette entries
    LevelDisplayerList* currentLevelDisplayers = nullptr; // the main panel's level entries
    Ref<GameObject> jellyesContainer; // the box's object; its transform is the parent of pieces and places
    Ref<Joystick> joystick;           // the on-screen stick, from its Awake
};

} // namespace jm
