#pragma once
// Reads and checks the authored content the data assets are made of:
//   game.json    {"gameBaseParameters": {every tuning value}, "fluidSettings": [quality levels]}
//   colors.json  {"colors": [{"colorType": "Alpha", "color": "#E8453CFF", "uiColor": "#F2665D"}]}
//   levels.json  {"spawnPoints": [{"position": [x, z], "rotationY": degrees}],
//                 "levels": [{"levelName": "Pear", "additionalColors": ["Kappa"],
//                             "pieces": [{"pieceType": "Alpha", "colorType": "Zeta",
//                                         "outline": "M 0 0 C ... Z"}]}]}
// Colours are "#RRGGBB" or "#RRGGBBAA". Unknown keys inside these records are errors (they are
// usually typing mistakes); unknown top-level keys are left for other readers.
//
// Any failure stops the load with "file:line: message": malformed JSON, a missing or mistyped value,
// a value out of range, a level missing for some LevelNameType, a colour a level uses that has no
// record, two pieces of one level with the same type, more pieces than spawn points, an outline that
// is not a simple closed shape. A second record for the same level or colour is allowed (the first
// one wins every lookup) and logged.

#include "engine/math/Math.h"
#include "game/foundation/ColorsStorage.h"
#include "game/foundation/FluidSettings.h"
#include "game/foundation/GameStorage.h"
#include "game/foundation/LevelStorage.h"

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace jm {

// Where loose piece i appears on the table.
struct SpawnPoint {
    Vector2 position{0.0f, 0.0f}; // world x and z on the table
    float rotationY = 0.0f;       // degrees about the world's y axis
};

// Settings of the menu panels (game.json "menus").
struct MenuSettings {
    float fillingTime = 2.5f;                              // seconds the loading bar takes
    std::string packageIdentifier = "com.jellymould.game"; // the application in the store
    std::string storeUrl = "market://details?id=";         // the store link, before the identifier
};

struct GameContent {
    GameBaseParameters gameBaseParameters;
    MenuSettings menuSettings;
    std::vector<FluidSettings> fluidSettings;
    std::vector<PieceColor> colors;
    std::vector<SpawnPoint> spawnPoints;
    std::vector<Level> levels;
};

namespace content {

constexpr const char* GameFile = "game.json";
constexpr const char* ColorsFile = "colors.json";
constexpr const char* LevelsFile = "levels.json";

// The area of the table where pieces can be dragged (world x and z).
constexpr float TableHalfWidth = 2.0f;
constexpr float TableHalfDepth = 4.0f;

// Reads the three files of contentDir. False with the first "file:line: message" in error; out is
// only written on success.
bool LoadGameContent(const std::filesystem::path& contentDir, GameContent& out, std::string& error);

// The checks of one file on its text; fileName names it in messages. ParseLevels needs out.colors.
bool ParseGame(std::string_view text, const std::string& fileName, GameContent& out, std::string& error);
bool ParseColors(std::string_view text, const std::string& fileName, GameContent& out, std::string& error);
bool ParseLevels(std::string_view text, const std::string& fileName, GameContent& out, std::string& error);

// "#RRGGBB" or "#RRGGBBAA" (either case) as a colour; false when the text is neither.
using jm::ParseHexColor;

} // namespace content
} // namespace jm
