// Checks the authored pictures in content/levels.json and content/colors.json: every level is a
// set of pieces that fit the mould without overlapping, lie apart on the table at their spawn points,
// and name only colours that exist.

#include "game/foundation/Enums.h"
#include "game/level/JellyMeshBuilder.h"
#include "game/level/ShapePath.h"
#include "game/scene/WorldBuilder.h"

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace jm {
namespace {

constexpr float kPictureHalf = 1.3f; // the picture area is [-1.3, 1.3] squared in mould coordinates
constexpr float kBorderX = 2.0f;     // drag borders of the table
constexpr float kBorderZ = 4.0f;
// Asked of the outlines in the mould and, on the table, of the convex hulls.
constexpr float kMinGap = 0.01f; // between pieces in the mould and between loose pieces

using Json = nlohmann::ordered_json;

// The content folder: JM_CONTENT_DIR as the test runner sets it, else the source tree's.
Json ReadContent(const char* file) {
    const char* env = std::getenv("JM_CONTENT_DIR");
    const std::string dir = env ? env : JM_SOURCE_CONTENT_DIR;
    std::ifstream in(dir + "/" + file);
    EXPECT_TRUE(in) << "cannot read " << file;
    std::stringstream text;
    text << in.rdbuf();
    // With exceptions off, broken or empty text yields a discarded value. That is not an object,
    // so the next check reports syntax errors and a wrong root alike.
    Json json = Json::parse(text.str(), nullptr, false);
    EXPECT_TRUE(json.is_object()) << file << " is not a JSON object";
    // An empty object lets callers go on to fail on the missing member by name.
    return json.is_object() ? json : Json::object();
}

// Reads a member that must be an array (an empty one when it is missing, after a failure).
const Json& ArrayOf(const Json& parent, const char* key) {
    // Static, because the function returns a reference and the fallback has to outlive the call.
    static const Json empty = Json::array();
    // Tested before indexing: operator[] on a const object must not be given a key that is absent.
    const bool ok = parent.is_object() && parent.contains(key) && parent[key].is_array();
    EXPECT_TRUE(ok) << "\"" << key << "\" must be an array";
    return ok ? parent[key] : empty;
}

const Json& Levels() {
    // Parsed once, on first use, and kept to the end of the program, so references into it stay
    // valid. A file that cannot be read is reported by the first test that asks; later ones see an
    // empty object.
    static const Json json = ReadContent("levels.json");
    return json;
}

const Json& Colors() {
    static const Json json = ReadContent("colors.json");
    return json;
}

// The match is exact, including case.
template <typename E> bool IsName(const std::string& text) {
    const auto& names = EnumInfo<E>::names;
    return std::find(names.begin(), names.end(), text) != names.end();
}

// Takes #RRGGBB or #RRGGBBAA and writes out only on success; without the last pair alpha is 1.
bool ParseHex(const std::string& text, Vector4& out) {
    if ((text.size() != 7 && text.size() != 9) || text[0] != '#') return false;
    // Checked before converting, because stoi would accept a sign or leading space and throw on
    // text without digits.
    for (size_t i = 1; i < text.size(); ++i)
        if (!std::isxdigit(static_cast<unsigned char>(text[i]))) return false;
    // For #FF8000 the pairs at 1, 3 and 5 read 255, 128 and 0, giving 1, 0.502 and 0.
    auto channel = [&](size_t at) { return std::stoi(text.substr(at, 2), nullptr, 16) / 255.0f; };
    out = Vector4(channel(1), channel(3), channel(5), text.size() == 9 ? channel(7) : 1.0f);
    return true;
}

struct TableSpawn {
    // Table x and z; the z coordinate is stored as y.
    Vector2 position;
    // In degrees.
    float rotationY;
};

// Keeps the order of the file, which matters because piece i is laid at point i.
std::vector<TableSpawn> SpawnPoints() {
    std::vector<TableSpawn> points;
    for (const Json& s : ArrayOf(Levels(), "spawnPoints"))
        points.push_back({Vector2(s["position"][0].get<float>(), s["position"][1].get<float>()),
                          s["rotationY"].get<float>()});
    return points;
}

TEST(ColorContentTest, OneDistinctOpaqueColourPerColorType) {
    const Json& colors = ArrayOf(Colors(), "colors");
    // Fatal, since the loop looks up the enum's names with the same index.
    ASSERT_EQ(colors.size(), EnumInfo<ColorType>::names.size());
    std::vector<Vector4> jelly;
    for (size_t i = 0; i < colors.size(); ++i) {
        const Json& c = colors[i];
        // Records have to stand in the order of the enum, not merely cover it.
        EXPECT_EQ(c["colorType"].get<std::string>(), EnumInfo<ColorType>::names[i]);
        Vector4 color, ui;
        ASSERT_TRUE(ParseHex(c["color"].get<std::string>(), color)) << c.dump();
        ASSERT_TRUE(ParseHex(c["uiColor"].get<std::string>(), ui)) << c.dump();
        EXPECT_EQ(color.w, 1.0f) << c.dump();
        EXPECT_EQ(ui.w, 1.0f) << c.dump();
        // The swatch matches its jelly.
        EXPECT_LT(glm::length(Vector3(color) - Vector3(ui)), 0.25f) << c.dump();
        // Kept in enum order, so the indices name the clashing pair. Two jellies that differ in a
        // single channel must be at least 31 steps of 255 apart to clear the limit of 0.12.
        jelly.push_back(color);
    }
    // Tell-apart colours: no two jellies closer than a clear step in RGB.
    for (size_t i = 0; i < jelly.size(); ++i)
        for (size_t j = i + 1; j < jelly.size(); ++j)
            EXPECT_GT(glm::length(Vector3(jelly[i]) - Vector3(jelly[j])), 0.12f)
                << EnumInfo<ColorType>::names[i] << " and " << EnumInfo<ColorType>::names[j];
}

TEST(LevelContentTest, TwentyLevelsInOrderAndEightSpawnPointsAroundTheMould) {
    const Json& levels = ArrayOf(Levels(), "levels");
    ASSERT_EQ(levels.size(), EnumInfo<LevelNameType>::names.size());
    for (size_t i = 0; i < levels.size(); ++i)
        EXPECT_EQ(levels[i]["levelName"].get<std::string>(), EnumInfo<LevelNameType>::names[i]);

    const std::vector<TableSpawn> spawns = SpawnPoints();
    ASSERT_EQ(spawns.size(), 8u);
    for (const TableSpawn& s : spawns) {
        // Spawn centres stay 0.1 inside the drag borders of 2 and 4. Whether the whole piece fits
        // there is checked for each level further down.
        EXPECT_LE(std::fabs(s.position.x), 1.9f);
        EXPECT_GE(std::fabs(s.position.y), 1.7f); // above or below the mould, not on it
        EXPECT_LE(std::fabs(s.position.y), 3.9f);
        EXPECT_LE(std::fabs(s.rotationY), 360.0f);
    }
}

// Runs each test below once per level; the parameter is the level's index in the file.
class LevelPicture : public ::testing::TestWithParam<int> {
protected:
    void SetUp() override {
        const Json& levels = ArrayOf(Levels(), "levels");
        // When a fatal check fails in SetUp the test body is skipped, so Level() is not reached
        // with a null pointer.
        ASSERT_GT(levels.size(), static_cast<size_t>(GetParam()));
        level = &levels[GetParam()];
        ASSERT_TRUE(level->is_object());
    }
    const Json& Level() const { return *level; }
    const Json* level = nullptr;
};

TEST_P(LevelPicture, HasThreeToEightPiecesOfDistinctTypesAndKnownColours) {
    const Json& level = Level();
    const Json& pieces = ArrayOf(level, "pieces");
    EXPECT_GE(pieces.size(), 3u);
    EXPECT_LE(pieces.size(), 8u);
    std::set<std::string> types, pieceColors;
    for (const Json& p : pieces) {
        const std::string type = p["pieceType"].get<std::string>();
        const std::string color = p["colorType"].get<std::string>();
        EXPECT_TRUE(IsName<PieceType>(type)) << type;
        EXPECT_TRUE(IsName<ColorType>(color)) << color;
        EXPECT_TRUE(types.insert(type).second) << "two pieces of type " << type;
        // Repeats are allowed here: two pieces may share a colour, though not a type.
        pieceColors.insert(color);
    }
    const Json& extra = ArrayOf(level, "additionalColors");
    EXPECT_GE(extra.size(), 1u);
    EXPECT_LE(extra.size(), 3u);
    std::set<std::string> extras;
    for (const Json& c : extra) {
        const std::string color = c.get<std::string>();
        EXPECT_TRUE(IsName<ColorType>(color)) << color;
        // Needs the complete set of piece colours, so it comes after the loop over the pieces.
        EXPECT_FALSE(pieceColors.count(color)) << color << " is a decoy and a piece colour at once";
        EXPECT_TRUE(extras.insert(color).second) << color << " twice";
    }
    // Every colour used has its record.
    std::set<std::string> defined;
    for (const Json& c : ArrayOf(Colors(), "colors"))
        defined.insert(c["colorType"].get<std::string>());
    for (const std::string& c : pieceColors)
        EXPECT_TRUE(defined.count(c)) << c;
    for (const std::string& c : extras)
        EXPECT_TRUE(defined.count(c)) << c;
}

TEST_P(LevelPicture, PiecesFitTheMouldApartAndLieApartOnTheTable) {
    const Json& pieces = ArrayOf(Level(), "pieces");
    std::vector<ShapePath> places;
    for (const Json& p : pieces) {
        ShapePath shape;
        std::string error;
        // Fatal, because skipping a piece would shift the later ones to other spawn points.
        ASSERT_TRUE(ShapePath::Parse(p["outline"].get<std::string>(), shape, error)) << error;
        const Bounds2 b = shape.Bounds();
        EXPECT_GE(b.min.x, -kPictureHalf);
        EXPECT_GE(b.min.y, -kPictureHalf);
        EXPECT_LE(b.max.x, kPictureHalf);
        EXPECT_LE(b.max.y, kPictureHalf);
        EXPECT_GT(shape.Area(), 0.02f) << "too small to pick up";
        places.push_back(std::move(shape));
    }
    // Compares each pair once: 8 pieces make 28 pairs.
    for (size_t i = 0; i < places.size(); ++i)
        for (size_t j = i + 1; j < places.size(); ++j)
            EXPECT_GE(places[i].Distance(places[j]), kMinGap) << "places " << i << " and " << j;

    // Loose pieces rest on the table on their convex hulls (the table collider): at spawn point i,
    // turned by its rotation around the piece's centre, none may touch another, leave the drag
    // borders or lie on the mould.
    const std::vector<TableSpawn> spawns = SpawnPoints();
    // There must be a spawn point for each piece, as the loop reads both lists with one index.
    ASSERT_LE(places.size(), spawns.size());
    std::vector<ShapePath> loose;
    for (size_t i = 0; i < places.size(); ++i) {
        const Vector2 center = places[i].Bounds().Center();
        // Moves the piece's centre to the origin first, so the rotation turns it on the spot and
        // the spawn position then places that centre. Without this step an off-centre piece would
        // swing away from its point.
        const ShapePath hull = places[i].ConvexHull().Translated(-center);
        loose.push_back(hull.Transformed(spawns[i].rotationY, spawns[i].position));
        const Bounds2 b = loose.back().Bounds();
        EXPECT_GE(b.min.x, -kBorderX) << "piece " << i;
        EXPECT_LE(b.max.x, kBorderX) << "piece " << i;
        EXPECT_GE(b.min.y, -kBorderZ) << "piece " << i;
        EXPECT_LE(b.max.y, kBorderZ) << "piece " << i;
        // Only the z range is compared, so a piece has to lie wholly above or below the box; lying
        // beside it in x does not pass.
        EXPECT_TRUE(b.min.y >= world::BoxHalfSize || b.max.y <= -world::BoxHalfSize)
            << "piece " << i << " lies on the mould or its box";
    }
    for (size_t i = 0; i < loose.size(); ++i)
        for (size_t j = i + 1; j < loose.size(); ++j)
            EXPECT_GE(loose[i].Distance(loose[j]), kMinGap) << "loose pieces " << i << " and " << j;
}

// Puts the authored outlines through the real builder, with the same vertex limits as the stress
// shapes have in the mesh builder's tests.
TEST_P(LevelPicture, EveryPieceBuildsItsJellyAndColliders) {
    const JellyMeshBuilder builder;
    for (const Json& p : ArrayOf(Level(), "pieces")) {
        ShapePath shape;
        std::string error;
        ASSERT_TRUE(ShapePath::Parse(p["outline"].get<std::string>(), shape, error)) << error;
        JellyPieceGeometry g;
        ASSERT_TRUE(builder.Build(shape, g, error)) << p["pieceType"] << ": " << error;
        EXPECT_GE(g.mesh.VertexCount(), 60u) << p["pieceType"];
        EXPECT_LE(g.mesh.VertexCount(), 4000u) << p["pieceType"];
        // The cross product is zero when corners coincide or lie on one line. Such a triangle has
        // no face normal, so the first one ends the test.
        for (size_t i = 0; i < g.mesh.indices.size(); i += 3) {
            const Vector3 a = g.mesh.positions[g.mesh.indices[i]],
                          b = g.mesh.positions[g.mesh.indices[i + 1]];
            const Vector3 c = g.mesh.positions[g.mesh.indices[i + 2]];
            ASSERT_GT(glm::length(glm::cross(b - a, c - a)), 1e-9f) << p["pieceType"];
        }
    }
}

// The range stops before 20, giving indices 0 to 19. Tests are registered before the content is
// read, so the count is fixed here and the names come from the enum.
INSTANTIATE_TEST_SUITE_P(Levels, LevelPicture, ::testing::Range(0, 20),
                         [](const ::testing::TestParamInfo<int>& info) {
                             return std::string(EnumInfo<LevelNameType>::names[info.param]);
                         });

} // namespace
} // namespace jm
