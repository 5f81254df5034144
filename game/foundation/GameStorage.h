#pragma once
// GameStorage: the data asset holding the game's tuning constants (authored in content/game.json).

#include "engine/math/Math.h"

#include <string>

namespace jm {

// Tuning constants. The values below are what a new record gets; the authored values come from
// content/game.json. The fields are filled by the content loader; game code reads the accessors.
struct GameBaseParameters {
    float timeToInteractUI = 0.3f;              // seconds: info bar and settings panel animations
    float timeToShowHiddenButton = 3.0f;        // seconds; unused
    int reRateUsDelta = 259200;                 // seconds; unused
    int playerLevelToRateUs = 1;                // unused
    int playerLevelToInterstitial = 3;          // unused
    std::string formatingMoneyString = "{0:c}"; // format of the coin counter
    float jellyIntensity = 1.0f;
    float jellyMass = 1.0f;
    float jellyDamping = 1.0f;
    float jellyStiffness = 1100.0f;
    float jellyAttenuation = 15.0f;
    float jellyForceOffset = 5.0f;
    float deformSpringForce = 20.0f;
    float deformDamping = 20.0f;
    float deformSpeed = 20.0f;
    Vector3 baseCameraPosition{0.0f, 0.0f, 0.0f};   // camera at the end of a level (the box)
    Vector3 baseCameraRotation{0.0f, 0.0f, 0.0f};   // Euler angles, degrees
    Vector3 gameCameraPosition{0.0f, 0.0f, 0.0f};   // camera while the syringe colours the pieces
    Vector3 gameCameraRotation{0.0f, 0.0f, 0.0f};   // Euler angles, degrees
    Vector3 puzzleCameraPosition{0.0f, 0.0f, 0.0f}; // camera while pieces are dragged
    Vector3 puzzleCameraRotation{0.0f, 0.0f, 0.0f}; // Euler angles, degrees
    int persentageError = 1;                        // percentage points added to a level's match

    float TimeToInteractUI() const { return timeToInteractUI; }
    float TimeToShowHiddenButton() const { return timeToShowHiddenButton; }
    int ReRateUsDelta() const { return reRateUsDelta; }
    int PlayerLevelToRateUs() const { return playerLevelToRateUs; }
    int PlayerLevelToInterstitial() const { return playerLevelToInterstitial; }
    const std::string& FormatingMoneyString() const { return formatingMoneyString; }
    float JellyIntensity() const { return jellyIntensity; }
    float JellyMass() const { return jellyMass; }
    float JellyDamping() const { return jellyDamping; }
    float JellyStiffness() const { return jellyStiffness; }
    float JellyAttenuation() const { return jellyAttenuation; }
    float JellyForceOffset() const { return jellyForceOffset; }
    float DeformSpringForce() const { return deformSpringForce; }
    float DeformDamping() const { return deformDamping; }
    float DeformSpeed() const { return deformSpeed; }
    const Vector3& BaseCameraPosition() const { return baseCameraPosition; }
    const Vector3& BaseCameraRotation() const { return baseCameraRotation; }
    const Vector3& GameCameraPosition() const { return gameCameraPosition; }
    const Vector3& GameCameraRotation() const { return gameCameraRotation; }
    const Vector3& PuzzleCameraPosition() const { return puzzleCameraPosition; }
    const Vector3& PuzzleCameraRotation() const { return puzzleCameraRotation; }
    int PersentageError() const { return persentageError; }
};

// Data asset, one per process, shared by reference (fields named ...SO).
class GameStorage {
public:
    jm::GameBaseParameters gameBaseParameters; // authored

    const jm::GameBaseParameters& GameBaseParameters() const { return gameBaseParameters; }
};

} // namespace jm
