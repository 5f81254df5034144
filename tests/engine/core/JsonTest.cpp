/*
 * Checks JSON parsing and the validating reader on top of it, with most care for error text: a
 * message should lead to the file and the line of the trouble. ParseJson returns a value or fills
 * in an error string. JsonReader holds the first error, and the JsonNode objects reached from Root
 * read values and report problems back to it. Reads after a failure return defaults, so a caller
 * can read on and ask Ok or Error at the end.
 */
#include "engine/core/Json.h"

#include "support/TempDir.h"

#include <fstream>
#include <functional>
#include <gtest/gtest.h>

namespace jm {
namespace {

TEST(JsonTest, ParseKeepsKeyOrder) {
    std::optional<OrderedJson> value = ParseJson(R"({"zebra": 1, "apple": 2, "mango": 3})", "order.json");
    ASSERT_TRUE(value);
    std::vector<std::string> keys;
    for (auto it = value->begin(); it != value->end(); ++it)
        keys.push_back(it.key());
    EXPECT_EQ(keys, (std::vector<std::string>{"zebra", "apple", "mango"}));
}

TEST(JsonTest, ParseErrorsNameFileAndLine) {
    struct Case {
        const char* text;
        const char* expected; // prefix of the message
    };
    const Case cases[] = {
        {"", "bad.json:1: "},
        {"{\n  \"a\": 1,\n}\n", "bad.json:3: "},          // trailing comma
        {"{\n  \"a\": [1, 2,\n", "bad.json:3: "},         // truncated: the end is on line 3
        {"{\n  \"a\": 1\n  \"b\": 2\n}", "bad.json:3: "}, // missing comma
        {"[\n\n  tru\n]", "bad.json:3: "},                // bad literal
        {"{\"s\": \"line\nbreak\"}", "bad.json:1: "},     // raw newline inside a string
        {"{} {}", "bad.json:1: "},                        // trailing content
    };
    for (const Case& c : cases) {
        std::string error;
        EXPECT_FALSE(ParseJson(c.text, "bad.json", &error)) << c.text;
        EXPECT_EQ(error.rfind(c.expected, 0), 0u) << "text: " << c.text << "\nerror: " << error;
        // The JSON library's own exception prefix must not leak into the message.
        EXPECT_EQ(error.find("json.exception"), std::string::npos) << error;
    }
}

const char* const Fixture = R"({
  "name": "Sunset",
  "speed": 2.5,
  "count": 3,
  "flag": true,
  "tags": ["a", "b"],
  "nested": {
    "inner": "x"
  },
  "levels": [
    {"name": "A"},
    {
      "name": 7
    }
  ],
  "big": 1e300,
  "esc\u0061ped/key": "v"
})";

TEST(JsonTest, ValidatedReadsGiveValues) {
    JsonReader reader(Fixture, "level.json");
    JsonNode root = reader.Root();
    EXPECT_EQ(root.String("name"), "Sunset");
    EXPECT_FLOAT_EQ(root.Float("speed"), 2.5f);
    EXPECT_FLOAT_EQ(root.Float("count"), 3.0f); // an integer is a fine float
    EXPECT_EQ(root.Int("count"), 3);
    EXPECT_EQ(root.IntIn("count", 0, 3), 3);
    EXPECT_TRUE(root.Bool("flag"));
    EXPECT_EQ(root.Object("nested").String("inner"), "x");
    EXPECT_EQ(root.Array("tags").Size(), 2u);
    EXPECT_EQ(root.Array("tags").At(1).AsString(), "b");
    EXPECT_EQ(root.Array("levels").Elements().front().String("name"), "A");
    EXPECT_EQ(root.String("escaped/key"), "v");
    // The Or reads accept an absent member without recording an error, as the Ok check at the end
    // shows; a member of the wrong type is still an error.
    EXPECT_FLOAT_EQ(root.FloatOr("absent", 4.0f), 4.0f);
    EXPECT_EQ(root.StringOr("absent", "fallback"), "fallback");
    EXPECT_FALSE(root.Has("absent"));
    EXPECT_FALSE(root.Member("absent").Exists());
    std::vector<std::string> keys;
    for (const auto& [key, node] : root.Members())
        keys.push_back(key);
    EXPECT_EQ(keys.front(), "name");
    EXPECT_EQ(keys.back(), "escaped/key");
    EXPECT_TRUE(reader.Ok()) << reader.Error();
}

