#include "engine/core/Json.h"

#include "engine/core/Files.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdio>

namespace jm {
namespace {

// Collects the parser's message for text that failed the fast parse; builds nothing.
class ErrorCatcher final : public nlohmann::json_sax<OrderedJson> {
public:
    bool null() override { return true; }
    bool boolean(bool) override { return true; }
    bool number_integer(number_integer_t) override { return true; }
    bool number_unsigned(number_unsigned_t) override { return true; }
    bool number_float(number_float_t, const string_t&) override { return true; }
    bool string(string_t&) override { return true; }
    bool binary(binary_t&) override { return true; }
    bool start_object(std::size_t) override { return true; }
    bool key(string_t&) override { return true; }
    bool end_object() override { return true; }
    bool start_array(std::size_t) override { return true; }
    bool end_array() override { return true; }
    bool parse_error(std::size_t position, const std::string&,
                     const nlohmann::detail::exception& ex) override {
        failed = true;
        bytesRead = position;
        message = ex.what();
        return false;
    }

    bool failed = false;
    std::size_t bytesRead = 0;
    std::string message;
};

// "[json.exception.parse_error.101] parse error at line 1, column 2: syntax error ..." -> "syntax error ..."
std::string CleanParseMessage(const std::string& what) {
    std::size_t at = what.find("parse error");
    if (at == std::string::npos) return what;
    std::size_t colon = what.find(": ", at);
    return colon == std::string::npos ? what : what.substr(colon + 2);
}

int LineAtByte(std::string_view text, std::size_t bytesRead) {
    // bytesRead counts the offending character itself; a newline there belongs to the line it ends.
    std::size_t end = std::min(bytesRead > 0 ? bytesRead - 1 : 0, text.size());
    return 1 +
           static_cast<int>(std::count(text.begin(), text.begin() + static_cast<std::ptrdiff_t>(end), '\n'));
}

void AppendPointerToken(std::string& pointer, std::string_view token) {
    pointer += '/';
    for (char c : token) {
        if (c == '~') {
            pointer += "~0";
        } else if (c == '/') {
            pointer += "~1";
        } else {
            pointer += c;
        }
    }
}

std::string ChildPointer(const std::string& parent, std::string_view token) {
    std::string pointer = parent;
    AppendPointerToken(pointer, token);
    return pointer;
}

// Walks text that the parser has already accepted and records the line of every value by pointer.
// Nesting beyond MaxDepth is skipped over; its values take the line of their deepest indexed parent.
class LineIndexer {
public:
    LineIndexer(std::string_view text, std::unordered_map<std::string, int>& lines)
        : text_(text), lines_(lines) {}

    void Run() {
        std::string pointer;
        Value(pointer, 0);
    }

private:
    static constexpr int MaxDepth = 256;

    char Peek() const { return pos_ < text_.size() ? text_[pos_] : '\0'; }

    void SkipSpace() {
        while (pos_ < text_.size()) {
            char c = text_[pos_];
            if (c == '\n') {
                ++line_;
            } else if (c != ' ' && c != '\t' && c != '\r') {
                break;
            }
            ++pos_;
        }
    }

    // At an opening quote; leaves pos_ after the closing one and returns the raw contents.
    std::string_view RawString() {
        std::size_t start = ++pos_;
        while (pos_ < text_.size() && text_[pos_] != '"')
            pos_ += text_[pos_] == '\\' ? 2 : 1;
        std::string_view raw = text_.substr(start, std::min(pos_, text_.size()) - start);
        ++pos_;
        return raw;
    }

    static std::string DecodeKey(std::string_view raw) {
        if (raw.find('\\') == std::string_view::npos) return std::string(raw);
        std::string quoted = "\"" + std::string(raw) + "\"";
        OrderedJson decoded = OrderedJson::parse(quoted, nullptr, false);
        return decoded.is_string() ? decoded.get<std::string>() : std::string(raw);
    }

