#pragma once
// The player record: coins, the three settings, rate-us and advert bookkeeping, and one result entry
// per finished level. Stored as one JSON object whose keys are the fields below, in this order:
//   {"playerCoins":5000,"isMusicOn":true,"isSoundOn":true,"isVibrationcOn":true,"isRateUs":false,
//    "dateLastRateTry":{"value":0},"timeLastSession":{"value":0},"isBuyADSOffer":false,
//    "levelScreenshots":[{"levelName":0,"sprite":null,"starCount":3}]}
// The "sprite" value means nothing after a restart (thumbnails come back from the result pictures),
// so it is written as null and any value is accepted on reading.

#include "engine/core/Event.h"
#include "game/foundation/Enums.h"
#include "game/profile/JsonDateTime.h"
#include "game/profile/Screenshot.h"

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace jm {

class Player {
public:
    // The coin balance changed.
    static inline Event<> PlayerChangeCoinAction;

    int PlayerCoins() const { return playerCoins; }
    bool IsMusicOn() const { return isMusicOn; }
    bool IsSoundOn() const { return isSoundOn; }
    bool IsVibrationcOn() const { return isVibrationcOn; }
    bool IsBuyADSOffer() const { return isBuyADSOffer; }
    bool IsRateUs() const { return isRateUs; }
    void SetIsRateUs(bool value) { isRateUs = value; }
    JsonDateTime DateLastRateTry() const { return dateLastRateTry; }
    void SetDateLastRateTry(JsonDateTime value) { dateLastRateTry = value; }
    JsonDateTime TimeLastSession() const { return timeLastSession; }
    void SetTimeLastSession(JsonDateTime value) { timeLastSession = value; }
    std::vector<Screenshot>& LevelScreenshots() { return levelScreenshots; }
    const std::vector<Screenshot>& LevelScreenshots() const { return levelScreenshots; }
    void SetLevelScreenshots(std::vector<Screenshot> value) { levelScreenshots = std::move(value); }

    // Adds amount (negative subtracts; no floor, 32-bit wrap-around), then raises PlayerChangeCoinAction.
    void ChangeCoins(int amount);
    void SetMusicStatus(bool on) { isMusicOn = on; }
    void SetSoundStatus(bool on) { isSoundOn = on; }
    void SetVibrationtatus(bool on) { isVibrationcOn = on; }
    // Replaces the sprite of the level's entry (keeping its stars), or appends a new entry with 0 stars.
    void AddLevelScreenshot(LevelNameType levelName, std::shared_ptr<Sprite> sprite);
    // The first entry of the level, or null.
    Screenshot* FindLevelScreenshot(LevelNameType levelName);
    const Screenshot* FindLevelScreenshot(LevelNameType levelName) const;

    // The stored form (compact JSON, keys in field order).
    std::string ToJson() const;
    // Reads the stored form, taking every value it can. Whatever it cannot take as stored is
    // described in problems: an absent key or a value of the wrong kind (the new record's value is
    // kept), a key the record does not have (dropped), an entry without a valid level or a second
    // entry of a level (dropped), a star count outside 0 to 3 (clamped). Nothing (with the reason in
    // error) when the text is not a JSON object.
    static std::optional<Player> FromJson(std::string_view text, std::string& error,
                                          std::vector<std::string>& problems);

private:
    int playerCoins = 5000;
    bool isMusicOn = true;
    bool isSoundOn = true;
    bool isVibrationcOn = true;
    bool isRateUs = false;
    JsonDateTime dateLastRateTry;
    JsonDateTime timeLastSession;
    bool isBuyADSOffer = false;
    std::vector<Screenshot> levelScreenshots;
};

} // namespace jm
