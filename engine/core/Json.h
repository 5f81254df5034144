#pragma once
// JSON parsing without exceptions, and validated reads that report "file:line: message".
//
// nlohmann-json keeps no positions on its values, so JsonReader indexes the text once after a
// successful parse: one line number per value, keyed by its JSON pointer ("/levels/3/name"). A
// message about a member points at the line where that member's value starts; a message about an
// absent member points at the line where its object starts.

#include <cstddef>
#include <filesystem>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

namespace jm {

using OrderedJson = nlohmann::ordered_json;

// Deepest nesting of arrays and objects that ParseJson accepts.
constexpr int JsonMaxDepth = 512;

// Parses text in time linear in its length; on failure (including nesting deeper than JsonMaxDepth)
// returns nullopt and, if error is given, sets it to "fileName:line: message".
std::optional<OrderedJson> ParseJson(std::string_view text, std::string_view fileName,
                                     std::string* error = nullptr);

// Appends a member to an object without the ordered map's linear search for an existing key; the
// caller knows key is not in object yet. Reserve the object's map first when adding many.
void AppendUniqueMember(OrderedJson& object, std::string key, OrderedJson value);

class JsonReader;

// A value inside a JsonReader's document. Reads of members record the reader's first failure and
// return a fallback (0, "", false, or an absent node), so a loader reads straight through and checks
// JsonReader::Ok() once at the end. An absent node reads as absent everywhere without further errors.
class JsonNode {
public:
    bool Exists() const { return value_ != nullptr; }
    // The value itself (null when absent).
    const OrderedJson& Value() const;
    // 1-based line where the value starts in its file.
    int Line() const;
    // JSON pointer of the value ("" for the root).
    const std::string& Pointer() const { return pointer_; }

    bool IsObject() const { return Exists() && value_->is_object(); }
    bool IsArray() const { return Exists() && value_->is_array(); }
    bool Has(std::string_view key) const;
    // The member, or an absent node (no error) when it is missing or this is not an object.
    JsonNode Member(std::string_view key) const;

    // Required members: a missing member or one of the wrong type is an error.
    float Float(std::string_view key) const;
    int Int(std::string_view key) const;
    std::string String(std::string_view key) const;
    bool Bool(std::string_view key) const;
    JsonNode Object(std::string_view key) const;
    JsonNode Array(std::string_view key) const;
    // Required members within [min, max] (both included).
    float FloatIn(std::string_view key, float min, float max) const;
    int IntIn(std::string_view key, int min, int max) const;

    // Optional members: an absent member gives the fallback; a present one must have the right type.
    float FloatOr(std::string_view key, float fallback) const;
    int IntOr(std::string_view key, int fallback) const;
    std::string StringOr(std::string_view key, std::string fallback) const;
    bool BoolOr(std::string_view key, bool fallback) const;

    // This value itself (array elements); the wrong type is an error.
    float AsFloat() const;
    int AsInt() const;
    std::string AsString() const;
    bool AsBool() const;

    // Elements of an array or members of an object (0 for anything else).
    std::size_t Size() const;
    // Array element; out of range is an error.
    JsonNode At(std::size_t index) const;
    std::vector<JsonNode> Elements() const;
    // Object members in file order.
    std::vector<std::pair<std::string, JsonNode>> Members() const;

    // Records a failure of the loader's own checks at this value's line. Always returns false.
    bool Fail(std::string_view message) const;

private:
    friend class JsonReader;
    JsonNode(const JsonReader* reader, const OrderedJson* value, std::string pointer)
        : reader_(reader), value_(value), pointer_(std::move(pointer)) {}

    // The member if present and of the expected kind; otherwise records why and returns nullptr.
    const OrderedJson* Require(std::string_view key, bool (*isKind)(const OrderedJson&),
                               const char* kindName) const;
    const OrderedJson* Optional(std::string_view key, bool (*isKind)(const OrderedJson&),
                                const char* kindName) const;
    JsonNode Child(std::string_view key, const OrderedJson* value) const;
    float ToFloat(const OrderedJson& value, int line, std::string_view what) const;
    int ToInt(const OrderedJson& value, int line, std::string_view what) const;
    int MemberLine(std::string_view key) const;

    const JsonReader* reader_ = nullptr;
    const OrderedJson* value_ = nullptr;
    std::string pointer_;
};

// A parsed document with its file name and a line for every value. Not copyable: nodes point into it.
class JsonReader {
public:
    // Parses text; fileName names the source in messages ("levels.json").
    JsonReader(std::string_view text, std::string fileName);
    // Reads and parses a file (a missing file is an error too). fileName defaults to the file's name.
    static JsonReader FromFile(const std::filesystem::path& path, std::string fileName = {});

    JsonReader(const JsonReader&) = delete;
    JsonReader& operator=(const JsonReader&) = delete;

    // False once any parse or read has failed; Error() then holds the first "file:line: message".
    bool Ok() const { return error_.empty(); }
    const std::string& Error() const { return error_; }
    const std::string& FileName() const { return fileName_; }

    // The root value (absent if the text did not parse).
    JsonNode Root() const;
    const OrderedJson& Document() const { return root_; }
    // Line of the value at pointer, or of its nearest indexed ancestor.
    int LineOf(std::string_view pointer) const;

    // Records a failure; only the first one is kept, as later ones usually follow from it.
    void Fail(int line, std::string_view message) const;

private:
    struct FromFileTag {};
    JsonReader(FromFileTag, const std::filesystem::path& path, std::string fileName);
    void Parse(std::string_view text);

    std::string fileName_;
    OrderedJson root_;
    bool parsed_ = false;
    std::unordered_map<std::string, int> lines_;
    mutable std::string error_;
};

} // namespace jm
