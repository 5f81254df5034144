/*
 * Turns JSON text into a document and reads typed values from it, recording the first problem with
 * its file and line. ParseJson scans the nesting depth, then lets the parser feed OrderedBuilder.
 * After a successful parse, JsonReader walks the same text again with LineIndexer to map JSON
 * pointers to lines. JsonNode reads go through Require or Optional and report through the reader's
 * shared error text, so one check after loading is enough. Nodes hold plain pointers into the
 * reader, which must outlive them and stay where it is.
 */
#include "engine/core/Json.h"

#include "engine/core/Files.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdio>

namespace jm {
namespace {

// Builds the document from the parser's events in time linear in the text. nlohmann's own builder
// inserts every member through the ordered map's linear key search (quadratic in an object's size),
// and the map's growth copies members deeply (pair<const Key, T> cannot be moved), which recursed
// once per nesting level. Here members collect in movable vectors and each object's map is filled
// once, at its exact size. Duplicate keys keep the first position and the last value, like the
// library's parser.
class OrderedBuilder final : public nlohmann::json_sax<OrderedJson> {
public:
    bool null() override { return Add(OrderedJson()); }
    bool boolean(bool value) override { return Add(OrderedJson(value)); }
    bool number_integer(number_integer_t value) override { return Add(OrderedJson(value)); }
    bool number_unsigned(number_unsigned_t value) override { return Add(OrderedJson(value)); }
    bool number_float(number_float_t value, const string_t&) override { return Add(OrderedJson(value)); }
    bool string(string_t& value) override { return Add(OrderedJson(std::move(value))); }
    bool binary(binary_t& value) override { return Add(OrderedJson::binary(std::move(value))); }
    bool start_object(std::size_t) override { return Open(true); }
    // The key waits in the open object's frame until its value is complete, which may be many
    // events later when the value is itself an object or array.
    bool key(string_t& value) override {
        stack_.back().key = std::move(value);
        return true;
    }
    bool end_object() override {
        // The frame leaves the stack before Add runs, so that Add sees the enclosing container on
        // top, or an empty stack for the root.
        Frame frame = std::move(stack_.back());
        stack_.pop_back();
        OrderedJson object = OrderedJson::object();
        // Reserving the exact count keeps the map from growing, and growth would copy the members
        // deeply.
        object.get_ref<OrderedJson::object_t&>().reserve(frame.members.size());
        // Add has already merged repeated keys, which is what AppendUniqueMember requires of its
        // caller.
        for (auto& [key, value] : frame.members)
            AppendUniqueMember(object, std::move(key), std::move(value));
        return Add(std::move(object));
    }
    bool start_array(std::size_t) override { return Open(false); }
    bool end_array() override {
        Frame frame = std::move(stack_.back());
        stack_.pop_back();
        OrderedJson array = OrderedJson::array();
        array.get_ref<OrderedJson::array_t&>() = std::move(frame.elements);
        return Add(std::move(array));
    }
    bool parse_error(std::size_t position, const std::string&,
                     const nlohmann::detail::exception& ex) override {
        // The position and text are stored raw and turned into a line and a short message by
        // ParseJson. Returning false stops the parse.
        failed = true;
        bytesRead = position;
        message = ex.what();
        return false;
    }

    bool failed = false;
    std::size_t bytesRead = 0;
    std::string message;
    OrderedJson root;

private:
    // One container still being read. An object fills key, members and perhaps index; an array
    // fills elements only.
    struct Frame {
        bool isObject = false;
        std::string key;
        std::vector<std::pair<std::string, OrderedJson>> members;
        std::unordered_map<std::string, std::size_t> index; // key -> member, for large objects only
        std::vector<OrderedJson> elements;
    };
    static constexpr std::size_t kIndexFrom = 16; // smaller objects search their few keys

    bool Open(bool isObject) {
        stack_.emplace_back();
        stack_.back().isObject = isObject;
        return true;
    }