TEST(JsonTest, ValidatedReadErrorsPointAtTheLine) {
    struct Case {
        const char* what;
        std::function<void(JsonNode)> read;
        const char* expected;
    };
    const Case cases[] = {
        {"wrong type", [](JsonNode r) { r.Float("name"); },
         "level.json:2: \"name\" should be a number, not string"},
        {"not whole", [](JsonNode r) { r.Int("speed"); },
         "level.json:3: \"speed\" should be a whole number, not 2.5"},
        {"missing", [](JsonNode r) { r.String("title"); }, "level.json:1: missing \"title\""},
        {"missing nested", [](JsonNode r) { r.Object("nested").Bool("shiny"); },
         "level.json:7: missing \"shiny\""},
        {"element member", [](JsonNode r) { r.Array("levels").At(1).String("name"); },
         "level.json:13: \"name\" should be a string, not number"},
        {"element", [](JsonNode r) { r.Array("tags").At(0).AsInt(); },
         "level.json:6: \"/tags/0\" should be a whole"},
        {"out of range", [](JsonNode r) { r.IntIn("count", 0, 2); },
         "level.json:4: \"count\" is 3, should be within [0, 2]"},
        {"float range", [](JsonNode r) { r.FloatIn("speed", 0.0f, 1.0f); }, "level.json:3: \"speed\" is 2.5"},
        {"too big", [](JsonNode r) { r.Float("big"); },
         "level.json:16: \"big\" is 1e+300, too large for a float"},
        {"index", [](JsonNode r) { r.Array("tags").At(5); }, "level.json:6: \"/tags\" has 2 elements"},
        {"optional wrong type", [](JsonNode r) { r.BoolOr("count", false); },
         "level.json:4: \"count\" should be true"},
        {"not an object", [](JsonNode r) { r.Array("tags").Float("x"); },
         "level.json:6: \"/tags\" should be an object"},
        {"loader check", [](JsonNode r) { r.Object("nested").Member("inner").Fail("unknown colour \"x\""); },
         "level.json:8: unknown colour \"x\""},
    };
    for (const Case& c : cases) {
        // A new reader for each case, since a reader keeps its first error and would hide the
        // later ones.
        JsonReader reader(Fixture, "level.json");
        c.read(reader.Root());
        EXPECT_FALSE(reader.Ok()) << c.what;
        EXPECT_EQ(reader.Error().rfind(c.expected, 0), 0u) << c.what << ": " << reader.Error();
    }
}

TEST(JsonTest, TheFirstErrorIsKeptAndAbsentNodesStayQuiet) {
    JsonReader reader(Fixture, "level.json");
    JsonNode missing = reader.Root().Object("missing");
    // Reads below an absent node add nothing; the first message stands.
    EXPECT_EQ(missing.Float("x"), 0.0f);
    EXPECT_TRUE(missing.Elements().empty());
    // An error on its own, "name" being a string, but it must not replace the first.
    reader.Root().Int("name");
    EXPECT_EQ(reader.Error(), "level.json:1: missing \"missing\"");
}

