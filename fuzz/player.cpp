// The player record read from any text: never a crash; what it reads writes back and reads again
// without any problem, to the same text.

#include "game/profile/Player.h"

#include "FuzzSupport.h"

#include <cstdint>
#include <string>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace jm;
    fuzz::QuietLog();
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    std::string error;
    std::vector<std::string> problems;
    const std::optional<Player> player = Player::FromJson(text, error, problems);
    if (!player) return 0;
    for (const Screenshot& entry : player->LevelScreenshots())
        fuzz::Check(entry.StarCount() >= 0 && entry.StarCount() <= Screenshot::MaxStarCount,
                    "stars in 0 to 3");
    const std::string stored = player->ToJson();
    std::vector<std::string> again;
    const std::optional<Player> back = Player::FromJson(stored, error, again);
    fuzz::Check(back && again.empty(), "a written record reads without problems");
    fuzz::Check(back->ToJson() == stored, "a written record reads back to the same text");
    return 0;
}