    void Value(std::string& pointer, int depth) {
        SkipSpace();
        lines_[pointer] = line_;
        char c = Peek();
        if ((c == '{' || c == '[') && depth >= MaxDepth) {
            SkipNested();
        } else if (c == '{') {
            ++pos_;
            SkipSpace();
            if (Peek() == '}') {
                ++pos_;
                return;
            }
            while (pos_ < text_.size()) {
                SkipSpace();
                std::string key = DecodeKey(RawString());
                SkipSpace();
                ++pos_; // ':'
                std::size_t keep = pointer.size();
                AppendPointerToken(pointer, key);
                Value(pointer, depth + 1);
                pointer.resize(keep);
                SkipSpace();
                if (Peek() != ',') break;
                ++pos_;
            }
            ++pos_; // '}'
        } else if (c == '[') {
            ++pos_;
            SkipSpace();
            if (Peek() == ']') {
                ++pos_;
                return;
            }
            for (std::size_t index = 0; pos_ < text_.size(); ++index) {
                std::size_t keep = pointer.size();
                AppendPointerToken(pointer, std::to_string(index));
                Value(pointer, depth + 1);
                pointer.resize(keep);
                SkipSpace();
                if (Peek() != ',') break;
                ++pos_;
            }
            ++pos_; // ']'
        } else if (c == '"') {
            RawString();
        } else {
            while (pos_ < text_.size() &&
                   std::string_view(",]} \t\r\n").find(text_[pos_]) == std::string_view::npos)
                ++pos_;
        }
    }

    // Skips one object or array without recursion, counting its lines.
    void SkipNested() {
        int nesting = 0;
        while (pos_ < text_.size()) {
            char c = text_[pos_];
            if (c == '"') {
                RawString();
                continue;
            }
            if (c == '\n') ++line_;
            if (c == '{' || c == '[') ++nesting;
            if (c == '}' || c == ']') --nesting;
            ++pos_;
            if (nesting == 0) return;
        }
    }

