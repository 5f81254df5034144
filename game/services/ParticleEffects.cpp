/*
 * Turns the particle JSON into a ParticleEffects value, refusing the whole text on any error.
 * LoadParticleEffects reads the file and hands its text to ParseParticleEffects, which walks the
 * entries under "effects" and calls ReadEffect for each; the small Read helpers below check and
 * convert single values. Problems are reported through Fail on the node concerned, after which the
 * code carries on with a usable value, so the reader's Ok state has to be tested before a result
 * is used. Results gather in a local object and reach the caller only when the reader is still Ok
 * at the end.
 */
#include "game/services/ParticleEffects.h"

#include "engine/core/Files.h"
#include "engine/core/Json.h"
#include "game/foundation/ContentLoader.h"

#include <algorithm>
#include <initializer_list>

namespace jm::content {
namespace {

// ReadName returns a position in this table and ReadEffect casts it to ParticleShape, so the order
// has to match the enum: "Cone" gives 2. Reordering the names changes the shape a file selects.
constexpr std::array<std::string_view, 4> ShapeNames{"Point", "Sphere", "Cone", "Box"};
// The same rule ties this order to ParticleLook. "Circle" is at position 1, which ReadEffect uses
// as the fallback for "look".
constexpr std::array<std::string_view, 6> LookNames{"Texture", "Circle",  "Glow",
                                                    "Droplet", "Sparkle", "Paper"};

// Catches misspelt optional keys, which would otherwise just take their defaults unnoticed. Only
// the first unknown key is reported, at its own node.
void RejectUnknownKeys(const JsonNode& object, std::initializer_list<std::string_view> known) {
    for (const auto& [key, node] : object.Members())
        if (std::find(known.begin(), known.end(), key) == known.end()) {
            node.Fail("unknown key \"" + key + "\"");
            return;
        }
}

// A number, or [min, max] with min <= max, each within [lo, hi].
ParticleRange ReadRange(const JsonNode& effect, std::string_view key, ParticleRange fallback, float lo,
                        float hi) {
    const JsonNode node = effect.Member(key);
    // An absent key takes the fallback as it is, without the range checks below.
    if (!node.Exists()) return fallback;
    ParticleRange range;
    if (node.IsArray()) {
        // The size is settled before the elements are read, so At(0) and At(1) both refer to real
        // entries.
        if (node.Size() != 2) {
            node.Fail("\"" + std::string(key) + "\" should be a number or [min, max]");
            return fallback;
        }
        range = {node.At(0).AsFloat(), node.At(1).AsFloat()};
    } else {
        range = ParticleRange(node.AsFloat());
    }
    // Equal ends are allowed. With limits 0.01 and 60, [0.5, 0.9] passes both checks, [0.9, 0.5]
    // fails this one, and [0, 0.9] fails the next because 0 is below 0.01.
    if (range.min > range.max) node.Fail("\"" + std::string(key) + "\": min is above max");
    if (range.min < lo || range.max > hi)
        node.Fail("\"" + std::string(key) + "\" should lie within " + std::to_string(lo) + " .. " +
                  std::to_string(hi));
    return range;
}

Vector3 ReadVector(const JsonNode& object, std::string_view key, Vector3 fallback) {
    const JsonNode node = object.Member(key);
    if (!node.Exists()) return fallback;
    // A vector has no short form: a single number or a list of two is an error, unlike in
    // ReadRange.
    if (!node.IsArray() || node.Size() != 3) {
        node.Fail("\"" + std::string(key) + "\" should hold 3 numbers");
        return fallback;
    }
    return {node.At(0).AsFloat(), node.At(1).AsFloat(), node.At(2).AsFloat()};
}

Color ReadColorValue(const JsonNode& node) {
    Color c;
    // The colour is returned even when parsing fails; the recorded error is what keeps it from
    // being used.
    if (!ParseHexColor(node.AsString(), c)) node.Fail("a colour is \"#RRGGBB\" or \"#RRGGBBAA\"");
    return c;
}

// Matching is exact, including case: with the shape names "Box" returns 3, while "box" is an error
// that lists "Point, Sphere, Cone, Box". The fallback is a position too, so it must be an index
// that makes sense in the same table.
template <std::size_t N>
int ReadName(const JsonNode& object, std::string_view key, const std::array<std::string_view, N>& names,
             int fallback) {
    const JsonNode node = object.Member(key);
    if (!node.Exists()) return fallback;
    const std::string name = node.AsString();
    for (std::size_t i = 0; i < N; ++i)
        if (names[i] == name) return static_cast<int>(i);
    std::string known;
    for (std::string_view n : names)
        known += (known.empty() ? "" : ", ") + std::string(n);
    node.Fail("\"" + std::string(key) + "\" should be one of " + known + ", not \"" + name + "\"");
    return fallback;
}

// Keys over a lifetime: ascending times within 0..1.
template <typename Key, typename ReadValue>
std::vector<Key> ReadKeys(const JsonNode& effect, std::string_view key, const char* valueKey,
                          ReadValue read) {
    // An absent list gives no keys and no error, so both lifetime tables are optional.
    std::vector<Key> keys;
    const JsonNode list = effect.Member(key);
    if (!list.Exists()) return keys;
    if (!list.IsArray()) {
        list.Fail("\"" + std::string(key) + "\" should be a list of keys");
        return keys;
    }
    for (const JsonNode& e : list.Elements()) {
        // valueKey is the one key name that differs between the tables ("color" or "value");
        // anything besides it and "time" is refused.
        RejectUnknownKeys(e, {"time", valueKey});
        Key k;
        k.time = e.FloatIn("time", 0.0f, 1.0f);
        // The caller's function fills in the value part of the key, which lets colours and plain
        // numbers share the loop and its time checks.
        read(e, k);
        // Only a step backwards fails: times 0, 0.5, 0.5, 1 pass, while 0.5 followed by 0.2 does
        // not. The first key has nothing to be compared with.
        if (!keys.empty() && k.time < keys.back().time) e.Fail("key times should ascend");
        keys.push_back(k);
    }
    return keys;
}

ParticleSettings ReadEffect(const JsonNode& e, std::string& texture) {
    // Every key read below must also be listed here, or files that use it are refused.
    RejectUnknownKeys(e, {"duration",
                          "looping",
                          "maxParticles",
                          "lifetime",
                          "speed",
                          "size",
                          "rotation",
                          "angularVelocity",
                          "flipSpeed",
                          "colors",
                          "pickColor",
                          "gravity",
                          "drag",
                          "rate",
                          "bursts",
                          "shape",
                          "colorOverLifetime",
                          "sizeOverLifetime",
                          "look",
                          "additive",
                          "texture",
                          "sheet",
                          "paperAspect",
                          "sortingOrder"});
    ParticleSettings s;
    s.duration = e.FloatIn("duration", 0.01f, 60.0f);
    s.looping = e.BoolOr("looping", false);
    s.maxParticles = e.IntIn("maxParticles", 1, 4096);
    // The third argument is the value for an absent key, the last two are the limits: with no
    // "lifetime" the effect uses 1, and a given one must stay within 0.01 and 60.
    s.startLifetime = ReadRange(e, "lifetime", 1.0f, 0.01f, 60.0f);
    s.startSpeed = ReadRange(e, "speed", 0.0f, 0.0f, 100.0f);
    s.startSize = ReadRange(e, "size", 0.1f, 0.0f, 20.0f);
    s.startRotation = ReadRange(e, "rotation", 0.0f, -3600.0f, 3600.0f);
    s.angularVelocity = ReadRange(e, "angularVelocity", 0.0f, -3600.0f, 3600.0f);
    s.flipSpeed = ReadRange(e, "flipSpeed", 0.0f, -20.0f, 20.0f);
    if (const JsonNode colors = e.Member("colors"); colors.Exists()) {
        if (!colors.IsArray() || colors.Size() == 0) colors.Fail("\"colors\" should be a list of colours");
        // The file's colours replace the list ParticleSettings starts with instead of adding to
        // it. Without "colors" that starting list stays.
        s.startColors.clear();
        for (const JsonNode& c : colors.Elements())
            s.startColors.push_back(ReadColorValue(c));
    }
    s.pickColor = e.BoolOr("pickColor", false);
    s.gravity = e.FloatOr("gravity", 0.0f);
    s.drag = e.FloatOr("drag", 0.0f);
    // The default 0 passes, so when this test fails the key is present and the message can point
    // at its line.
    if (s.drag < 0.0f) e.Member("drag").Fail("\"drag\" cannot be negative");
    s.rateOverTime = e.FloatOr("rate", 0.0f);
    if (s.rateOverTime < 0.0f) e.Member("rate").Fail("\"rate\" cannot be negative");
    if (const JsonNode bursts = e.Member("bursts"); bursts.Exists()) {
        if (!bursts.IsArray()) bursts.Fail("\"bursts\" should be a list");
        for (const JsonNode& b : bursts.Elements()) {
            RejectUnknownKeys(b, {"time", "count", "cycles", "interval"});
            ParticleBurst burst;
            burst.time = b.FloatIn("time", 0.0f, 60.0f);
            burst.count = b.IntIn("count", 1, 4096);
            burst.cycles = b.IntOr("cycles", 1);
            burst.interval = b.FloatOr("interval", 0.0f);
            if (burst.cycles < 1) b.Member("cycles").Fail("\"cycles\" should be at least 1");
            s.bursts.push_back(burst);
        }
    }
    // Without "shape" the settings keep their own defaults. With it, an omitted "type" means
    // Point, an omitted radius 0 and an omitted angle 25, while "box" and "offset" keep the values
    // already in the settings.
    if (const JsonNode shape = e.Member("shape"); shape.Exists()) {
        if (!shape.IsObject()) shape.Fail("\"shape\" should be an object");
        RejectUnknownKeys(shape, {"type", "radius", "angle", "edge", "box", "offset"});
        s.shape = static_cast<ParticleShape>(ReadName(shape, "type", ShapeNames, 0));
        s.radius = shape.FloatOr("radius", 0.0f);
        s.angle = shape.FloatOr("angle", 25.0f);
        s.edge = shape.BoolOr("edge", false);
        if (s.radius < 0.0f) shape.Member("radius").Fail("\"radius\" cannot be negative");
        if (s.angle < 0.0f || s.angle > 90.0f)
            shape.Member("angle").Fail("\"angle\" should lie within 0 .. 90");
        s.boxSize = ReadVector(shape, "box", s.boxSize);
        s.shapeOffset = ReadVector(shape, "offset", s.shapeOffset);
    }
    s.colorOverLifetime.keys = ReadKeys<ParticleGradient::Key>(
        e, "colorOverLifetime", "color",
        [](const JsonNode& k, ParticleGradient::Key& out) { out.color = ReadColorValue(k.Member("color")); });
    s.sizeOverLifetime.keys = ReadKeys<ParticleCurve::Key>(
        e, "sizeOverLifetime", "value",
        [](const JsonNode& k, ParticleCurve::Key& out) { out.value = k.Float("value"); });
    s.look = static_cast<ParticleLook>(ReadName(e, "look", LookNames, 1));
    s.additive = e.BoolOr("additive", false);
    s.paperAspect = e.FloatOr("paperAspect", 0.6f);
    s.sortingOrder = e.IntOr("sortingOrder", 0);
    texture = e.StringOr("texture", "");
    // Runs after both the look and the texture name are read, since it compares the two. Only the
    // Texture look has its name checked; the others pass it on as given.
    if (s.look == ParticleLook::Texture && texture != EmojiSheet)
        e.Fail(std::string("a Texture look needs \"texture\": \"") + EmojiSheet + "\"");
    if (const JsonNode sheet = e.Member("sheet"); sheet.Exists()) {
        if (!sheet.IsArray() || sheet.Size() != 2) {
            sheet.Fail("\"sheet\" should be [columns, rows]");
        } else {
            s.sheetColumns = sheet.At(0).AsInt();
            // Columns come first: [4, 2] means 4 columns and 2 rows. Zero or less in either place
            // is refused.
            s.sheetRows = sheet.At(1).AsInt();
            if (s.sheetColumns < 1 || s.sheetRows < 1) sheet.Fail("\"sheet\" needs at least one frame");
        }
    }
    return s;
}

} // namespace

// On failure out is left untouched and error holds the reader's message; on success error is not
// written.
bool ParseParticleEffects(std::string_view text, const std::string& fileName, ParticleEffects& out,
                          std::string& error) {
    JsonReader reader(text, fileName);
    const JsonNode root = reader.Root();
    if (root.Exists() && !root.IsObject()) root.Fail("the file should hold an object");
    const JsonNode effects = root.Object("effects");
    ParticleEffects read;
    // One flag per effect, indexed like the arrays in ParticleEffects. A new particle type needs
    // this size and both of those arrays raised together.
    std::array<bool, 5> seen{};
    for (const auto& [name, node] : effects.Members()) {
        const auto type = ParseEnum<ParticleType>(name);
        if (!type) {
            node.Fail("no particle type is named \"" + name + "\"");
            break;
        }
        if (!node.IsObject()) {
            node.Fail("\"" + name + "\" should be an object");
            break;
        }
        // The enum's numeric value is the array index, the same one ParticleEffects::Of uses, so
        // the values have to run from 0 to 4.
        const auto i = static_cast<std::size_t>(*type);
        read.effects[i] = ReadEffect(node, read.textures[i]);
        seen[i] = true;
    }
    // Testing Ok in the condition skips this check after an earlier error, which may have cut the
    // loop above short, and ends it at the first missing effect.
    for (std::size_t i = 0; i < seen.size() && reader.Ok(); ++i)
        if (!seen[i]) effects.Fail("no effect for " + ToString(static_cast<ParticleType>(i)));
    if (!reader.Ok()) {
        error = reader.Error();
        return false;
    }
    out = std::move(read);
    return true;
}

bool LoadParticleEffects(const std::filesystem::path& contentDir, ParticleEffects& out, std::string& error) {
    const std::filesystem::path path = contentDir / ParticlesFile;
    const std::optional<std::string> text = ReadFile(path);
    if (!text) {
        error = path.string() + ":1: cannot read the file";
        return false;
    }
    return ParseParticleEffects(*text, path.string(), out, error);
}

} // namespace jm::content
