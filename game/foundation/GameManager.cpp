/*
 * Ties the application's life cycle and the level events to the player record, the music and the
 * analytics. Start raises the event that sets the game going, and later events come back through
 * the handlers added in OnEnable. StartLevel and FinishLevel work as a pair over startLevelTime
 * and levelStarted, so an end with no reported start is ignored.
 */
#include "game/foundation/GameManager.h"

#include "engine/core/Log.h"
#include "engine/core/Time.h"
#include "game/foundation/DependencyContainer.h"
#include "game/foundation/LevelStorage.h"
#include "game/profile/PlayerStorage.h"
#include "game/services/Metrica.h"
#include "game/services/SoundManager.h"

namespace jm {

void GameManager::OnEnable() {
    Listen<&GameManager::StartLevel>(LevelStartAction);
    Listen<&GameManager::FinishLevel>(LevelFinishAction);
    Listen<&GameManager::PlayMusic>(PlayerLoadedAction);
}

void GameManager::OnDisable() {
    SavePlayer();
}

void GameManager::Start() {
    // Every component of the scene has been created and enabled by now, so all subscribers are in.
    GameStartAction.Raise();
}

void GameManager::OnApplicationPause(bool paused) {
    if (paused) SavePlayer();
}

void GameManager::OnApplicationQuit() {
    SavePlayer();
}

void GameManager::OnDestroy() {
    SavePlayer();
}

void GameManager::PlayMusic() {
    SoundManager::PlaySomeSoundContinuous.Raise(SoundType::MainMelody, [] { return true; });
}

// Zero can stand for a missing record because real numbers begin at 1: Pear, stored as 0, gives 1.
int GameManager::CurrentLevelNumber() const {
    const Level* level = levelStorageSO->FindLevel(dependencyContainerSO->currentLevelName);
    if (!level) {
        Log::Warning("game: no level record for %s",
                     ToString(dependencyContainerSO->currentLevelName).c_str());
        return 0;
    }
    return LevelNumber(level->LevelName());
}

void GameManager::StartLevel() {
    const int level = CurrentLevelNumber();
    // A level without a record is not reported and does not start the timer.
    if (level == 0) return;
    Metrica::StartLevelEvent(level);
    startLevelTime = Time::GameTime();
    levelStarted = true;
}

void GameManager::FinishLevel() {
    // The flag is cleared after the report, so a second LevelFinishAction for the same start does
    // nothing.
    if (!levelStarted) return;
    const int level = CurrentLevelNumber();
    if (level == 0) return;
    // Whole seconds, the fraction cut off (59.9 s is 59).
    const int elapsed = static_cast<int>(Time::GameTime() - startLevelTime);
    Metrica::EndLevelEvent(level, elapsed);
    levelStarted = false;
}

void GameManager::SavePlayer() {
    playerStorageSO->SavePlayer();
}

void GameManager::DeclareWiring(WiringCheck& check) const {
    check.Require("GameManager.playerStorageSO", playerStorageSO != nullptr);
    check.Require("GameManager.dependencyContainerSO", dependencyContainerSO != nullptr);
    check.Require("GameManager.levelStorageSO", levelStorageSO != nullptr);
}

} // namespace jm