    std::string_view text_;
    std::unordered_map<std::string, int>& lines_;
    std::size_t pos_ = 0;
    int line_ = 1;
};

bool KindNumber(const OrderedJson& v) {
    return v.is_number();
}
bool KindString(const OrderedJson& v) {
    return v.is_string();
}
bool KindBool(const OrderedJson& v) {
    return v.is_boolean();
}
bool KindObject(const OrderedJson& v) {
    return v.is_object();
}
bool KindArray(const OrderedJson& v) {
    return v.is_array();
}

std::string Quoted(std::string_view key) {
    return "\"" + std::string(key) + "\"";
}

// Names a value by its pointer in messages about the value itself.
std::string Describe(const std::string& pointer) {
    return pointer.empty() ? "the document" : Quoted(pointer);
}

std::string FormatNumber(double value) {
    char buffer[32];
    std::snprintf(buffer, sizeof buffer, "%g", value);
    return buffer;
}

const OrderedJson& NullJson() {
    static const OrderedJson null;
    return null;
}

} // namespace

std::optional<OrderedJson> ParseJson(std::string_view text, std::string_view fileName, std::string* error) {
    OrderedJson value = OrderedJson::parse(text, nullptr, false);
    if (!value.is_discarded()) return value;
    if (error) {
        // Second pass only to learn where and why; the fast path above keeps no position.
        ErrorCatcher catcher;
        OrderedJson::sax_parse(text, &catcher);
        int line = catcher.failed ? LineAtByte(text, catcher.bytesRead) : 1;
        std::string message = catcher.failed ? CleanParseMessage(catcher.message) : "not valid JSON";
        *error = std::string(fileName) + ":" + std::to_string(line) + ": " + message;
    }
    return std::nullopt;
}

// ---- JsonReader

JsonReader::JsonReader(std::string_view text, std::string fileName) : fileName_(std::move(fileName)) {
    Parse(text);
}

JsonReader::JsonReader(FromFileTag, const std::filesystem::path& path, std::string fileName)
    : fileName_(fileName.empty() ? path.filename().string() : std::move(fileName)) {
    std::optional<std::string> text = ReadFile(path);
    if (!text) {
        error_ = fileName_ + ": cannot read " + path.string();
        return;
    }
    Parse(*text);
}

JsonReader JsonReader::FromFile(const std::filesystem::path& path, std::string fileName) {
    return JsonReader(FromFileTag{}, path, std::move(fileName));
}

void JsonReader::Parse(std::string_view text) {
    std::optional<OrderedJson> parsed = ParseJson(text, fileName_, &error_);
    if (!parsed) return;
    root_ = std::move(*parsed);
    parsed_ = true;
    LineIndexer(text, lines_).Run();
}

JsonNode JsonReader::Root() const {
    return JsonNode(this, parsed_ ? &root_ : nullptr, "");
}

int JsonReader::LineOf(std::string_view pointer) const {
    std::string key(pointer);
    for (;;) {
        auto found = lines_.find(key);
        if (found != lines_.end()) return found->second;
        std::size_t slash = key.rfind('/');
        if (slash == std::string::npos) return 1;
        key.resize(slash);
    }
}

void JsonReader::Fail(int line, std::string_view message) const {
    if (error_.empty()) error_ = fileName_ + ":" + std::to_string(line) + ": " + std::string(message);
}

// ---- JsonNode

const OrderedJson& JsonNode::Value() const {
    return value_ ? *value_ : NullJson();
}

int JsonNode::Line() const {
    return reader_ ? reader_->LineOf(pointer_) : 1;
}

int JsonNode::MemberLine(std::string_view key) const {
    return reader_->LineOf(ChildPointer(pointer_, key));
}

bool JsonNode::Fail(std::string_view message) const {
    if (reader_) reader_->Fail(Line(), message);
    return false;
}

JsonNode JsonNode::Child(std::string_view key, const OrderedJson* value) const {
    return JsonNode(reader_, value, ChildPointer(pointer_, key));
}

bool JsonNode::Has(std::string_view key) const {
    return IsObject() && value_->contains(std::string(key));
}

JsonNode JsonNode::Member(std::string_view key) const {
    if (!IsObject()) return Child(key, nullptr);
    auto found = value_->find(std::string(key));
    return Child(key, found == value_->end() ? nullptr : &*found);
}

const OrderedJson* JsonNode::Optional(std::string_view key, bool (*isKind)(const OrderedJson&),
                                      const char* kindName) const {
    if (!Exists()) return nullptr;
    if (!value_->is_object()) {
        Fail(Describe(pointer_) + " should be an object, not " + value_->type_name());
        return nullptr;
    }
    auto found = value_->find(std::string(key));
    if (found == value_->end()) return nullptr;
    if (!isKind(*found)) {
        reader_->Fail(MemberLine(key),
                      Quoted(key) + " should be " + kindName + ", not " + std::string(found->type_name()));
        return nullptr;
    }
    return &*found;
}

const OrderedJson* JsonNode::Require(std::string_view key, bool (*isKind)(const OrderedJson&),
                                     const char* kindName) const {
    if (IsObject() && !value_->contains(std::string(key))) {
        Fail("missing " + Quoted(key));
        return nullptr;
    }
    return Optional(key, isKind, kindName);
}

float JsonNode::ToFloat(const OrderedJson& value, int line, std::string_view what) const {
    double d = value.get<double>();
    float f = static_cast<float>(d);
    if (!std::isfinite(f)) {
        reader_->Fail(line, std::string(what) + " is " + FormatNumber(d) + ", too large for a float");
        return 0.0f;
    }
    return f;
}

int JsonNode::ToInt(const OrderedJson& value, int line, std::string_view what) const {
    if (value.is_number_float()) {
        reader_->Fail(line, std::string(what) + " should be a whole number, not " +
                                FormatNumber(value.get<double>()));
        return 0;
    }
    bool inRange = value.is_number_unsigned()
                       ? value.get<std::uint64_t>() <= static_cast<std::uint64_t>(INT_MAX)
                       : value.get<std::int64_t>() >= INT_MIN && value.get<std::int64_t>() <= INT_MAX;
    if (!inRange) {
        reader_->Fail(line, std::string(what) + " is " + value.dump() + ", too large for an integer");
        return 0;
    }
    return static_cast<int>(value.get<std::int64_t>());
}

float JsonNode::Float(std::string_view key) const {
    const OrderedJson* v = Require(key, KindNumber, "a number");
    return v ? ToFloat(*v, MemberLine(key), Quoted(key)) : 0.0f;
}

int JsonNode::Int(std::string_view key) const {
    const OrderedJson* v = Require(key, KindNumber, "a whole number");
    return v ? ToInt(*v, MemberLine(key), Quoted(key)) : 0;
}

std::string JsonNode::String(std::string_view key) const {
    const OrderedJson* v = Require(key, KindString, "a string");
    return v ? v->get<std::string>() : std::string();
}

bool JsonNode::Bool(std::string_view key) const {
    const OrderedJson* v = Require(key, KindBool, "true or false");
    return v && v->get<bool>();
}

JsonNode JsonNode::Object(std::string_view key) const {
    return Child(key, Require(key, KindObject, "an object"));
}

JsonNode JsonNode::Array(std::string_view key) const {
    return Child(key, Require(key, KindArray, "an array"));
}

float JsonNode::FloatIn(std::string_view key, float min, float max) const {
    const OrderedJson* v = Require(key, KindNumber, "a number");
    if (!v) return min;
    float f = ToFloat(*v, MemberLine(key), Quoted(key));
    if (f < min || f > max) {
        reader_->Fail(MemberLine(key), Quoted(key) + " is " + FormatNumber(f) + ", should be within [" +
                                           FormatNumber(min) + ", " + FormatNumber(max) + "]");
        return min;
    }
    return f;
}

int JsonNode::IntIn(std::string_view key, int min, int max) const {
    const OrderedJson* v = Require(key, KindNumber, "a whole number");
    if (!v) return min;
    int i = ToInt(*v, MemberLine(key), Quoted(key));
    if (i < min || i > max) {
        reader_->Fail(MemberLine(key), Quoted(key) + " is " + std::to_string(i) + ", should be within [" +
                                           std::to_string(min) + ", " + std::to_string(max) + "]");
        return min;
    }
    return i;
}

float JsonNode::FloatOr(std::string_view key, float fallback) const {
    const OrderedJson* v = Optional(key, KindNumber, "a number");
    return v ? ToFloat(*v, MemberLine(key), Quoted(key)) : fallback;
}

int JsonNode::IntOr(std::string_view key, int fallback) const {
    const OrderedJson* v = Optional(key, KindNumber, "a whole number");
    return v ? ToInt(*v, MemberLine(key), Quoted(key)) : fallback;
}

std::string JsonNode::StringOr(std::string_view key, std::string fallback) const {
    const OrderedJson* v = Optional(key, KindString, "a string");
    return v ? v->get<std::string>() : std::move(fallback);
}

bool JsonNode::BoolOr(std::string_view key, bool fallback) const {
    const OrderedJson* v = Optional(key, KindBool, "true or false");
    return v ? v->get<bool>() : fallback;
}

float JsonNode::AsFloat() const {
    if (!Exists()) return 0.0f;
    if (!value_->is_number()) {
        Fail(Describe(pointer_) + " should be a number, not " + value_->type_name());
        return 0.0f;
    }
    return ToFloat(*value_, Line(), Describe(pointer_));
}

int JsonNode::AsInt() const {
    if (!Exists()) return 0;
    if (!value_->is_number()) {
        Fail(Describe(pointer_) + " should be a whole number, not " + value_->type_name());
        return 0;
    }
    return ToInt(*value_, Line(), Describe(pointer_));
}

std::string JsonNode::AsString() const {
    if (!Exists()) return {};
    if (!value_->is_string()) {
        Fail(Describe(pointer_) + " should be a string, not " + value_->type_name());
        return {};
    }
    return value_->get<std::string>();
}

bool JsonNode::AsBool() const {
    if (!Exists()) return false;
    if (!value_->is_boolean()) {
        Fail(Describe(pointer_) + " should be true or false, not " + value_->type_name());
        return false;
    }
    return value_->get<bool>();
}

std::size_t JsonNode::Size() const {
    return IsArray() || IsObject() ? value_->size() : 0;
}

JsonNode JsonNode::At(std::size_t index) const {
    std::string token = std::to_string(index);
    if (!Exists()) return Child(token, nullptr);
    if (!value_->is_array()) {
        Fail(Describe(pointer_) + " should be an array, not " + value_->type_name());
        return Child(token, nullptr);
    }
    if (index >= value_->size()) {
        Fail(Describe(pointer_) + " has " + std::to_string(value_->size()) + " elements, needs at least " +
             std::to_string(index + 1));
        return Child(token, nullptr);
    }
    return Child(token, &(*value_)[index]);
}

std::vector<JsonNode> JsonNode::Elements() const {
    std::vector<JsonNode> elements;
    if (!Exists()) return elements;
    if (!value_->is_array()) {
        Fail(Describe(pointer_) + " should be an array, not " + value_->type_name());
        return elements;
    }
    elements.reserve(value_->size());
    for (std::size_t i = 0; i < value_->size(); ++i)
        elements.push_back(Child(std::to_string(i), &(*value_)[i]));
    return elements;
}

std::vector<std::pair<std::string, JsonNode>> JsonNode::Members() const {
    std::vector<std::pair<std::string, JsonNode>> members;
    if (!Exists()) return members;
    if (!value_->is_object()) {
        Fail(Describe(pointer_) + " should be an object, not " + value_->type_name());
        return members;
    }
    members.reserve(value_->size());
    for (auto it = value_->begin(); it != value_->end(); ++it)
        members.emplace_back(it.key(), Child(it.key(), &*it));
    return members;
}

} // namespace jm