    // Places a finished value: as the root when nothing is open, at the end of an open array, or
    // under the pending key of an open object.
    bool Add(OrderedJson value) {
        if (stack_.empty()) {
            root = std::move(value);
            return true;
        }
        Frame& top = stack_.back();
        if (!top.isObject) {
            top.elements.push_back(std::move(value));
            return true;
        }
        // A repeated key overwrites the value in place: {"a":1,"b":2,"a":3} gives a = 3, then b =
        // 2. The pointer is used at once, since a later append may move the members.
        if (OrderedJson* existing = FindMember(top)) {
            *existing = std::move(value);
            return true;
        }
        // The pending key is moved away here, so the index code below takes the key from the
        // stored member instead.
        top.members.emplace_back(std::move(top.key), std::move(value));
        // The 16th member puts all 16 into the index, and each later one adds itself. FindMember
        // switches to the index at the same size, so the two conditions must change together.
        if (top.members.size() == kIndexFrom) {
            for (std::size_t i = 0; i < top.members.size(); ++i)
                top.index.emplace(top.members[i].first, i);
        } else if (top.members.size() > kIndexFrom) {
            top.index.emplace(top.members.back().first, top.members.size() - 1);
        }
        return true;
    }

    OrderedJson* FindMember(Frame& frame) {
        // The index stores positions rather than pointers, so it stays valid when the vector of
        // members reallocates.
        if (frame.members.size() >= kIndexFrom) {
            auto found = frame.index.find(frame.key);
            return found == frame.index.end() ? nullptr : &frame.members[found->second].second;
        }
        for (auto& [key, value] : frame.members)
            if (key == frame.key) return &value;
        return nullptr;
    }

    std::vector<Frame> stack_;
};

// Where nesting first goes deeper than JsonMaxDepth: the byte offset of the bracket, or npos. A
// linear scan before the parse, so that nothing deeper is ever built (copies, dumps and the line
// index all recurse by depth).
std::size_t TooDeepAt(std::string_view text) {
    int depth = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (c == '"') {
            // Brackets inside strings do not count. A backslash skips the character after it, so
            // an escaped quote does not end the string.
            for (++i; i < text.size() && text[i] != '"'; ++i)
                if (text[i] == '\\') ++i;
        } else if (c == '{' || c == '[') {
            // With a limit of 512, the 513th bracket open at the same time is the one reported.
            if (++depth > JsonMaxDepth) return i;
        } else if (c == '}' || c == ']') {
            // An unmatched closing bracket can take the depth below zero; the parser rejects the
            // text at that bracket.
            --depth;
        }
    }
    return std::string_view::npos;
}

// "[json.exception.parse_error.101] parse error at line 1, column 2: syntax error ..." -> "syntax error ..."
std::string CleanParseMessage(const std::string& what) {
    std::size_t at = what.find("parse error");
    if (at == std::string::npos) return what;
    // The first ": " after "parse error" ends the position part. Text without either marker is
    // returned whole.
    std::size_t colon = what.find(": ", at);
    return colon == std::string::npos ? what : what.substr(colon + 2);
}

int LineAtByte(std::string_view text, std::size_t bytesRead) {
    // bytesRead counts the offending character itself; a newline there belongs to the line it ends.
    std::size_t end = std::min(bytesRead > 0 ? bytesRead - 1 : 0, text.size());
    return 1 +
           static_cast<int>(std::count(text.begin(), text.begin() + static_cast<std::ptrdiff_t>(end), '\n'));
}

// Appends one escaped step to a JSON pointer: the key "a/b" becomes "/a~1b". Since a slash within
// a key never stays a slash, LineOf can cut at the last '/' and drop exactly one step.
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

// Lookups must escape keys just as LineIndexer does when it fills the map, so both go through
// AppendPointerToken.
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

