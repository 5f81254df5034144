#pragma once
// GameManager: starts the game, saves the player record when the application pauses, quits or tears
// down, starts the music once the record is loaded, and times each level for the analytics reports.
// It declares the five game-level broadcast events.

#include "engine/core/Component.h"
#include "engine/core/Event.h"

namespace jm {

class PlayerStorage;
class DependencyContainer;
class LevelStorage;

class GameManager : public Component {
public:
    void DeclareWiring(WiringCheck& check) const override;
    // Editor-set data assets (owned by the game's assets, which outlive every component).
    PlayerStorage* playerStorageSO = nullptr;
    DependencyContainer* dependencyContainerSO = nullptr;
    LevelStorage* levelStorageSO = nullptr;

    // The game has started (raised on this component's first frame).
    static inline Event<> GameStartAction;
    // The player record has been loaded (raised by PlayerStorage::LoadPlayer).
    static inline Event<> PlayerLoadedAction;
    // Reset everything that belongs to one level.
    static inline Event<> PrepereLevelAction;
    // Build and start the current level (always right after PrepereLevelAction).
    static inline Event<> LevelStartAction;
    // The current level is over; show its result.
    static inline Event<> LevelFinishAction;

    // Handler of LevelStartAction: reports the level start and starts the level timer.
    void StartLevel();
    // Handler of LevelFinishAction: reports the level end once per start, in whole seconds.
    void FinishLevel();
    // Handler of PlayerLoadedAction: asks the sound manager for the main melody.
    void PlayMusic();

    bool LevelStarted() const { return levelStarted; }
    float StartLevelTime() const { return startLevelTime; }

    void OnEnable() override;
    void OnDisable() override;
    void Start() override;
    void OnApplicationPause(bool paused) override;
    void OnApplicationQuit() override;
    void OnDestroy() override;

private:
    void SavePlayer();
    // The level number (value + 1) of the current level, or 0 (logged) when it has no record.
    int CurrentLevelNumber() const;

    float startLevelTime = 0.0f; // game clock seconds at the last level start
    bool levelStarted = false;   // started and its end not reported yet
};

} // namespace jm
