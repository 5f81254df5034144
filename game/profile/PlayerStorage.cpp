/*
 * Moves the player record between the preference store and memory. A load ends with either the
 * parsed record or a new one, and stored data that would otherwise be lost is first copied under
 * another key. It then opens the gate that saves check, tells the listeners and passes on the
 * sound settings. Level results change the record in memory first and then go through the same
 * gated save, so one recorded before the load is not written, and the load replaces it.
 */
#include "game/profile/PlayerStorage.h"

#include "engine/core/Log.h"
#include "engine/platform/Preferences.h"
#include "game/foundation/GameManager.h"
#include "game/services/SoundManager.h"

#include <algorithm>
#include <ctime>

namespace jm {
namespace {

// Eight digits, T, six digits and Z make 16 characters, well within the buffer. The stamp has a
// resolution of one second, so two calls can return the same text.
std::string UtcStamp() {
    const std::time_t now = std::time(nullptr);
    std::tm utc{};
    gmtime_r(&now, &utc);
    char text[32];
    std::strftime(text, sizeof text, "%Y%m%dT%H%M%SZ", &utc);
    return text;
}

} // namespace

// Looked up on every call, so a store given to SetStore counts from the next load or save. The
// store is not owned and must outlive its use here.
Preferences& PlayerStorage::Store() {
    return store_ ? *store_ : Preferences::Default();
}

std::string PlayerStorage::KeepUnreadableCopy(const std::string& text) {
    Preferences& store = Store();
    const std::string base = saveKey + ".unreadable-" + UtcStamp();
    std::string key = base;
    // Copies made within the same second get -2, -3 and so on, so an earlier copy is never
    // overwritten.
    for (int n = 2; store.HasKey(key); ++n)
        key = base + "-" + std::to_string(n);
    store.SetString(key, text);
    return key;
}

void PlayerStorage::LoadPlayer() {
    Preferences& store = Store();
    if (store.HasKey(saveKey) && !store.HasString(saveKey)) {
        // Not text at all (a number, say): keep it, as its text, before a save replaces it.
        const std::string copy = KeepUnreadableCopy(store.ValueText(saveKey).value_or(""));
        Log::Warning(
            "player: the record under \"%s\" is not text; kept it as \"%s\" and started a new record",
            saveKey.c_str(), copy.c_str());
        concretePlayer = Player();
    } else if (const std::string text = store.GetString(saveKey, ""); text.empty()) {
        concretePlayer = Player();
    } else {
        std::string error;
        std::vector<std::string> problems;
        std::optional<Player> loaded = Player::FromJson(text, error, problems);
        if (!loaded) {
            const std::string copy = KeepUnreadableCopy(text);
            Log::Warning(
                "player: the record under \"%s\" cannot be read (%s); kept it as \"%s\" and started a "
                "new record",
                saveKey.c_str(), error.c_str(), copy.c_str());
            concretePlayer = Player();
        } else {
            if (!problems.empty()) {
                // What was dropped or defaulted would be gone at the next save: keep the text as stored.
                const std::string copy = KeepUnreadableCopy(text);
                for (const std::string& problem : problems)
                    Log::Warning("player: the record under \"%s\": %s", saveKey.c_str(), problem.c_str());
                Log::Warning("player: kept the original record as \"%s\"", copy.c_str());
            }
            concretePlayer = std::move(*loaded);
        }
    }
    // Set before the event, so that a listener may already call SavePlayer. The sound flags follow
    // the event and therefore include any setting a listener changes in the record.
    loaded_ = true;
    GameManager::PlayerLoadedAction.Raise();
    ApplyPlayerSettings();
}

void PlayerStorage::SavePlayer() {
    if (!loaded_) {
        Log::Info("player: nothing saved: the record has not been loaded yet");
        return;
    }
    Store().SetString(saveKey, concretePlayer.ToJson());
}

void PlayerStorage::ApplyPlayerSettings() {
    SoundManager::CanPlayMusic = concretePlayer.IsMusicOn();
    SoundManager::CanPlaySounds = concretePlayer.IsSoundOn();
}

void PlayerStorage::AddLevelScreenshot(LevelNameType levelName, std::shared_ptr<Sprite> sprite) {
    concretePlayer.AddLevelScreenshot(levelName, std::move(sprite));
    SavePlayer();
}

// The entry must already exist, normally through AddLevelScreenshot, because a star count alone
// does not create one. True means the count was set in memory; before a load, SavePlayer still
// writes nothing.
bool PlayerStorage::SetLevelStarCount(LevelNameType levelName, int starCount) {
    Screenshot* entry = concretePlayer.FindLevelScreenshot(levelName);
    if (!entry) {
        Log::Warning("player: no result entry for level %s to give %d stars", ToString(levelName).c_str(),
                     starCount);
        return false;
    }
    if (starCount < 0 || starCount > Screenshot::MaxStarCount)
        Log::Warning("player: %d stars for level %s is outside 0 to 3; clamped", starCount,
                     ToString(levelName).c_str());
    // A count of 5 is stored as 3 and -1 as 0.
    entry->SetStarCount(std::clamp(starCount, 0, Screenshot::MaxStarCount));
    SavePlayer();
    return true;
}

} // namespace jm