    // One pointer string serves the whole walk: each level appends its step and cuts it off again
    // afterwards.
    void Run() {
        std::string pointer;
        Value(pointer, 0);
    }

private:
    // Lower than JsonMaxDepth, so a document may parse and still have values without a line of
    // their own. A container at depth 256, counting the root as 0, is recorded but its contents
    // are not.
    static constexpr int MaxDepth = 256;

    // Gives '\0' at the end of the text, which matches none of the characters tested for.
    char Peek() const { return pos_ < text_.size() ? text_[pos_] : '\0'; }

    void SkipSpace() {
        while (pos_ < text_.size()) {
            char c = text_[pos_];
            // Newlines are counted here and in SkipNested only. Accepted JSON has no raw newline
            // inside a string, so RawString need not count.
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
        // An escape is passed as two characters, which keeps \" from ending the string. That step
        // could go beyond the end, hence the min below.
        while (pos_ < text_.size() && text_[pos_] != '"')
            pos_ += text_[pos_] == '\\' ? 2 : 1;
        std::string_view raw = text_.substr(start, std::min(pos_, text_.size()) - start);
        ++pos_;
        return raw;
    }

    static std::string DecodeKey(std::string_view raw) {
        if (raw.find('\\') == std::string_view::npos) return std::string(raw);
        std::string quoted = "\"" + std::string(raw) + "\"";
        // With exceptions turned off, a failed parse yields a discarded value, which is not a
        // string, and the raw text is used.
        OrderedJson decoded = OrderedJson::parse(quoted, nullptr, false);
        return decoded.is_string() ? decoded.get<std::string>() : std::string(raw);
    }

    // Records the line of the value at pos_, then moves past it. Objects and arrays recurse with a
    // longer pointer, and the pointer is back to its old content on return.
    void Value(std::string& pointer, int depth) {
        SkipSpace();
        // Set after the spaces are skipped, so the line is where the value starts, not where its
        // key stands. For a repeated key the last line wins, like the last value.
        lines_[pointer] = line_;
        char c = Peek();
        if ((c == '{' || c == '[') && depth >= MaxDepth) {
            SkipNested();
        } else if (c == '{') {
            ++pos_;
            SkipSpace();
            // An empty object has to return here, because the loop below expects a key straight
            // away.
            if (Peek() == '}') {
                ++pos_;
                return;
            }
            while (pos_ < text_.size()) {
                SkipSpace();
                std::string key = DecodeKey(RawString());
                SkipSpace();
                ++pos_; // ':'
                // The old length is enough to undo the append: "/a" grows to "/a/b" for the member
                // and is cut back to "/a" before the next one.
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
            // Elements are named by position, so the values of [10, 20] at the root get the
            // pointers "/0" and "/1".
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
            // A number, true, false or null runs up to the next separator, closing bracket or
            // space, which is left for the caller.
            while (pos_ < text_.size() &&
                   std::string_view(",]} \t\r\n").find(text_[pos_]) == std::string_view::npos)
                ++pos_;
        }
    }

    // Skips one object or array without recursion, counting its lines.
    void SkipNested() {
        // Starts on the opening bracket, so the first pass raises nesting to 1. The return to 0
        // marks the matching closer, and pos_ is then just after it.
        int nesting = 0;
        while (pos_ < text_.size()) {
            char c = text_[pos_];
            // Strings are passed whole so that brackets inside them do not change the nesting.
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

// The Kind functions are passed to Require and Optional as the type test. This one accepts
// integers and fractions alike; ToInt later turns fractions down.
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
    // The root's pointer is the empty string, which would read as "" in a message.
    return pointer.empty() ? "the document" : Quoted(pointer);
}

std::string FormatNumber(double value) {
    char buffer[32];
    // %g keeps six significant digits and drops trailing zeros, so 0.50 prints as 0.5 and 1e40 as
    // 1e+40.
    std::snprintf(buffer, sizeof buffer, "%g", value);
    return buffer;
}

// Gives Value() something to return a reference to when a node is absent; being static, it
// outlives the call.
const OrderedJson& NullJson() {
    static const OrderedJson null;
    return null;
}

} // namespace

std::optional<OrderedJson> ParseJson(std::string_view text, std::string_view fileName, std::string* error) {
    const auto fail = [&](std::size_t bytesRead, const std::string& message) -> std::optional<OrderedJson> {
        if (error)
            *error =
                std::string(fileName) + ":" + std::to_string(LineAtByte(text, bytesRead)) + ": " + message;
        return std::nullopt;
    };
    // The scan must come before the parse, which would otherwise build the deep document first.
    // LineAtByte expects a count that includes the offending byte, hence at + 1.
    if (std::size_t at = TooDeepAt(text); at != std::string_view::npos)
        return fail(at + 1, "nested deeper than " + std::to_string(JsonMaxDepth) + " levels");
    OrderedBuilder builder;
    const bool parsed = OrderedJson::sax_parse(text, &builder);
    if (parsed && !builder.failed) return std::move(builder.root);
    return builder.failed ? fail(builder.bytesRead, CleanParseMessage(builder.message))
                          : fail(1, "not valid JSON");
}

void AppendUniqueMember(OrderedJson& object, std::string key, OrderedJson value) {
    // Calls emplace_back of the vector under the ordered map, which skips the map's own key
    // search. A key that is already present would therefore be stored twice. The value passed as
    // object must really be a JSON object, or get_ref throws.
    object.get_ref<OrderedJson::object_t&>().OrderedJson::object_t::Container::emplace_back(std::move(key),
                                                                                            std::move(value));
}

// ---- JsonReader

JsonReader::JsonReader(std::string_view text, std::string fileName) : fileName_(std::move(fileName)) {
    Parse(text);
}

JsonReader::JsonReader(FromFileTag, const std::filesystem::path& path, std::string fileName)
    : fileName_(fileName.empty() ? path.filename().string() : std::move(fileName)) {
    std::optional<std::string> text = ReadFile(path);
    if (!text) {
        // Written directly, not through Fail, because a file that could not be read has no line to
        // name. parsed_ stays false, so Root() gives an absent node.
        error_ = fileName_ + ": cannot read " + path.string();
        return;
    }
    Parse(*text);
}

JsonReader JsonReader::FromFile(const std::filesystem::path& path, std::string fileName) {
    // The reader can be neither copied nor moved; returning it as a fresh temporary builds it
    // directly in the caller's variable.
    return JsonReader(FromFileTag{}, path, std::move(fileName));
}

void JsonReader::Parse(std::string_view text) {
    // On failure ParseJson fills error_ itself, which is what makes Ok() false.
    std::optional<OrderedJson> parsed = ParseJson(text, fileName_, &error_);
    if (!parsed) return;
    root_ = std::move(*parsed);
    parsed_ = true;
    // Runs only after a successful parse, as the indexer does not check the syntax. It stores its
    // own key strings, so the text may go away afterwards.
    LineIndexer(text, lines_).Run();
}

JsonNode JsonReader::Root() const {
    return JsonNode(this, parsed_ ? &root_ : nullptr, "");
}

// Drops the last step until a recorded pointer is found: if "/levels/3/name" is missing,
// "/levels/3" is tried next, then "/levels", then "" for the root. With nothing recorded the
// answer is 1.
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
    // error_ is mutable so that nodes, which hold a const reader, can still record a failure.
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
    // For a missing member LineOf falls back to the line of the enclosing object.
    return reader_->LineOf(ChildPointer(pointer_, key));
}

bool JsonNode::Fail(std::string_view message) const {
    if (reader_) reader_->Fail(Line(), message);
    return false;
}

JsonNode JsonNode::Child(std::string_view key, const OrderedJson* value) const {
    // The pointer is built even when value is null, so an absent node can still name its place and
    // find the line of its nearest recorded parent.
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

// Returns nullptr in four cases, and only two are errors: this node is not an object, or the
// member has the wrong kind. An absent node or a missing member stays silent. A member written as
// null is present, so it fails the type test rather than counting as missing.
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
    // Only the missing member is handled here. An absent node falls through to Optional, which
    // stays silent, and a node that is not an object gets its error there.
    if (IsObject() && !value_->contains(std::string(key))) {
        Fail("missing " + Quoted(key));
        return nullptr;
    }
    return Optional(key, isKind, kindName);
}

float JsonNode::ToFloat(const OrderedJson& value, int line, std::string_view what) const {
    double d = value.get<double>();
    float f = static_cast<float>(d);
    // A number such as 1e40 fits a double but becomes infinite as a float. It is reported and read
    // as 0, so callers never receive an infinity.
    if (!std::isfinite(f)) {
        reader_->Fail(line, std::string(what) + " is " + FormatNumber(d) + ", too large for a float");
        return 0.0f;
    }
    return f;
}

int JsonNode::ToInt(const OrderedJson& value, int line, std::string_view what) const {
    // The parser stores a number written with a fraction or exponent as a float, so 3.0 is refused
    // here although its value is whole.
    if (value.is_number_float()) {
        reader_->Fail(line, std::string(what) + " should be a whole number, not " +
                                FormatNumber(value.get<double>()));
        return 0;
    }
    // Unsigned values are compared as unsigned, because one above the signed 64-bit range would
    // turn negative and could pass the other test. 3000000000 fails against INT_MAX.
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
    // On failure this gives an absent node, so reads through it return fallbacks without adding
    // errors.
    return Child(key, Require(key, KindObject, "an object"));
}

JsonNode JsonNode::Array(std::string_view key) const {
    return Child(key, Require(key, KindArray, "an array"));
}

float JsonNode::FloatIn(std::string_view key, float min, float max) const {
    const OrderedJson* v = Require(key, KindNumber, "a number");
    // The fallback is min rather than 0, because 0 may lie outside the range the caller relies on.
    if (!v) return min;
    float f = ToFloat(*v, MemberLine(key), Quoted(key));
    // ToFloat may already have failed and returned 0. If 0 is out of range too, the second Fail
    // changes nothing, as the first message is kept, and min is returned.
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
    // Both bounds are allowed: with [0, 10], 10 is returned as it is, while 12 is reported and
    // read as 0.
    if (i < min || i > max) {
        reader_->Fail(MemberLine(key), Quoted(key) + " is " + std::to_string(i) + ", should be within [" +
                                           std::to_string(min) + ", " + std::to_string(max) + "]");
        return min;
    }
    return i;
}

float JsonNode::FloatOr(std::string_view key, float fallback) const {
    // A missing member and one of the wrong kind both end in the fallback, but only the second
    // records an error. A number too large for a float gives 0, not the fallback.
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
    // The library reports a size of 1 for a plain number, string or boolean, so other kinds are
    // given 0 explicitly.
    return IsArray() || IsObject() ? value_->size() : 0;
}

JsonNode JsonNode::At(std::size_t index) const {
    std::string token = std::to_string(index);
    if (!Exists()) return Child(token, nullptr);
    if (!value_->is_array()) {
        Fail(Describe(pointer_) + " should be an array, not " + value_->type_name());
        return Child(token, nullptr);
    }
    // The message speaks of counts, not positions: index 3 in an array of two reads "has 2
    // elements, needs at least 4".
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
    // Each node points at the element inside the document, not at a copy, and carries its index as
    // the last step of its pointer.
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
    // The ordered map keeps its members in sequence, and a key repeated in the text shows up once,
    // at its first place.
    for (auto it = value_->begin(); it != value_->end(); ++it)
        members.emplace_back(it.key(), Child(it.key(), &*it));
    return members;
}

} // namespace jm
