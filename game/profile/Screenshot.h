#pragma once
// The result of one finished level in the player record.

#include "game/foundation/Enums.h"

#include <memory>
#include <utility>

namespace jm {

class Sprite;

class Screenshot {
public:
    static constexpr int MaxStarCount = 3;

    Screenshot(jm::LevelNameType levelName, std::shared_ptr<jm::Sprite> sprite)
        : levelName(levelName), sprite(std::move(sprite)) {}

    jm::LevelNameType LevelNameType() const { return levelName; }
    // The level's result thumbnail; valid only in the run that set it (the record does not keep it).
    const std::shared_ptr<jm::Sprite>& Sprite() const { return sprite; }
    void SetSprite(std::shared_ptr<jm::Sprite> value) { sprite = std::move(value); }
    int StarCount() const { return starCount; } // 0 until the level is scored, then 1 to 3
    void SetStarCount(int value) { starCount = value; }

private:
    jm::LevelNameType levelName;
    std::shared_ptr<jm::Sprite> sprite;
    int starCount = 0;
};

} // namespace jm
