/*
 * Turns the text of one shader into a Shader object in a single pass over its lines. Parse splits
 * the text, sends each line starting with '@' to a directive branch or helper and appends the
 * other lines to the stage section that is open. The helpers write through shader_, which points
 * at the object Parse owns, so they work only while Parse runs. The first error goes through Fail,
 * which logs it and drops the half-built shader; checks that need the whole text come after the
 * loop. Nothing is compiled or registered here.
 */
#include "engine/core/Files.h"
#include "engine/core/FloatChars.h"
#include "engine/core/Log.h"
#include "engine/render/ShaderInternal.h"
#include "engine/render/Texture.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <sstream>

namespace jm {
namespace {

// Carriage returns are stripped as well, so directives read the same from files with Windows line
// ends. Newlines are not in the set because Parse has already split on them.
std::string Trim(std::string_view s) {
    const auto b = s.find_first_not_of(" \t\r");
    if (b == std::string_view::npos) return {};
    const auto e = s.find_last_not_of(" \t\r");
    return std::string(s.substr(b, e - b + 1));
}

std::vector<std::string> Words(std::string_view s) {
    std::vector<std::string> out;
    std::istringstream in{std::string(s)};
    for (std::string w; in >> w;)
        out.push_back(w);
    return out;
}

// The cast to unsigned char matters: tolower is undefined for negative values, which a plain char
// can hold for non-ASCII bytes.
std::string Lower(std::string s) {
    for (char& c : s)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

// The number must use up the whole word: "1.5" is accepted, "1.5x" is not.
bool ParseFloat(const std::string& s, float& out) {
    const char* b = s.data();
    const auto r = FloatFromChars(b, b + s.size(), out);
    return r.ec == std::errc() && r.ptr == b + s.size();
}

// Matches without regard to case, since the word is lowered and the table keys are lower case. On
// a miss f keeps its value.
bool ParseBlend(const std::string& w, BlendFactor& f) {
    static const std::pair<const char*, BlendFactor> table[] = {
        {"zero", BlendFactor::Zero},         {"one", BlendFactor::One},
        {"srccolor", BlendFactor::SrcColor}, {"oneminussrccolor", BlendFactor::OneMinusSrcColor},
        {"srcalpha", BlendFactor::SrcAlpha}, {"oneminussrcalpha", BlendFactor::OneMinusSrcAlpha},
        {"dstcolor", BlendFactor::DstColor}, {"oneminusdstcolor", BlendFactor::OneMinusDstColor},
        {"dstalpha", BlendFactor::DstAlpha}, {"oneminusdstalpha", BlendFactor::OneMinusDstAlpha}};
    for (const auto& [name, value] : table)
        if (Lower(w) == name) return f = value, true;
    return false;
}

bool ParseCompare(const std::string& w, CompareFunction& f) {
    static const std::pair<const char*, CompareFunction> table[] = {
        {"never", CompareFunction::Never},         {"less", CompareFunction::Less},
        {"equal", CompareFunction::Equal},         {"lequal", CompareFunction::LessEqual},
        {"greater", CompareFunction::Greater},     {"notequal", CompareFunction::NotEqual},
        {"gequal", CompareFunction::GreaterEqual}, {"always", CompareFunction::Always}};
    for (const auto& [name, value] : table)
        if (Lower(w) == name) return f = value, true;
    return false;
}

} // namespace

std::shared_ptr<Shader> ShaderParser::Parse() {
    // The constructor is private and open to this class as a friend; std::make_shared could not
    // call it.
    auto shader = std::shared_ptr<Shader>(new Shader());
    shader_ = shader.get();
    std::string* code = nullptr; // the section being read
    std::size_t pos = 0;
    int line = 0;
    while (pos <= text_.size()) {
        // The last line may have no newline, and find then returns npos. Without the cap, end + 1
        // would wrap to 0 and the scan would start over.
        const std::size_t end = std::min(text_.find('\n', pos), text_.size());
        const std::string_view raw = text_.substr(pos, end - pos);
        pos = end + 1;
        ++line;
        const std::string trimmed = Trim(raw);
        if (trimmed.empty() || trimmed[0] != '@') {
            // Inside a section the untrimmed line is kept, blank and comment lines too, so that
            // lines of the stage keep step with lines of the file. Outside one, only blank lines
            // and // comments are allowed.
            if (code) {
                code->append(raw);
                code->push_back('\n');
            } else if (!trimmed.empty() && trimmed.rfind("//", 0) != 0) {
                return Fail(line, "text outside a @vertex or @fragment section");
            }
            if (end == text_.size()) break;
            continue;
        }
        const std::vector<std::string> w = Words(trimmed);
        const std::string directive = Lower(w[0]);
        if (directive == "@include") {
            if (!code || w.size() != 2) return Fail(line, "@include needs a file name inside a code section");
            const auto included = ReadFile(Shader::Folder() / w[1]);
            if (!included) return Fail(line, "cannot read include file " + w[1]);
            // The included text goes in as it is: its lines are not scanned for directives, so an
            // @include inside it is not expanded.
            code->append(*included);
            code->append("\n#line " + std::to_string(line + 1) + "\n");
        } else if (directive == "@shader") {
            if (w.size() != 2) return Fail(line, "@shader needs one name");
            shader_->name_ = w[1];
        } else if (directive == "@queue") {
            if (w.size() != 2 || !ParseQueue(w[1], shader_->queue_)) return Fail(line, "bad @queue");
        } else if (directive == "@property") {
            if (!ParseProperty(w)) return Fail(line, "bad @property (name type default...)");
        } else if (directive == "@pass") {
            NewPass(w.size() > 1 ? w[1] : std::string());
            // Closes the previous pass's section. Code lines before the next @vertex or @fragment
            // are then an error instead of landing in the wrong pass.
            code = nullptr;
        } else if (directive == "@vertex" || directive == "@fragment") {
            Shader::Pass& p = CurrentPass();
            code = directive == "@vertex" ? &p.vertex : &p.fragment;
            if (!code->empty()) return Fail(line, directive + " given twice in one pass");
            (directive == "@vertex" ? p.vertexLine : p.fragmentLine) = line + 1;
        } else if (!ParseState(directive, w, CurrentPass().state)) {
            return Fail(line, "unknown or malformed directive '" + w[0] + "'");
        }
        if (end == text_.size()) break;
    }
    if (shader_->name_.empty()) return Fail(1, "no @shader name");
    if (shader_->passes_.empty()) return Fail(line, "no pass");
    // Only the fragment stage is required. An empty vertex stage is valid and stands for the
    // full-screen triangle.
    for (std::size_t i = 0; i < shader_->passes_.size(); ++i)
        if (Trim(shader_->passes_[i]->fragment).empty())
            return Fail(line, "pass " + std::to_string(i) + " has no @fragment code");
    return shader;
}

// Returns null so that callers can log and leave in one statement. The origin is printed with an
// explicit length because a string_view need not end in a zero byte.
std::shared_ptr<Shader> ShaderParser::Fail(int line, const std::string& why) {
    Log::Warning("render: %.*s:%d: %s", static_cast<int>(origin_.size()), origin_.data(), line, why.c_str());
    return nullptr;
}

void ShaderParser::NewPass(std::string name) {
    auto pass = std::make_unique<Shader::Pass>();
    pass->name = std::move(name);
    shader_->passes_.push_back(std::move(pass));
}

// A stage or state directive before any @pass opens an unnamed pass, so a one-pass shader can
// leave @pass out.
Shader::Pass& ShaderParser::CurrentPass() {
    if (shader_->passes_.empty()) NewPass({});
    return *shader_->passes_.back();
}

bool ShaderParser::ParseQueue(const std::string& w, int& queue) {
    const std::string l = Lower(w);
    if (l == "background") return queue = RenderQueue::Background, true;
    if (l == "geometry") return queue = RenderQueue::Geometry, true;
    if (l == "alphatest") return queue = RenderQueue::AlphaTest, true;
    if (l == "transparent") return queue = RenderQueue::Transparent, true;
    if (l == "overlay") return queue = RenderQueue::Overlay, true;
    float f = 0;
    if (!ParseFloat(w, f)) return false;
    // Numbers are read as floats and cut to an integer: "2450.7" gives 2450.
    queue = static_cast<int>(f);
    return true;
}

// Words are the directive, the name, the type, then the defaults, which may be missing. Returns
// before the push_back on any error, so a rejected property is never added.
bool ShaderParser::ParseProperty(const std::vector<std::string>& w) {
    if (w.size() < 3) return false;
    ShaderProperty p;
    p.name = w[1];
    p.id = Shader::PropertyToID(p.name);
    const std::string type = Lower(w[2]);
    std::vector<float> numbers;
    // A texture's default is a word such as "black", so it is left out of the number parsing.
    for (std::size_t i = 3; i < w.size() && type != "texture"; ++i) {
        float f = 0;
        if (!ParseFloat(w[i], f)) return false;
        numbers.push_back(f);
    }
    // Components not given take the fill value: "color 0.5" gives (0.5, 1, 1, 1) and "vector 1 2"
    // gives (1, 2, 0, 0).
    auto vec = [&](float fill) {
        Vector4 v(fill);
        for (std::size_t i = 0; i < numbers.size() && i < 4; ++i)
            v[static_cast<int>(i)] = numbers[i];
        return v;
    };
    if (type == "float" || type == "int") {
        if (numbers.size() > 1) return false;
        p.value.type = type == "float" ? ShaderPropertyType::Float : ShaderPropertyType::Int;
        // Both types keep their value as a float in x; an int is not rounded here.
        p.value.vector = Vector4(numbers.empty() ? 0.0f : numbers[0], 0, 0, 0);
    } else if (type == "vector" || type == "color") {
        if (numbers.size() > 4) return false;
        p.value.type = type == "vector" ? ShaderPropertyType::Vector : ShaderPropertyType::Color;
        p.value.vector = vec(type == "color" ? 1.0f : 0.0f);
        if (type == "color" && numbers.size() == 3) p.value.vector.w = 1.0f;
    } else if (type == "matrix") {
        // Numbers after the type must parse but are not used; the default stays the matrix that
        // ShaderValue starts with.
        p.value.type = ShaderPropertyType::Matrix;
    } else if (type == "texture") {
        p.value.type = ShaderPropertyType::Texture;
        const std::string which = w.size() > 3 ? Lower(w[3]) : "white";
        if (which == "white")
            p.value.texture = WhiteTexture();
        else if (which == "black")
            p.value.texture = BlackTexture();
        else if (which == "grey" || which == "gray")
            p.value.texture = GreyTexture();
        else if (which == "bump")
            p.value.texture = NormalTexture();
        else
            return false;
    } else {
        return false;
    }
    shader_->properties_.push_back(std::move(p));
    return true;
}

// Changes only the fields its directive names, so directives of one pass add up and a repeated one
// overrides the earlier. False means either an unknown directive or bad arguments; the caller
// reports both alike.
bool ShaderParser::ParseState(const std::string& directive, const std::vector<std::string>& w,
                              RenderState& s) {
    auto onOff = [&](bool& out) {
        if (w.size() != 2) return false;
        const std::string v = Lower(w[1]);
        if (v == "on") return out = true, true;
        if (v == "off") return out = false, true;
        return false;
    };
    if (directive == "@blend") {
        if (w.size() == 2 && Lower(w[1]) == "off") return s.blend = false, true;
        if (w.size() != 3 && w.size() != 5) return false;
        if (!ParseBlend(w[1], s.src) || !ParseBlend(w[2], s.dst)) return false;
        // With two factors alpha blends like colour. With four, the next check replaces these
        // copies by the third and fourth.
        s.srcAlpha = s.src;
        s.dstAlpha = s.dst;
        if (w.size() == 5 && (!ParseBlend(w[3], s.srcAlpha) || !ParseBlend(w[4], s.dstAlpha))) return false;
        s.blend = true;
        return true;
    }
    if (directive == "@zwrite") return onOff(s.zWrite);
    // The single = is intended: with no arguments the assignment sets the flag and yields true.
    // The colour and depth switches are not touched, so the pass sets those with their own
    // directives.
    if (directive == "@sharedepth") return w.size() == 1 && (s.sharedDepth = true);
    if (directive == "@layered") return w.size() == 1 && (s.layered = true);
    if (directive == "@ztest") return w.size() == 2 && ParseCompare(w[1], s.zTest);
    if (directive == "@cull") {
        if (w.size() != 2) return false;
        const std::string v = Lower(w[1]);
        if (v == "back") return s.cull = CullMode::Back, true;
        if (v == "front") return s.cull = CullMode::Front, true;
        if (v == "off") return s.cull = CullMode::Off, true;
        return false;
    }
    if (directive == "@colormask") {
        if (w.size() != 2) return false;
        const std::string v = Lower(w[1]);
        if (v == "rgba") return s.colorWrite = s.alphaWrite = true, true;
        if (v == "rgb") return s.colorWrite = true, s.alphaWrite = false, true;
        if (v == "none" || v == "0") return s.colorWrite = s.alphaWrite = false, true;
        return false;
    }
    return false;
}

} // namespace jm
