/*
 * Reads the game's three JSON files into a GameContent, checking ranges, names and
 * cross-references on the way. Each parser collects into local variables and records problems on
 * its JsonReader, reading on with fallback values after most of them; Finish then decides whether
 * the result is moved into the output. Checks that compare values with each other first ask
 * reader.Ok(), so that a fallback is not mistaken for authored data. Levels are checked against
 * the colours already in the output, so ParseColors has to fill the same GameContent before
 * ParseLevels runs.
 */
#include "game/foundation/ContentLoader.h"

#include "engine/core/Files.h"
#include "engine/core/Json.h"
#include "engine/core/Log.h"
#include "game/level/ShapePath.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <initializer_list>

namespace jm::content {
namespace {

namespace fs = std::filesystem;

std::string Quoted(std::string_view text) {
    return "\"" + std::string(text) + "\"";
}

// Every member of object must be one of known; the first other one is an error at its line.
void OnlyKeys(const JsonNode& object, std::initializer_list<std::string_view> known) {
    // A node of another kind is passed over here, as reporting that is RequireObject's job.
    if (!object.IsObject()) return;
    for (const auto& [key, node] : object.Members()) {
        if (std::find(known.begin(), known.end(), key) == known.end()) {
            node.Fail("unknown key " + Quoted(key));
            return;
        }
    }
}

// A required object member (a wrong kind is an error; so is an element of a wrong kind).
JsonNode RequireObject(const JsonNode& node) {
    // An absent node passes without an error, which lets an optional member go through the same
    // check; the caller then asks Exists().
    if (node.Exists() && !node.IsObject())
        node.Fail(Quoted(node.Pointer()) + " should be an object, not " + node.Value().type_name());
    return node;
}

Vector3 ReadVector3(const JsonNode& object, std::string_view key) {
    const JsonNode array = object.Array(key);
    if (!array.Exists()) return {};
    // The count is checked before the elements are read, so At(2) is not reached for a shorter
    // array.
    if (array.Size() != 3) {
        array.Fail(Quoted(key) + " should hold 3 numbers, not " + std::to_string(array.Size()));
        return {};
    }
    return {array.At(0).AsFloat(), array.At(1).AsFloat(), array.At(2).AsFloat()};
}

// Fails by itself only for a string that names no value of E. For a missing or non-string member
// it returns E{}, which looks like a real enumerator, so callers have to consult the reader before
// they compare or look up the result.
template <NamedEnum E> E ReadEnum(const JsonNode& object, std::string_view key, const char* what) {
    const std::string name = object.String(key);
    const JsonNode node = object.Member(key);
    if (!node.Exists() || !node.Value().is_string()) return E{};
    if (auto value = ParseEnum<E>(name)) return *value;
    node.Fail(Quoted(name) + " is not " + what);
    return E{};
}

// The counterpart of ReadEnum for an element of an array, with the same E{} fallback.
template <NamedEnum E> E ReadEnumElement(const JsonNode& element, const char* what) {
    const std::string name = element.AsString();
    if (!element.Value().is_string()) return E{};
    if (auto value = ParseEnum<E>(name)) return *value;
    element.Fail(Quoted(name) + " is not " + what);
    return E{};
}

Color ReadColor(const JsonNode& object, std::string_view key) {
    const std::string text = object.String(key);
    const JsonNode node = object.Member(key);
    Color color;
    // Only a string is judged for its format, so a member of another kind does not get a second,
    // misleading message about hex digits.
    if (node.Exists() && node.Value().is_string() && !ParseHexColor(text, color))
        node.Fail(Quoted(key) + " is " + Quoted(text) + ", should be \"#RRGGBB\" or \"#RRGGBBAA\"");
    return color;
}

// The colour of a level must have a record.
void RequireColor(const JsonNode& node, ColorType type, const std::vector<PieceColor>& colors,
                  const std::string& levelName) {
    // The error goes to the node that uses the colour, so its position leads to the level rather
    // than to the colour list.
    const bool found =
        std::any_of(colors.begin(), colors.end(), [&](const PieceColor& c) { return c.colorType == type; });
    if (!found)
        node.Fail("level " + levelName + " uses colour " + ToString(type) +
                  ", which colors.json does not define");
}

// Every parser calls this before it touches its output, which makes each of them all-or-nothing:
// on failure only error is written.
bool Finish(const JsonReader& reader, std::string& error) {
    if (reader.Ok()) return true;
    error = reader.Error();
    return false;
}

// Takes the parser as a function pointer, so the three files share the reading and the message for
// an unreadable one. All parsers must therefore keep this exact signature.
bool ParseFile(const fs::path& path,
               bool (*parse)(std::string_view, const std::string&, GameContent&, std::string&),
               GameContent& out, std::string& error) {
    const std::string name = path.string();
    std::optional<std::string> text = ReadFile(path);
    if (!text) {
        error = name + ":1: cannot read the file";
        return false;
    }
    return parse(*text, name, out, error);
}

} // namespace

bool ParseGame(std::string_view text, const std::string& fileName, GameContent& out, std::string& error) {
    JsonReader reader(text, fileName);
    const JsonNode root = RequireObject(reader.Root());

    GameBaseParameters p;
    const JsonNode g = root.Object("gameBaseParameters");
    // This list and the reads below have to change together: a parameter that is read but not
    // listed here would be rejected as an unknown key as soon as the content sets it.
    OnlyKeys(g, {"timeToInteractUI",
                 "timeToShowHiddenButton",
                 "reRateUsDelta",
                 "playerLevelToRateUs",
                 "playerLevelToInterstitial",
                 "formatingMoneyString",
                 "jellyIntensity",
                 "jellyMass",
                 "jellyDamping",
                 "jellyStiffness",
                 "jellyAttenuation",
                 "jellyForceOffset",
                 "deformSpringForce",
                 "deformDamping",
                 "deformSpeed",
                 "baseCameraPosition",
                 "baseCameraRotation",
                 "gameCameraPosition",
                 "gameCameraRotation",
                 "puzzleCameraPosition",
                 "puzzleCameraRotation",
                 "persentageError"});
    // The limit for values that have no tighter one of their own.
    constexpr float Big = 1e6f;
    p.timeToInteractUI = g.FloatIn("timeToInteractUI", 0.0f, 60.0f);
    p.timeToShowHiddenButton = g.FloatIn("timeToShowHiddenButton", 0.0f, 3600.0f);
    p.reRateUsDelta = g.IntIn("reRateUsDelta", 0, 1 << 30);
    p.playerLevelToRateUs = g.IntIn("playerLevelToRateUs", 0, 1000);
    p.playerLevelToInterstitial = g.IntIn("playerLevelToInterstitial", 0, 1000);
    p.formatingMoneyString = g.String("formatingMoneyString");
    // Looks for "{0" without the closing brace, so a placeholder with a format, such as {0:N0}, is
    // accepted as well. The Has test keeps a missing member from being blamed for its content.
    if (g.Has("formatingMoneyString") && p.formatingMoneyString.find("{0") == std::string::npos)
        g.Member("formatingMoneyString").Fail("\"formatingMoneyString\" should contain the placeholder {0}");
    p.jellyIntensity = g.FloatIn("jellyIntensity", 0.0f, Big);
    p.jellyMass = g.FloatIn("jellyMass", 1e-3f, Big);
    p.jellyDamping = g.FloatIn("jellyDamping", 0.0f, Big);
    p.jellyStiffness = g.FloatIn("jellyStiffness", 0.0f, Big);
    // At the upper limit the product is 49 * 0.02 = 0.98; a value of 50 would reach 1.
    p.jellyAttenuation = g.FloatIn("jellyAttenuation", 0.0f, 49.0f); // a * dt must stay below 1 at 0.02 s
    p.jellyForceOffset = g.FloatIn("jellyForceOffset", -Big, Big);
    p.deformSpringForce = g.FloatIn("deformSpringForce", 0.0f, Big);
    p.deformDamping = g.FloatIn("deformDamping", 0.0f, Big);
    p.deformSpeed = g.FloatIn("deformSpeed", 0.0f, Big);
    p.baseCameraPosition = ReadVector3(g, "baseCameraPosition");
    p.baseCameraRotation = ReadVector3(g, "baseCameraRotation");
    p.gameCameraPosition = ReadVector3(g, "gameCameraPosition");
    p.gameCameraRotation = ReadVector3(g, "gameCameraRotation");
    p.puzzleCameraPosition = ReadVector3(g, "puzzleCameraPosition");
    p.puzzleCameraRotation = ReadVector3(g, "puzzleCameraRotation");
    p.persentageError = g.IntIn("persentageError", 0, 100);

    std::vector<FluidSettings> levels;
    const JsonNode list = root.Array("fluidSettings");
    // An absent list is not also reported as an empty one.
    if (list.Exists() && list.Size() == 0) list.Fail("\"fluidSettings\" needs at least one quality level");
    for (const JsonNode& e : list.Elements()) {
        RequireObject(e);
        OnlyKeys(e, {"setting", "useJellyPhysics", "viscosity", "force", "exponent", "iterations", "minFps"});
        FluidSettings s;
        s.setting = ReadEnum<Setting>(e, "setting", "a quality level (Low, Middle, Hight)");
        s.useJellyPhysics = e.Bool("useJellyPhysics");
        s.viscosity = e.FloatIn("viscosity", 0.0f, 1.0f);
        s.force = e.FloatIn("force", 0.0f, Big);
        s.exponent = e.FloatIn("exponent", 1e-3f, Big);
        s.iterations = e.IntIn("iterations", 1, 200);
        s.minFps = e.IntIn("minFps", 0, 1000);
        levels.push_back(s);
    }

    MenuSettings menus;
    // The whole block is optional: without it menus keeps the defaults of MenuSettings. Once it is
    // there, its members are read and checked.
    if (const JsonNode m = RequireObject(root.Member("menus")); m.Exists()) {
        OnlyKeys(m, {"fillingTime", "packageIdentifier", "storeUrl"});
        menus.fillingTime = m.FloatIn("fillingTime", 0.0f, 60.0f);
        menus.packageIdentifier = m.String("packageIdentifier");
        menus.storeUrl = m.String("storeUrl");
        const bool linkOk =
            menus.storeUrl.rfind("https://", 0) == 0 || menus.storeUrl.rfind("market://", 0) == 0;
        if (m.Has("storeUrl") && !linkOk)
            m.Member("storeUrl").Fail("\"storeUrl\" should start with https:// or market://");
        // The cast is needed because isalnum is undefined for negative values, which a plain char
        // can hold for non-ASCII bytes. The loop stops at the first bad character, so one
        // identifier gives one error.
        for (char c : menus.packageIdentifier)
            if (!std::isalnum(static_cast<unsigned char>(c)) && c != '.' && c != '_') {
                m.Member("packageIdentifier")
                    .Fail("\"packageIdentifier\" holds letters, digits, dots and underscores");
                break;
            }
    }

    // Up to here out is unchanged; after this test nothing can fail any more, so the three parts
    // are replaced together.
    if (!Finish(reader, error)) return false;
    out.gameBaseParameters = std::move(p);
    out.menuSettings = std::move(menus);
    out.fluidSettings = std::move(levels);
    return true;
}

bool ParseColors(std::string_view text, const std::string& fileName, GameContent& out, std::string& error) {
    JsonReader reader(text, fileName);
    const JsonNode root = RequireObject(reader.Root());
    const JsonNode list = root.Array("colors");
    if (list.Exists() && list.Size() == 0) list.Fail("\"colors\" is empty");

    std::vector<PieceColor> colors;
    for (const JsonNode& e : list.Elements()) {
        RequireObject(e);
        OnlyKeys(e, {"colorType", "color", "uiColor"});
        PieceColor c;
        c.colorType = ReadEnum<ColorType>(e, "colorType", "a colour type");
        c.color = ReadColor(e, "color");
        c.uiColor = ReadColor(e, "uiColor");
        // A repeated type is tolerated: both records stay in the list, and FindColor returns the
        // earlier one because it searches from the front. Without the reader.Ok() test, an
        // unreadable type that fell back to ColorType{} could be warned about as a duplicate.
        if (reader.Ok() && std::any_of(colors.begin(), colors.end(),
                                       [&](const PieceColor& o) { return o.colorType == c.colorType; }))
            Log::Warning("content: %s:%d: a second %s colour; the first one is used", fileName.c_str(),
                         e.Line(), ToString(c.colorType).c_str());
        colors.push_back(c);
    }

    if (!Finish(reader, error)) return false;
    out.colors = std::move(colors);
    return true;
}

// Spawn points are read before the levels because each level's number of pieces is compared with
// how many there are. The colours come from out, not from this text.
bool ParseLevels(std::string_view text, const std::string& fileName, GameContent& out, std::string& error) {
    JsonReader reader(text, fileName);
    const JsonNode root = RequireObject(reader.Root());

    std::vector<SpawnPoint> spawnPoints;
    const JsonNode spawnList = root.Array("spawnPoints");
    for (const JsonNode& e : spawnList.Elements()) {
        RequireObject(e);
        OnlyKeys(e, {"position", "rotationY"});
        SpawnPoint s;
        const JsonNode position = e.Array("position");
        if (position.Exists() && position.Size() != 2) {
            position.Fail("\"position\" should hold 2 numbers (x, z), not " +
                          std::to_string(position.Size()));
        } else if (position.Exists()) {
            s.position = {position.At(0).AsFloat(), position.At(1).AsFloat()};
            // The second number is z, kept in position.y and so held against the table's depth.
            // The area is centred on the origin and its border counts as inside: x =
            // TableHalfWidth passes, anything beyond it fails.
            if (reader.Ok() &&
                (std::abs(s.position.x) > TableHalfWidth || std::abs(s.position.y) > TableHalfDepth))
                position.Fail("spawn point (" + std::to_string(s.position.x) + ", " +
                              std::to_string(s.position.y) + ") lies outside the table's dragging area");
        }
        s.rotationY = e.FloatIn("rotationY", -360.0f, 360.0f);
        spawnPoints.push_back(s);
    }

    std::vector<Level> levels;
    const JsonNode levelList = root.Array("levels");
    for (const JsonNode& e : levelList.Elements()) {
        RequireObject(e);
        OnlyKeys(e, {"levelName", "additionalColors", "pieces"});
        Level level;
        level.levelName = ReadEnum<LevelNameType>(e, "levelName", "a level name");
        const std::string name = ToString(level.levelName);
        // As with colours, a repeated level only draws a warning and is still appended, so a
        // lookup has to search from the front to get the first one.
        if (reader.Ok() && std::any_of(levels.begin(), levels.end(),
                                       [&](const Level& l) { return l.levelName == level.levelName; }))
            Log::Warning("content: %s:%d: a second level %s; the first one is used", fileName.c_str(),
                         e.Line(), name.c_str());

        // Fetched with Member and tested by hand because the list may be left out; an empty vector
        // then takes its place in the loop. Array is called only for a member that exists with the
        // wrong kind.
        const JsonNode extra = e.Member("additionalColors");
        if (extra.Exists() && !extra.IsArray()) e.Array("additionalColors"); // records the type error
        for (const JsonNode& c : extra.IsArray() ? extra.Elements() : std::vector<JsonNode>{}) {
            const ColorType type = ReadEnumElement<ColorType>(c, "a colour type");
            // After an error type may be the fallback, and this check would then complain about a
            // colour that the level never named.
            if (reader.Ok()) RequireColor(c, type, out.colors, name);
            level.additionalColorsList.push_back(type);
        }

        const JsonNode pieces = e.Member("pieces");
        if (pieces.Exists() && !pieces.IsArray()) e.Array("pieces");
        for (const JsonNode& p : pieces.IsArray() ? pieces.Elements() : std::vector<JsonNode>{}) {
            RequireObject(p);
            OnlyKeys(p, {"pieceType", "colorType", "outline"});
            Piece piece;
            piece.pieceType = ReadEnum<PieceType>(p, "pieceType", "a piece type");
            piece.colorType = ReadEnum<ColorType>(p, "colorType", "a colour type");
            piece.outline = p.String("outline");
            piece.outlineSource = fileName + ":" + std::to_string(p.Member("outline").Line());
            // Leaves this level's pieces at the first error, since the checks below compare enum
            // values: an unknown piece type read as PieceType{} could look like a duplicate of a
            // real one. The loop over the levels itself goes on.
            if (!reader.Ok()) break;
            // Unlike a repeated colour or level, a piece type used twice within one level is an
            // error. The same type in different levels is fine, as only this level's list is
            // searched.
            if (std::any_of(level.piecesList.begin(), level.piecesList.end(),
                            [&](const Piece& o) { return o.pieceType == piece.pieceType; }))
                p.Member("pieceType")
                    .Fail("level " + name + " has two pieces of type " + ToString(piece.pieceType));
            RequireColor(p.Member("colorType"), piece.colorType, out.colors, name);
            // The parsed shape is thrown away: parsing here only proves that the outline is valid,
            // so a bad one stops the load with its reason. The piece keeps the text.
            ShapePath shape;
            std::string why;
            if (reader.Ok() && !ShapePath::Parse(piece.outline, shape, why))
                p.Member("outline").Fail("\"outline\": " + why);
            level.piecesList.push_back(std::move(piece));
        }
        // The game panel's palette needs an entry to load the syringe with and to select first.
        if (reader.Ok() && level.piecesList.empty() && level.additionalColorsList.empty())
            e.Fail("level " + name +
                   " has no colour for the palette: give it pieces or \"additionalColors\"");
        // Equal numbers pass: 4 pieces with 4 spawn points are accepted, 5 are not. The pieces
        // node is sure to exist when this fails, since a level without pieces can never exceed the
        // count.
        if (reader.Ok() && level.piecesList.size() > spawnPoints.size())
            pieces.Fail("level " + name + " has " + std::to_string(level.piecesList.size()) +
                        " pieces but there are " + std::to_string(spawnPoints.size()) + " spawn points");
        levels.push_back(std::move(level));
    }

    // Every value of LevelNameType needs a level. The loop casts 0 to EnumCount - 1 to the enum,
    // so the enumerators must be numbered from 0 without gaps. All missing names are gathered
    // first and reported in one message, separated by commas.
    if (reader.Ok() && levelList.Exists()) {
        std::string missing;
        for (int i = 0; i < EnumCount<LevelNameType>(); ++i) {
            const auto name = static_cast<LevelNameType>(i);
            if (std::none_of(levels.begin(), levels.end(),
                             [&](const Level& l) { return l.levelName == name; }))
                missing += (missing.empty() ? "" : ", ") + ToString(name);
        }
        if (!missing.empty()) levelList.Fail("no level for " + missing);
    }

    if (!Finish(reader, error)) return false;
    out.spawnPoints = std::move(spawnPoints);
    out.levels = std::move(levels);
    return true;
}

bool LoadGameContent(const fs::path& contentDir, GameContent& out, std::string& error) {
    // Filled in place of out, so that a failure in the second or third file does not leave the
    // caller with a mix of new and old content. The first failing file ends the load, and error
    // then describes that file.
    GameContent content;
    if (!ParseFile(contentDir / GameFile, ParseGame, content, error)) return false;
    if (!ParseFile(contentDir / ColorsFile, ParseColors, content, error)) return false;
    if (!ParseFile(contentDir / LevelsFile, ParseLevels, content, error)) return false;
    out = std::move(content);
    return true;
}

} // namespace jm::content