TEST(JsonTest, ReaderOfBadTextOrMissingFile) {
    JsonReader broken("{\n  \"a\": \n", "broken.json");
    EXPECT_FALSE(broken.Ok());
    EXPECT_EQ(broken.Error().rfind("broken.json:3: ", 0), 0u) << broken.Error();
    EXPECT_FALSE(broken.Root().Exists());
    EXPECT_EQ(broken.Root().String("a"), "");

    test::TempDir dir;
    JsonReader missing = JsonReader::FromFile(dir.Path() / "levels.json");
    EXPECT_FALSE(missing.Ok());
    // With no text there is no line to name, so the message has the file name alone, without its
    // folder.
    EXPECT_EQ(missing.Error().rfind("levels.json: cannot read", 0), 0u) << missing.Error();

    std::ofstream(dir.Path() / "levels.json") << "{\n\"levels\": 5\n}";
    JsonReader fromFile = JsonReader::FromFile(dir.Path() / "levels.json");
    fromFile.Root().Array("levels");
    EXPECT_EQ(fromFile.Error(), "levels.json:2: \"levels\" should be an array, not number");
}

TEST(JsonTest, DeepNestingIsIndexedWithoutTrouble) {
    std::string text = "{\"deep\":\n";
    for (int i = 0; i < 400; ++i)
        text += "[";
    text += "\n1";
    for (int i = 0; i < 400; ++i)
        text += "]";
    text += ",\n\"after\": \"x\"}";
    // The text has four lines: "deep", 400 opening brackets, the 1 with its closing brackets, and
    // "after". The wrong-typed read then shows that line counting survives the nesting.
    JsonReader reader(text, "deep.json");
    ASSERT_TRUE(reader.Ok()) << reader.Error();
    reader.Root().Int("after");
    EXPECT_EQ(reader.Error().rfind("deep.json:4: ", 0), 0u) << reader.Error();
}

// A stored file nested 100,000 deep once overflowed the stack while it was being built.
TEST(JsonTest, NestingBeyondTheLimitIsAnErrorWithItsLine) {
    const int n = 100000;
    std::string objects = "{\n";
    for (int i = 0; i < n; ++i)
        objects += "\"a\":{";
    objects += "\"b\":1";
    for (int i = 0; i < n; ++i)
        objects += ",\"c\":1}";
    objects += "}";
    std::string arrays = "\n\n" + std::string(n, '[') + std::string(n, ']');
    for (const std::string* text : {&objects, &arrays}) {
        std::string error;
        EXPECT_FALSE(ParseJson(*text, "deep.json", &error));
        EXPECT_EQ(error.rfind(text == &objects ? "deep.json:2: nested deeper than"
                                               : "deep.json:3: nested deeper than",
                              0),
                  0u)
            << error;
    }
    // The limit itself is allowed; one more pair of brackets is not.
    std::string atLimit = std::string(JsonMaxDepth, '[') + std::string(JsonMaxDepth, ']');
    EXPECT_TRUE(ParseJson(atLimit, "deep.json"));
    EXPECT_FALSE(ParseJson("[" + atLimit + "]", "deep.json"));
    // Brackets inside strings do not count.
    EXPECT_TRUE(ParseJson("[\"" + std::string(1000, '[') + "\\\"\"]", "deep.json"));
}

TEST(JsonTest, LargeObjectsKeepOrderAndDuplicatesKeepTheLastValue) {
    std::string text = "{";
    const int n = 5000;
    // Keys are written from k4999 down to k0, so that sorted order cannot pass for file order.
    for (int i = n - 1; i >= 0; --i)
        text += "\"k" + std::to_string(i) + "\": {\"v\": " + std::to_string(i) + "},";
    text += "\"k17\": \"again\", \"k4999\": 0}";
    std::optional<OrderedJson> value = ParseJson(text, "big.json");
    ASSERT_TRUE(value);
    // The two repeated keys add no entries, and k4999 stays first although its value is replaced
    // at the end.
    ASSERT_EQ(value->size(), static_cast<std::size_t>(n));
    EXPECT_EQ(value->begin().key(), "k4999");
    EXPECT_EQ((*value)["k4999"], 0);
    EXPECT_EQ((*value)["k17"], "again");
    EXPECT_EQ((*value)["k3"]["v"], 3);
    // Small objects too.
    value = ParseJson(R"({"a": 1, "b": 2, "a": 3})", "dup.json");
    ASSERT_TRUE(value);
    EXPECT_EQ(value->dump(), R"({"a":3,"b":2})");
}

} // namespace
} // namespace jm
