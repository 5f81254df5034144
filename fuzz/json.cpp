// JSON parsing, the validated reader and the content loader's three files on arbitrary text.

#include "engine/core/Json.h"

#include "FuzzSupport.h"
#include "engine/core/Files.h"
#include "game/foundation/ContentLoader.h"

#include <cstdint>
#include <string>

namespace {

using namespace jm;

// Walks every value through the reader's typed reads so each of them meets odd input.
void Walk(const JsonNode& node, int depth) {
    // The root is depth 0, so values down to depth 64 are visited; the stop bounds this walk's own
    // recursion on deeply nested text.
    if (depth > 64) return;
    (void)node.Line();
    if (node.IsArray()) {
        for (const JsonNode& e : node.Elements())
            Walk(e, depth + 1);
    } else if (node.IsObject()) {
        // Each key is read again through its parent whatever type its value has, so the fallback
        // reads also meet strings, arrays and objects.
        for (const auto& [key, member] : node.Members()) {
            (void)node.FloatOr(key, 0.0f);
            (void)node.IntOr(key, 0);
            Walk(member, depth + 1);
        }
    } else {
        (void)node.AsFloat();
        (void)node.AsInt();
        (void)node.AsString();
    }
}

const GameContent& RealColors() {
    // The file is read on the first call only; later inputs share the result.
    static const GameContent content = [] {
        GameContent c;
        std::string error;
        const auto text = ReadFile(std::string(JM_SOURCE_CONTENT_DIR) + "/" + content::ColorsFile);
        // Tests text before dereferencing it, so an unreadable file fails the check just as a
        // refused parse does.
        fuzz::Check(text && content::ParseColors(*text, content::ColorsFile, c, error), "colors.json loads");
        return c;
    }();
    return content;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    fuzz::QuietLog();
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    std::string error;
    const auto parsed = ParseJson(text, "fuzz.json", &error);
    // Fails both ways: a value that comes with a message, and no value without one.
    fuzz::Check(parsed.has_value() == error.empty(), "a parse either succeeds or explains itself");
    if (parsed) (void)parsed->dump();

    JsonReader reader(text, "fuzz.json");
    Walk(reader.Root(), 0);
    fuzz::Check(reader.Ok() || reader.Error().rfind("fuzz.json:", 0) == 0, "errors name the file");

    GameContent game;
    (void)content::ParseGame(text, content::GameFile, game, error);
    GameContent colors;
    (void)content::ParseColors(text, content::ColorsFile, colors, error);
    // A copy, because ParseLevels writes into it: levels are parsed with the real colours loaded,
    // and the shared content stays unchanged for the next input.
    GameContent levels = RealColors();
    if (!content::ParseLevels(text, content::LevelsFile, levels, error))
        fuzz::Check(error.rfind("levels.json:", 0) == 0, "content errors name file and line");
    return 0;
}
