/*
 * Feeds JSON texts to the content parsers and checks the loaded values, or the place and wording
 * of the first error. FixtureTexts holds the game, colours and levels texts in memory, and Parse
 * runs them into one GameContent. The error cases share a test body that swaps one snippet in one
 * text, parses, and compares the reported file, line and message. Tests of whole directories go
 * through LoadGameContent instead.
 */
#include "game/foundation/ContentLoader.h"

#include "engine/core/Files.h"
#include "support/LogCapture.h"
#include "support/TempDir.h"

#include <cstdlib>
#include <filesystem>
#include <gtest/gtest.h>
#include <string>

namespace jm {
namespace {

namespace fs = std::filesystem;

fs::path FixtureDir() {
    // The fixtures sit beside this source file, so the tests need the source tree to be where it
    // was compiled.
    return fs::path(__FILE__).parent_path() / "fixtures";
}

fs::path ContentDir() {
    // The environment variable wins over the compiled-in directory, so the same binary can check
    // content elsewhere.
    const char* dir = std::getenv("JM_CONTENT_DIR");
    return dir ? fs::path(dir) : fs::path(JM_SOURCE_CONTENT_DIR);
}

std::string Read(const fs::path& path) {
    // EXPECT rather than ASSERT, because a fatal assertion cannot be used in a function that
    // returns a value; a failed read is reported and goes on as empty text.
    std::optional<std::string> text = ReadFile(path);
    EXPECT_TRUE(text) << "cannot read " << path;
    return text.value_or("");
}

// The shipped game.json with the fixture colours and levels.
struct FixtureTexts {
    // Each instance reads the files afresh, so a test can edit its copy without touching the
    // others.
    std::string game = Read(FixtureDir() / content::GameFile);
    std::string colors = Read(FixtureDir() / content::ColorsFile);
    std::string levels = Read(FixtureDir() / content::LevelsFile);
};

int LineOf(const std::string& text, const std::string& needle) {
    const std::size_t at = text.find(needle);
    EXPECT_NE(at, std::string::npos) << "needle not found: " << needle;
    return 1 +
           static_cast<int>(std::count(text.begin(), text.begin() + static_cast<std::ptrdiff_t>(at), '\n'));
}

// Parses the three texts in load order; returns the first error ("" when all load).
std::string Parse(const FixtureTexts& t, GameContent& out) {
    std::string error;
    // All three fill the same content, and the levels come last because their colours are checked
    // against those already loaded.
    if (!content::ParseGame(t.game, content::GameFile, out, error)) return error;
    if (!content::ParseColors(t.colors, content::ColorsFile, out, error)) return error;
    if (!content::ParseLevels(t.levels, content::LevelsFile, out, error)) return error;
    return "";
}

TEST(ContentLoader, FixturesLoadWithTheirValues) {
    FixtureTexts t;
    GameContent c;
    ASSERT_EQ(Parse(t, c), "");

    ASSERT_EQ(c.colors.size(), 4u);
    EXPECT_EQ(c.colors[0].colorType, ColorType::Alpha);
    // Channels are bytes scaled to 0..1: 0xE8 is 232, so red is 232 / 255, about 0.91.
    EXPECT_FLOAT_EQ(c.colors[0].color.r, 0xE8 / 255.0f);
    EXPECT_FLOAT_EQ(c.colors[0].color.a, 1.0f);
    EXPECT_FLOAT_EQ(c.colors[0].uiColor.g, 0x66 / 255.0f);
    EXPECT_FLOAT_EQ(c.colors[1].color.a, 1.0f) << "#RRGGBB is opaque";
    EXPECT_FLOAT_EQ(c.colors[2].color.r, 0xF2 / 255.0f) << "lower-case hex";

    ASSERT_EQ(c.spawnPoints.size(), 8u);
    EXPECT_EQ(c.spawnPoints[1].position, Vector2(-0.5f, -3.0f));
    EXPECT_FLOAT_EQ(c.spawnPoints[1].rotationY, 15.0f);

    ASSERT_EQ(c.levels.size(), 20u);
    EXPECT_EQ(c.levels[17].levelName, LevelNameType::Cmoothies);
    const Level& pear = c.levels[0];
    ASSERT_EQ(pear.PiecesList().size(), 2u);
    EXPECT_EQ(pear.PiecesList()[1].PieceType(), PieceType::Beta);
    EXPECT_EQ(pear.PiecesList()[1].ColorType(), ColorType::Alpha);
    EXPECT_EQ(pear.PiecesList()[0].Outline(), "M 0 0 L 1 0 L 1 1 L 0 1 Z");
    EXPECT_FALSE(pear.PiecesList()[0].PieceObject()) << "templates are filled by the scene set-up";
    EXPECT_EQ(c.levels[19].AdditionalColorsList(),
              (std::vector<ColorType>{ColorType::Beta, ColorType::Alpha}));
}

TEST(ContentLoader, ShippedGameJsonHoldsPlayableTuning) {
    FixtureTexts t;
    GameContent c;
    ASSERT_EQ(Parse(t, c), "");
    const GameBaseParameters& p = c.gameBaseParameters;
    EXPECT_EQ(p.FormatingMoneyString(), "{0:c}");
    EXPECT_FLOAT_EQ(p.JellyStiffness(), 1100.0f);
    // The camera views are authored (non-zero) and look down at the table.
    for (const Vector3* rotation : {&p.baseCameraRotation, &p.gameCameraRotation, &p.puzzleCameraRotation}) {
        EXPECT_GT(rotation->x, 30.0f);
        EXPECT_LT(rotation->x, 90.0f);
    }
    EXPECT_GT(p.PuzzleCameraPosition().y, p.GameCameraPosition().y) << "the puzzle view is the wider one";
    ASSERT_GE(c.fluidSettings.size(), 3u);
    EXPECT_EQ(c.fluidSettings.front().MinFPS(), 0) << "the lightest level always qualifies";
    EXPECT_EQ(c.fluidSettings.back().Setting(), Setting::Hight);
    EXPECT_EQ(c.fluidSettings.back().Iterations(), 50);
}

TEST(ContentLoader, ShippedContentLoads) {
    const fs::path dir = ContentDir();
    // Only absent colours or levels skip the test; a missing game.json still reaches the loader
    // and fails.
    if (!FileExists(dir / content::ColorsFile) || !FileExists(dir / content::LevelsFile))
        GTEST_SKIP() << "colors.json or levels.json not authored yet";
    GameContent c;
    std::string error;
    EXPECT_TRUE(content::LoadGameContent(dir, c, error)) << error;
    EXPECT_EQ(c.colors.size(), 25u);
}

TEST(ContentLoader, MissingFileNamesItsPath) {
    test::TempDir dir;
    GameContent c;
    std::string error;
    EXPECT_FALSE(content::LoadGameContent(dir.Path(), c, error));
    EXPECT_EQ(error, (dir.Path() / "game.json").string() + ":1: cannot read the file");
}

// One edit that breaks a valid text, and the error it must cause. Only the first occurrence
// changes, so find needs enough context to hit the intended record.
struct BadCase {
    // Becomes part of the test's name, so it must be unique and hold only letters, digits or
    // underscores.
    const char* name;
    const char* file; // which text to change
    std::string find; // replaced once
    std::string replace;
    // Searched after the edit, so it may be text that only the replacement contains, such as
    // "Pearr", and lines removed above it are allowed for.
    std::string lineOf;  // the error's line is where this first appears in the changed text
    std::string message; // part of the message
};

// GoogleTest finds this overload by argument lookup and prints the case's name instead of its raw
// bytes.
void PrintTo(const BadCase& bad, std::ostream* out) {
    *out << bad.name;
}

class ContentLoaderErrors : public ::testing::TestWithParam<BadCase> {};

TEST_P(ContentLoaderErrors, StopWithFileLineMessage) {
    const BadCase& bad = GetParam();
    FixtureTexts t;
    // A reference into t, so the edit below reaches the text that Parse reads.
    std::string& text = std::string(bad.file) == "game.json"     ? t.game
                        : std::string(bad.file) == "colors.json" ? t.colors
                                                                 : t.levels;
    const std::size_t at = text.find(bad.find);
    // A fixture that no longer holds the snippet stops the case here, instead of parsing an
    // unbroken text.
    ASSERT_NE(at, std::string::npos) << bad.find;
    text.replace(at, bad.find.size(), bad.replace);

    GameContent c;
    const std::string error = Parse(t, c);
    const std::string where = std::string(bad.file) + ":" + std::to_string(LineOf(text, bad.lineOf)) + ": ";
    // Searching backwards from position 0 can match only at the start, so this is a prefix test.
    EXPECT_EQ(error.rfind(where, 0), 0u) << error;
    EXPECT_NE(error.find(bad.message), std::string::npos) << error;
}

// A missing level has no line of its own, so its error points at the "levels" key. Renaming Gift
// to Pear leaves 20 records, so counting them would not reveal the gap. In MalformedColors the
// stray comma is noticed at the closing brace on the next line, where the multi-line needle
// begins. MorePiecesThanSpawnPoints moves the old points under "unused" to keep the JSON well
// formed, leaving one point for Pear's two pieces.
INSTANTIATE_TEST_SUITE_P(
    Cases, ContentLoaderErrors,
    ::testing::Values(
        BadCase{"MalformedLevels", "levels.json", R"("pieceType": "Alpha", "colorType")",
                R"("pieceType": "Alpha" "colorType")", R"("pieceType": "Alpha")", "syntax error"},
        BadCase{"MissingLevel", "levels.json",
                R"(    {"levelName": "Gift", "additionalColors": ["Kappa"], "pieces": []},
)",
                "", R"("levels")", "no level for Gift"},
        BadCase{"DuplicateInsteadOfMissing", "levels.json", R"({"levelName": "Gift")",
                R"({"levelName": "Pear")", R"("levels")", "no level for Gift"},
        BadCase{"MissingPieceColour", "levels.json", R"("colorType": "Zeta")", R"("colorType": "Omega")",
                R"("colorType": "Omega")", "uses colour Omega"},
        BadCase{"MissingAdditionalColour", "levels.json", R"(["Beta", "Alpha"])", R"(["Beta", "Psi"])",
                R"("Psi")", "uses colour Psi"},
        BadCase{"EmptyPalette", "levels.json", R"({"levelName": "Star", "additionalColors": ["Kappa"], )",
                R"({"levelName": "Star", "additionalColors": [], )", R"("levelName": "Star")",
                "level Star has no colour for the palette"},
        BadCase{"UnknownLevelName", "levels.json", R"("Pear")", R"("Pearr")", R"("Pearr")",
                "not a level name"},
        BadCase{"DuplicatePieceType", "levels.json", R"("pieceType": "Beta")", R"("pieceType": "Alpha")",
                R"("colorType": "Alpha", "outline")", "two pieces of type Alpha"},
        BadCase{"BrokenOutline", "levels.json", "M 1 0 C 1.5 0 2 0.5 2 1 L 1 1 Z", "M 1 0 L 2 x Z",
                "M 1 0 L 2 x Z", "\"outline\""},
        BadCase{"MorePiecesThanSpawnPoints", "levels.json", R"("spawnPoints": [)",
                R"("spawnPoints": [{"position": [0, 0], "rotationY": 0}], "unused": [)",
                R"("levelName": "Pear")", "2 pieces but there are 1 spawn points"},
        BadCase{"SpawnPointOffTable", "levels.json", "[-1.5, -3.0]", "[-2.5, -3.0]", "[-2.5, -3.0]",
                "outside the table"},
        BadCase{"UnknownLevelKey", "levels.json", R"({"levelName": "Star", )",
                R"({"levelName": "Star", "piece": [], )", R"("levelName": "Star")", "unknown key \"piece\""},
        BadCase{"BadHexColour", "colors.json", R"("#E8453CFF")", R"("#E8453CF")", R"("#E8453CF")",
                "\"#RRGGBB\" or \"#RRGGBBAA\""},
        BadCase{"UnknownColourType", "colors.json", R"("Zeta")", R"("Zeda")", R"("Zeda")",
                "not a colour type"},
        BadCase{"MalformedColors", "colors.json", R"("uiColor": "#5DA2F2")", R"("uiColor": "#5DA2F2",)",
                R"(    },
    {
      "colorType": "Kappa")",
                "syntax error"},
        BadCase{"NegativeMass", "game.json", R"("jellyMass": 1.0)", R"("jellyMass": -1)", R"("jellyMass")",
                "should be within"},
        BadCase{"MissingTuningValue", "game.json", ",\n    \"persentageError\": 1", "",
                R"("gameBaseParameters")", "missing \"persentageError\""},
        BadCase{"ShortCameraVector", "game.json", "[0.0, 7.0, -4.0]", "[0.0, 7.0]", R"("baseCameraPosition")",
                "should hold 3 numbers"},
        BadCase{"WrongKind", "game.json", R"("timeToInteractUI": 0.3)", R"("timeToInteractUI": "0.3")",
                R"("timeToInteractUI")", "should be a number"},
        BadCase{"UnknownQualityLevel", "game.json", R"("setting": "Low")", R"("setting": "Ultra")",
                R"("Ultra")", "not a quality level"}),
    [](const ::testing::TestParamInfo<BadCase>& info) { return std::string(info.param.name); });

TEST(ContentLoader, SecondColourRecordIsLoggedAndTheFirstWins) {
    FixtureTexts t;
    const std::string end = "}\n  ]";
    // The last brace followed by the array's end closes the final record, so the new Alpha lands
    // behind the existing one.
    t.colors.replace(
        t.colors.rfind(end), end.size(),
        "},\n    {\"colorType\": \"Alpha\", \"color\": \"#000000\", \"uiColor\": \"#000000\"}\n  ]");
    GameContent c;
    test::LogCapture log;
    ASSERT_EQ(Parse(t, c), "");
    const std::string where =
        "colors.json:" + std::to_string(LineOf(t.colors, "#000000")) + ": a second Alpha colour";
    EXPECT_TRUE(log.Contains(where)) << where;
    ColorsStorage storage;
    storage.colors = c.colors;
    ASSERT_NE(storage.FindColor(ColorType::Alpha), nullptr);
    // Red stays 232 / 255; the second record's black would give 0.
    EXPECT_FLOAT_EQ(storage.FindColor(ColorType::Alpha)->color.r, 0xE8 / 255.0f);
}

TEST(ContentLoader, HexColours) {
    Color c;
    EXPECT_TRUE(content::ParseHexColor("#00FF7F80", c));
    EXPECT_EQ(c, Color(0.0f, 1.0f, 127 / 255.0f, 128 / 255.0f));
    // A colour needs a '#' and exactly 6 or 8 hex digits: these have 0, 5, 7 or 9 digits, no '#',
    // or the right length with a letter past F.
    for (const char* bad : {"", "#", "00FF7F", "#00FF7", "#00FF7F8", "#GG0000", "#00FF7F800"})
        EXPECT_FALSE(content::ParseHexColor(bad, c)) << bad;
}

} // namespace
} // namespace jm
