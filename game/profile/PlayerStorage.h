#pragma once
// PlayerStorage: the data asset that owns the player record of the run. It loads the record once
// per launch from the preference store and writes it back as JSON text under saveKey.
//
// Saves: GameManager saves on pause, quit, disable and destroy; a level result recorded through
// AddLevelScreenshot or SetLevelStarCount below is saved at once, so a crash never loses a finished
// level. Record results through these two, not through the Player directly.
//
// Stored text that cannot be read as a record is never written over while it is the only copy: it
// is first copied under "<saveKey>.unreadable-<UTC time>" (logged), and the run starts with a new
// record. The same happens when the text reads but some values had to be replaced by defaults.

#include "game/foundation/Enums.h"
#include "game/profile/Player.h"

#include <memory>
#include <string>

namespace jm {

class GameStorage;
class Preferences;
class Sprite;

class PlayerStorage {
public:
    static constexpr const char* DefaultSaveKey = "_playerSave";

    std::string saveKey = DefaultSaveKey; // the preference-store key of the record
    GameStorage* gameStorageSO = nullptr; // editor-set; not read by the storage itself

    // store: the preference store to use; null means the process-wide Preferences::Default().
    explicit PlayerStorage(Preferences* store = nullptr) : store_(store) {}

    Player& ConcretePlayer() { return concretePlayer; }
    const Player& ConcretePlayer() const { return concretePlayer; }

    // Replaces the record with the stored one (a new record when there is none), raises
    // GameManager::PlayerLoadedAction, then applies the music and sound settings.
    void LoadPlayer();
    // Writes the record under saveKey, once the record has been loaded: before that the run holds no
    // record of its own, and writing it would replace the stored one (logged, nothing written).
    void SavePlayer();
    // True once LoadPlayer has run (a stored record read, or a new one made on a first start).
    bool Loaded() const { return loaded_; }
    // Sets SoundManager::CanPlayMusic and CanPlaySounds from the record.
    void ApplyPlayerSettings();
    bool PlayerCanViewInterstitial() const { return false; }

    // Records the level's result picture (Player::AddLevelScreenshot) and saves.
    void AddLevelScreenshot(LevelNameType levelName, std::shared_ptr<Sprite> sprite);
    // Sets the star count of the level's entry and saves. False (logged, nothing saved) when the level
    // has no entry.
    bool SetLevelStarCount(LevelNameType levelName, int starCount);

    void SetStore(Preferences* store) { store_ = store; }

private:
    Preferences& Store();
    // Copies text under a new key next to saveKey; returns that key.
    std::string KeepUnreadableCopy(const std::string& text);

    Preferences* store_ = nullptr;
    Player concretePlayer;
    bool loaded_ = false;
};

} // namespace jm
