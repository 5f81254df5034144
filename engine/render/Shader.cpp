/*
 * Finds and parses shaders, builds their GL programs when first needed, and sets uniforms and
 * render state for a draw. Property names become small integer ids shared by every shader,
 * material and global, so binding compares numbers, not strings. Find or FromSource fills the
 * registry; Program compiles a pass for the current shadow tap count and lists its active
 * uniforms; BindValues walks that list and looks up each value in the material, then the globals,
 * then the shader's defaults. SetObjectMatrices writes to the program of the latest Bind, so it
 * must follow it.
 */
#include "engine/render/Shader.h"

#include "engine/core/Files.h"
#include "engine/core/Log.h"
#include "engine/render/BuiltinShaders.h"
#include "engine/render/GL.h"
#include "engine/render/GraphicsDevice.h"
#include "engine/render/Material.h"
#include "engine/render/RenderQuality.h"
#include "engine/render/ShaderInternal.h"
#include "engine/render/ShadowMap.h"
#include "engine/render/Texture.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cstdlib>
#include <map>
#include <sstream>

namespace jm {

namespace {

// --- property names and global values ---

struct PropertyTable {
    // Maps a name to its id, which is its index in the three vectors below; they grow together, in
    // PropertyToID. The transparent comparison lets a string_view be looked up without building a
    // string.
    std::map<std::string, int, std::less<>> ids;
    std::vector<std::string> names;
    std::vector<ShaderValue> globals;
    // Tells a global that was never set from one set to zero, so that lookups can go on to the
    // shader's default.
    std::vector<bool> globalSet;
};

// Allocated once and never deleted, so it stays usable while other static objects are destroyed at
// exit.
PropertyTable& PropertyTableInstance() {
    static auto* table = new PropertyTable();
    return *table;
}

struct Registry {
    std::map<std::string, std::shared_ptr<Shader>, std::less<>> shaders;
    std::map<std::string, bool, std::less<>> missing; // names already reported as missing
    // Empty until SetFolder is called; Folder() then works out a default.
    std::filesystem::path folder;
};

// Never deleted, so the shaders it holds are not destroyed at exit, when the GL context may
// already be gone.
Registry& GetRegistry() {
    static auto* registry = new Registry();
    return *registry;
}

// The name is looked up on the first call only; ids never change, so the result can be kept.
int IdObjectToWorld() {
    static const int id = Shader::PropertyToID("jm_ObjectToWorld");
    return id;
}
int IdWorldToObject() {
    static const int id = Shader::PropertyToID("jm_WorldToObject");
    return id;
}

GLenum ToGL(BlendFactor f) {
    switch (f) {
    case BlendFactor::Zero:
        return GL_ZERO;
    case BlendFactor::One:
        return GL_ONE;
    case BlendFactor::SrcColor:
        return GL_SRC_COLOR;
    case BlendFactor::OneMinusSrcColor:
        return GL_ONE_MINUS_SRC_COLOR;
    case BlendFactor::SrcAlpha:
        return GL_SRC_ALPHA;
    case BlendFactor::OneMinusSrcAlpha:
        return GL_ONE_MINUS_SRC_ALPHA;
    case BlendFactor::DstColor:
        return GL_DST_COLOR;
    case BlendFactor::OneMinusDstColor:
        return GL_ONE_MINUS_DST_COLOR;
    case BlendFactor::DstAlpha:
        return GL_DST_ALPHA;
    case BlendFactor::OneMinusDstAlpha:
        return GL_ONE_MINUS_DST_ALPHA;
    }
    return GL_ONE;
}

GLenum ToGL(CompareFunction f) {
    switch (f) {
    case CompareFunction::Never:
        return GL_NEVER;
    case CompareFunction::Less:
        return GL_LESS;
    case CompareFunction::Equal:
        return GL_EQUAL;
    case CompareFunction::LessEqual:
        return GL_LEQUAL;
    case CompareFunction::Greater:
        return GL_GREATER;
    case CompareFunction::NotEqual:
        return GL_NOTEQUAL;
    case CompareFunction::GreaterEqual:
        return GL_GEQUAL;
    case CompareFunction::Always:
        return GL_ALWAYS;
    }
    return GL_LEQUAL;
}

// The sampler types that get a texture unit in Program and a texture in BindValues.
bool IsSampler(GLenum type) {
    return type == GL_SAMPLER_2D || type == GL_SAMPLER_2D_SHADOW;
}

// Goes in front of both stages of every pass. Uniforms a shader does not use are dropped by the
// GLSL compiler, so they cost nothing when binding. Normals use the transposed inverse matrix,
// which keeps them perpendicular under uneven scale. In jm_Ambient a normal pointing up gives the
// sky colour, one pointing down the ground colour, and a level one the average.
const char* const CommonUniforms = R"(uniform mat4 jm_ObjectToWorld;
uniform mat4 jm_WorldToObject;
uniform mat4 jm_MatrixV;
uniform mat4 jm_MatrixP;
uniform mat4 jm_MatrixVP;
uniform vec3 jm_CameraPosition;
uniform vec4 jm_Time;             // (seconds of game time, frame seconds, sin, cos of the time)
uniform vec4 jm_ScreenParams;     // (target width, height, 1 / width, 1 / height) in pixels
uniform vec4 jm_ProjectionParams; // (near, far, 1 if orthographic else 0, 0)
uniform vec3 jm_LightDir0;        // towards the key light (unit), zero when there is none
uniform vec3 jm_LightColor0;      // colour x intensity
uniform vec3 jm_LightDir1;        // the fill light
uniform vec3 jm_LightColor1;
uniform vec3 jm_AmbientSky;       // ambient light from above ...
uniform vec3 jm_AmbientGround;    // ... and from below
uniform mat4 jm_ShadowMatrix;     // world -> shadow map texture coordinates and depth (0..1)
uniform vec4 jm_ShadowParams;     // (strength, depth bias, normal offset in world units, softness in texels)
vec3 jm_ObjectToWorldPos(vec3 p) { return (jm_ObjectToWorld * vec4(p, 1.0)).xyz; }
vec3 jm_ObjectToWorldNormal(vec3 n) { return normalize(transpose(mat3(jm_WorldToObject)) * n); }
vec4 jm_WorldToClipPos(vec3 p) { return jm_MatrixVP * vec4(p, 1.0); }
vec4 jm_ObjectToClipPos(vec3 p) { return jm_MatrixVP * (jm_ObjectToWorld * vec4(p, 1.0)); }
vec3 jm_Ambient(vec3 n) { return mix(jm_AmbientGround, jm_AmbientSky, n.y * 0.5 + 0.5); }
)";

// Fixed locations give each attribute the same index in every program, so vertex data can be laid
// out without asking the program.
const char* const VertexPart = R"(layout(location = 0) in vec3 a_Position;
layout(location = 1) in vec3 a_Normal;
layout(location = 2) in vec2 a_UV;
layout(location = 3) in vec4 a_Color;
)";

// Goes in front of every fragment stage. Points outside the shadow map count as lit by the map but
// can still be darkened by a capsule. As an example of the final mix, strength 0.6 with half the
// taps lit and no capsule gives 1 - 0.6 * 0.5 = 0.7.
const char* const FragmentPart = R"(layout(location = 0) out vec4 fragColor;
uniform sampler2DShadow jm_ShadowMap;
uniform vec4 jm_ShadowCapsule0;  // (one end, radius) of a capsule standing in for a shadow; radius 0: none
uniform vec4 jm_ShadowCapsule0B; // (the other end, half width of the soft edge)
uniform vec4 jm_ShadowCapsule1;
uniform vec4 jm_ShadowCapsule1B;
// How much of the key light passes the capsule from a to b (radius a.w) on its way to `p`: shadowed
// where the ray towards the light passes within the radius, with a soft edge, and not on the
// capsule's own surface (the ray has to travel a little before it can be blocked).
float jm_CapsuleLight(vec3 p, vec4 a, vec4 b) {
    vec3 l = normalize(jm_LightDir0);
    vec3 ba = b.xyz - a.xyz, pa = p - a.xyz;
    float bl = dot(ba, l), lpa = dot(l, pa);
    // The point of the axis nearest the ray, and how far along the ray it is passed.
    float s = clamp((dot(ba, pa) - lpa * bl) / max(dot(ba, ba) - bl * bl, 1e-6), 0.0, 1.0);
    float t = max(s * bl - lpa, 0.0);
    float d = length(pa + t * l - s * ba);
    float blocked = 1.0 - smoothstep(a.w - b.w, a.w + b.w, d);
    return 1.0 - blocked * smoothstep(a.w, 2.5 * a.w, t);
}
// Soft shadow of the key light: 1 lit, 1 - strength fully shadowed.
float jm_Shadow(vec3 worldPos, vec3 worldNormal) {
    if (jm_ShadowParams.x <= 0.0) return 1.0;
    float lit = 1.0;
    if (jm_ShadowCapsule0.w > 0.0) lit = jm_CapsuleLight(worldPos, jm_ShadowCapsule0, jm_ShadowCapsule0B);
    if (jm_ShadowCapsule1.w > 0.0) lit *= jm_CapsuleLight(worldPos, jm_ShadowCapsule1, jm_ShadowCapsule1B);
    vec4 c = jm_ShadowMatrix * vec4(worldPos + worldNormal * jm_ShadowParams.z, 1.0);
    vec3 p = c.xyz / c.w;
    if (p.x <= 0.0 || p.y <= 0.0 || p.x >= 1.0 || p.y >= 1.0 || p.z >= 1.0) return mix(1.0, lit, jm_ShadowParams.x);
    vec2 texel = jm_ShadowParams.w / vec2(textureSize(jm_ShadowMap, 0));
    // A Poisson disc ordered so that every prefix of 4 and 8 taps covers all four quadrants.
    const vec2 taps[12] = vec2[12](vec2(-0.326, -0.406), vec2(0.519, 0.767), vec2(-0.696, 0.457),
        vec2(0.473, -0.480), vec2(-0.840, -0.074), vec2(0.962, -0.195), vec2(-0.203, 0.621),
        vec2(0.185, -0.893), vec2(0.507, 0.064), vec2(0.896, 0.412), vec2(-0.322, -0.933),
        vec2(-0.792, -0.598));
    // The tap count is fixed when the program is built (JM_SHADOW_TAPS, from the quality tier), so the
    // loop unrolls and every tap's offset is a constant: a software rasteriser then shades the lit
    // surfaces in about two thirds of the time a count read from a uniform takes.
    float z = p.z - jm_ShadowParams.y;
    float mapLit = 0.0;
    for (int i = 0; i < JM_SHADOW_TAPS; ++i) mapLit += texture(jm_ShadowMap, vec3(p.xy + taps[i] * texel, z));
    return mix(1.0, lit * mapLit * (1.0 / float(JM_SHADOW_TAPS)), jm_ShadowParams.x);
}
)";

// Used for passes without a vertex stage. Vertex ids 0, 1 and 2 give the corners (0,0), (2,0) and
// (0,2), in clip space (-1,-1), (3,-1) and (-1,3), so no vertex data is read. A single triangle
// also avoids a diagonal seam across the screen.
const char* const FullScreenVertex = R"(out vec2 v_UV;
void main() {
    // One triangle that covers the target: (0,0), (2,0), (0,2) in texture units.
    vec2 p = vec2(float((gl_VertexID << 1) & 2), float(gl_VertexID & 2));
    v_UV = p;
    gl_Position = vec4(p * 2.0 - 1.0, 0.0, 1.0);
}
)";

} // namespace

// --- Shader ---

Shader::Shader() = default;

// Programs from a lost context are skipped, as their ids no longer belong to this shader. Deleting
// live ones needs the GL context to be current.
Shader::~Shader() {
    for (auto& pass : passes_)
        for (ShaderProgram& prog : pass->programs)
            if (prog.program.Live()) glDeleteProgram(prog.program.id);
}

// The version line has to come first, before any other code, and GLES needs default precisions
// stated, also for the shadow samplers. Only the fragment stage gets the tap count, clamped to
// 1..MaxShadowTaps so that the loop stays within the table of offsets.
std::string ShaderHeader(bool vertexStage, int shadowTaps) {
    std::string h;
    if (GraphicsDevice::IsGles()) {
        h = "#version 300 es\n#define JM_GLES 1\nprecision highp float;\nprecision highp int;\n"
            "precision highp sampler2D;\nprecision highp sampler2DShadow;\n";
    } else {
        h = "#version 330 core\n";
    }
    h += vertexStage ? "#define JM_VERTEX 1\n" : "#define JM_FRAGMENT 1\n";
    if (!vertexStage)
        h += "#define JM_SHADOW_TAPS " + std::to_string(std::clamp(shadowTaps, 1, MaxShadowTaps)) + "\n";
    h += CommonUniforms;
    h += vertexStage ? VertexPart : FragmentPart;
    return h;
}

// Searches the passes' own text once and keeps the answer; a negative value means not searched
// yet. The common header is left out because it declares jm_Time for every shader. A mention in a
// comment is enough to count.
bool Shader::ReadsTime() const {
    if (readsTime_ < 0) {
        readsTime_ = 0;
        for (const auto& pass : passes_)
            if (pass->vertex.find("jm_Time") != std::string::npos ||
                pass->fragment.find("jm_Time") != std::string::npos)
                readsTime_ = 1;
    }
    return readsTime_ == 1;
}

// Registers the shader under the name in its source, replacing an earlier one of that name;
// holders of the old one keep it. A failed parse leaves the registry as it was.
std::shared_ptr<Shader> Shader::FromSource(std::string_view source, std::string_view origin) {
    auto shader = ShaderParser(source, origin).Parse();
    if (shader) {
        Registry& r = GetRegistry();
        r.shaders[shader->Name()] = shader;
        r.missing.erase(shader->Name());
    }
    return shader;
}

// Tries the registry first, then the built-in sources, then a file in the folder. A failed name is
// remembered, so asking every frame neither reads the disk nor logs again, until SetFolder or
// FromSource clears it.
std::shared_ptr<Shader> Shader::Find(std::string_view name) {
    Registry& r = GetRegistry();
    if (auto it = r.shaders.find(name); it != r.shaders.end()) return it->second;
    if (r.missing.count(name)) return nullptr;
    std::shared_ptr<Shader> shader;
    if (const char* builtin = BuiltinShaderSource(name)) {
        shader = ShaderParser(builtin, std::string(name) + " (built in)").Parse();
    } else {
        const std::filesystem::path file = Folder() / (std::string(name) + ".shader");
        if (auto text = ReadFile(file)) {
            shader = ShaderParser(*text, file.filename().string()).Parse();
            // The registry is keyed by name, so a file whose shader calls itself something else is
            // refused rather than registered under two names.
            if (shader && shader->Name() != name) {
                Log::Warning("render: %s names itself '%s', not '%.*s'", file.string().c_str(),
                             shader->Name().c_str(), static_cast<int>(name.size()), name.data());
                shader.reset();
            }
        } else {
            Log::Warning("render: no shader '%.*s' (looked for %s)", static_cast<int>(name.size()),
                         name.data(), file.string().c_str());
        }
    }
    if (!shader) {
        // Covers every kind of failure, including a source that did not parse, not just a file
        // that was not found.
        r.missing[std::string(name)] = true;
        return nullptr;
    }
    r.shaders[std::string(name)] = shader;
    return shader;
}

// Names that failed before get another try in the new folder. Shaders already loaded stay
// registered and are not read again.
void Shader::SetFolder(const std::filesystem::path& folder) {
    GetRegistry().folder = folder;
    GetRegistry().missing.clear();
}

// The folder that was set wins, then a non-empty JM_CONTENT_DIR, then a path relative to the
// working directory.
std::filesystem::path Shader::Folder() {
    const Registry& r = GetRegistry();
    if (!r.folder.empty()) return r.folder;
    if (const char* content = std::getenv("JM_CONTENT_DIR"); content && *content)
        return std::filesystem::path(content) / "shaders";
    return std::filesystem::path("content") / "shaders";
}

// Ids count up from 0 and are never freed, so each new name adds an entry for good. Adding one can
// move the vectors, which ends the life of references from PropertyName and pointers from
// GetGlobal.
int Shader::PropertyToID(std::string_view name) {
    PropertyTable& t = PropertyTableInstance();
    if (auto it = t.ids.find(name); it != t.ids.end()) return it->second;
    const int id = static_cast<int>(t.names.size());
    t.names.emplace_back(name);
    t.ids.emplace(std::string(name), id);
    t.globals.emplace_back();
    t.globalSet.push_back(false);
    return id;
}

// An unknown id gives an empty string that lives for the whole program, so the returned reference
// is valid either way.
const std::string& Shader::PropertyName(int id) {
    static const std::string none;
    const PropertyTable& t = PropertyTableInstance();
    return id >= 0 && id < static_cast<int>(t.names.size()) ? t.names[static_cast<std::size_t>(id)] : none;
}

// Ids that PropertyToID never handed out are ignored.
void Shader::SetGlobal(int id, const ShaderValue& value) {
    PropertyTable& t = PropertyTableInstance();
    if (id < 0 || id >= static_cast<int>(t.globals.size())) return;
    t.globals[static_cast<std::size_t>(id)] = value;
    t.globalSet[static_cast<std::size_t>(id)] = true;
}

// Null means never set. The pointer leads into a vector, so use it before a new property name is
// registered.
const ShaderValue* Shader::GetGlobal(int id) {
    const PropertyTable& t = PropertyTableInstance();
    if (id < 0 || id >= static_cast<int>(t.globals.size()) || !t.globalSet[static_cast<std::size_t>(id)])
        return nullptr;
    return &t.globals[static_cast<std::size_t>(id)];
}

// Single numbers travel in x, which is the component BindValues reads for float, int and bool
// uniforms.
void Shader::SetGlobalFloat(std::string_view name, float value) {
    ShaderValue v;
    v.type = ShaderPropertyType::Float;
    v.vector = Vector4(value, 0, 0, 0);
    SetGlobal(PropertyToID(name), v);
}

void Shader::SetGlobalVector(std::string_view name, const Vector4& value) {
    ShaderValue v;
    v.type = ShaderPropertyType::Vector;
    v.vector = value;
    SetGlobal(PropertyToID(name), v);
}

void Shader::SetGlobalColor(std::string_view name, const Color& value) {
    ShaderValue v;
    v.type = ShaderPropertyType::Color;
    v.vector = value.ToVector4();
    SetGlobal(PropertyToID(name), v);
}

void Shader::SetGlobalMatrix(std::string_view name, const Matrix4x4& value) {
    ShaderValue v;
    v.type = ShaderPropertyType::Matrix;
    v.matrix = value;
    SetGlobal(PropertyToID(name), v);
}

// The global shares ownership, so the texture lives at least until another value is set. A null
// texture makes lookups go on to the shader's default.
void Shader::SetGlobalTexture(std::string_view name, std::shared_ptr<Texture> texture) {
    ShaderValue v;
    v.type = ShaderPropertyType::Texture;
    v.texture = std::move(texture);
    SetGlobal(PropertyToID(name), v);
}

// The first of several passes with the same name wins; -1 means none has it.
int Shader::FindPass(std::string_view name) const {
    for (std::size_t i = 0; i < passes_.size(); ++i)
        if (passes_[i]->name == name) return static_cast<int>(i);
    return -1;
}

const std::string& Shader::PassName(int pass) const {
    static const std::string none;
    return pass >= 0 && pass < PassCount() ? passes_[static_cast<std::size_t>(pass)]->name : none;
}

// A pass number out of range gives the default state, not an error.
const RenderState& Shader::PassState(int pass) const {
    static const RenderState none;
    return pass >= 0 && pass < PassCount() ? passes_[static_cast<std::size_t>(pass)]->state : none;
}

const ShaderProperty* Shader::FindProperty(int id) const {
    for (const auto& p : properties_)
        if (p.id == id) return &p;
    return nullptr;
}

namespace {} // namespace

// Returns the ready program for a pass, building it when missing or lost with its context. Null
// means no device, a bad pass number or a failed build. The quality tier is read on each call, so
// a change of tier takes effect at the next bind.
ShaderProgram* Shader::Program(int passIndex) {
    if (!GraphicsDevice::Available() || passIndex < 0 || passIndex >= PassCount()) return nullptr;
    Pass& pass = *passes_[static_cast<std::size_t>(passIndex)];
    // One program per soft-shadow tap count the pass was drawn with: a tier change builds the new
    // one once and a change back finds the old one.
    const int shadowTaps = std::clamp(RenderQuality::CurrentSettings().shadowTaps, 1, MaxShadowTaps);
    ShaderProgram* found = nullptr;
    for (ShaderProgram& p : pass.programs)
        if (p.shadowTaps == shadowTaps) found = &p;
    // An entry whose program is no longer live is kept and filled again below, so a new context
    // does not add a second entry for the same tap count.
    if (found && found->program.Live()) return found;
    // A failed pass is not compiled again on every draw. The mark belongs to the pass, so it holds
    // for all tap counts until the context changes.
    if (pass.failedGeneration == GraphicsDevice::Generation()) return nullptr;
    ShaderProgram& prog = found ? *found : pass.programs.emplace_back();
    prog.shadowTaps = shadowTaps;

    auto fail = [&](const char* stage, const std::string& log) -> ShaderProgram* {
        Log::Warning("render: shader '%s' pass %d%s%s%s: %s failed:\n%s", name_.c_str(), passIndex,
                     pass.name.empty() ? "" : " (", pass.name.c_str(), pass.name.empty() ? "" : ")", stage,
                     log.c_str());
        pass.failedGeneration = GraphicsDevice::Generation();
        return nullptr;
    };

    // The #line directives make compile errors count in lines of the shader's own source, not of
    // the text with the long header in front.
    const std::string vertexSource =
        ShaderHeader(true) + (pass.vertex.empty()
                                  ? std::string(FullScreenVertex)
                                  : "#line " + std::to_string(pass.vertexLine) + "\n" + pass.vertex);
    const std::string fragmentSource =
        ShaderHeader(false, shadowTaps) + "#line " + std::to_string(pass.fragmentLine) + "\n" + pass.fragment;
    std::string log;
    const char* failedStep = "";
    const GLuint program = gl::BuildProgram(vertexSource, fragmentSource, log, failedStep);
    if (!program) return fail(failedStep, log);
    // The uniforms are listed anew because locations from an earlier context do not apply to this
    // program.
    prog.program.Set(program);
    prog.uniforms.clear();
    prog.objectToWorld = prog.worldToObject = -1;

    // glUniform1i below writes to the program in use, so it has to be this one.
    gl::UseProgram(program);
    GLint count = 0;
    glGetProgramiv(program, GL_ACTIVE_UNIFORMS, &count);
    int unit = 0;
    char nameBuffer[256];
    for (GLint i = 0; i < count; ++i) {
        GLint size = 0;
        GLenum type = 0;
        GLsizei length = 0;
        glGetActiveUniform(program, static_cast<GLuint>(i), sizeof nameBuffer, &length, &size, &type,
                           nameBuffer);
        std::string uname(nameBuffer, static_cast<std::size_t>(length));
        // GL reports an array as "name[0]". The bare name finds the same location, that of the
        // first element.
        if (const auto bracket = uname.find('['); bracket != std::string::npos) uname.resize(bracket);
        if (uname.rfind("gl_", 0) == 0) continue;
        ProgramUniform u;
        // Asked before the prefix is cut off below, since GL knows only the full name.
        u.location = glGetUniformLocation(program, uname.c_str());
        u.layers = uname == "jm_Layers";
        // The upper layer's values go by the names the layer under it uses.
        constexpr std::string_view overPrefix = "jm_Over";
        // For example jm_Over_MainTex becomes _MainTex and is marked as the upper layer's, so
        // BindValues looks up _MainTex in the second material. A name that is just the prefix is
        // left whole.
        if (uname.size() > overPrefix.size() && uname.starts_with(overPrefix)) {
            u.over = true;
            uname.erase(0, overPrefix.size());
        }
        u.id = PropertyToID(uname);
        u.type = type;
        // Members of uniform blocks have no location and cannot be set one by one.
        if (u.location < 0) continue;
        if (u.id == IdObjectToWorld()) prog.objectToWorld = u.location;
        if (u.id == IdWorldToObject()) prog.worldToObject = u.location;
        if (IsSampler(type)) {
            // Units are handed out in the order samplers are listed. The program keeps the number,
            // so it is set once here and binding only has to put textures on the units.
            u.unit = unit++;
            glUniform1i(u.location, u.unit);
        }
        constexpr std::string_view texelSize = "_TexelSize", st = "_ST";
        // _MainTex_TexelSize remembers the id of _MainTex, and its value then comes from whichever
        // texture is bound under that name.
        if (uname.size() > texelSize.size() && uname.ends_with(texelSize))
            u.texelSizeOf = PropertyToID(std::string_view(uname).substr(0, uname.size() - texelSize.size()));
        if (uname.size() > st.size() && uname.ends_with(st)) u.scaleOffset = true;
        prog.uniforms.push_back(u);
    }
    return &prog;
}

// Builds every pass ahead of its first draw. The call stands left of the &&, so the remaining
// passes are built even after one fails.
bool Shader::Warmup() {
    bool ok = true;
    for (int i = 0; i < PassCount(); ++i)
        ok = Program(i) != nullptr && ok;
    return ok;
}

namespace {

// The first texture found wins: the caller's override, the material's, the global, then the
// shader's default. Ordinary samplers end at plain white, which leaves colours unchanged when
// multiplied. Shadow samplers get null, as a colour texture cannot serve them, and the caller
// picks a shadow map.
const Texture* TextureFor(int id, const Material* material, int overrideId, const Texture* overrideTexture,
                          const Shader& shader, bool shadowSampler) {
    if (id == overrideId && overrideTexture) return overrideTexture;
    if (material)
        if (const ShaderValue* v = material->FindValue(id); v && v->texture) return v->texture.get();
    if (const ShaderValue* v = Shader::GetGlobal(id); v && v->texture) return v->texture.get();
    if (const ShaderProperty* p = shader.FindProperty(id); p && p->value.texture)
        return p->value.texture.get();
    return shadowSampler ? nullptr : WhiteTexture().get();
}

} // namespace

bool Shader::Bind(int passIndex, const Material* material, int overrideId, const Texture* overrideTexture) {
    return BindValues(passIndex, material, nullptr, overrideId, overrideTexture);
}

// The -1 matches no property, as ids start at 0, so no texture is overridden.
bool Shader::BindLayers(int passIndex, const Material* material, const Material* over) {
    return BindValues(passIndex, material, over, -1, nullptr);
}

// Makes the pass current and fills its uniforms, except the two object matrices. False means that
// the program could not be had and nothing should be drawn.
bool Shader::BindValues(int passIndex, const Material* under, const Material* over, int overrideId,
                        const Texture* overrideTexture) {
    ShaderProgram* prog = Program(passIndex);
    // Set even when null, so that after a failed bind SetObjectMatrices does nothing instead of
    // writing to an earlier program.
    bound_ = prog;
    if (!prog) return false;
    gl::UseProgram(prog->program.id);

    for (const ProgramUniform& u : prog->uniforms) {
        // These change with each object and are set by SetObjectMatrices, so one bind can serve
        // several draws.
        if (u.location == prog->objectToWorld || u.location == prog->worldToObject) continue;
        if (u.layers) {
            // Tells the shader how many layers to draw: 2 with an upper material, otherwise 1.
            glUniform1i(u.location, over ? 2 : 1);
            continue;
        }
        // A single layer's draw never shows its jm_Over values; they are its own.
        const Material* material = u.over && over ? over : under;
        if (u.unit >= 0) {
            const bool shadow = u.type == GL_SAMPLER_2D_SHADOW;
            const Texture* t = TextureFor(u.id, material, overrideId, overrideTexture, *this, shadow);
            if (shadow && !t) t = DefaultShadowMap();
            // Unit first: making or refreshing a texture binds it to the active unit.
            glActiveTexture(GL_TEXTURE0 + static_cast<GLenum>(u.unit));
            // Getting the name can create the texture or upload deferred data. Name 0 leaves the
            // unit without a texture.
            const GLuint name = t ? t->NativeTexture() : 0;
            glBindTexture(GL_TEXTURE_2D, name);
            continue;
        }
        if (u.texelSizeOf >= 0) {
            // Goes through the same search as the sampler, so the size belongs to the texture that
            // is really bound, an override included.
            const Texture* t = TextureFor(u.texelSizeOf, material, overrideId, overrideTexture, *this, false);
            const Vector4 ts = t ? t->TexelSize() : Vector4(1, 1, 1, 1);
            glUniform4f(u.location, ts.x, ts.y, ts.z, ts.w);
            continue;
        }
        const ShaderValue* v = material ? material->FindValue(u.id) : nullptr;
        if (!v) v = GetGlobal(u.id);
        if (!v) {
            const ShaderProperty* p = FindProperty(u.id);
            v = p ? &p->value : nullptr;
        }
        static const ShaderValue zero{};
        static const ShaderValue scaleOffset{ShaderPropertyType::Vector, Vector4(1, 1, 0, 0), Matrix4x4(1.0f),
                                             nullptr};
        // A tiling and offset nobody set becomes scale 1, offset 0. Zero would shrink every
        // texture coordinate to a single point.
        if (!v) v = u.scaleOffset ? &scaleOffset : &zero;
        const Vector4& x = v->vector;
        // The uniform's type in the program decides how the value is sent, not the type it was
        // stored with: a vec3 takes x, y and z of a colour, and an int rounds, so 2.6 becomes 3.
        // Types without a case keep the value they have.
        switch (u.type) {
        case GL_FLOAT:
            glUniform1f(u.location, x.x);
            break;
        case GL_FLOAT_VEC2:
            glUniform2f(u.location, x.x, x.y);
            break;
        case GL_FLOAT_VEC3:
            glUniform3f(u.location, x.x, x.y, x.z);
            break;
        case GL_FLOAT_VEC4:
            glUniform4f(u.location, x.x, x.y, x.z, x.w);
            break;
        case GL_INT:
        case GL_BOOL:
            glUniform1i(u.location, static_cast<GLint>(std::lround(x.x)));
            break;
        case GL_FLOAT_MAT4:
            glUniformMatrix4fv(u.location, 1, GL_FALSE, glm::value_ptr(v->matrix));
            break;
        case GL_FLOAT_MAT3: {
            // Keeps the upper left 3x3 part, which drops the translation.
            const glm::mat3 m(v->matrix);
            glUniformMatrix3fv(u.location, 1, GL_FALSE, glm::value_ptr(m));
            break;
        }
        default:
            break;
        }
    }
    // Code elsewhere binds textures to whichever unit is active, so unit 0 is restored as the
    // common starting point.
    glActiveTexture(GL_TEXTURE0);
    // State last: making a texture on first use may have touched it.
    ApplyRenderState(passes_[static_cast<std::size_t>(passIndex)]->state);
    return true;
}

void ApplyRenderState(const RenderState& s) {
    gl::SetBlend(s.blend, ToGL(s.src), ToGL(s.dst), ToGL(s.srcAlpha), ToGL(s.dstAlpha));
    // GL writes depth only while the depth test is on, so an Always test can be switched off only
    // when the pass does not write depth either.
    gl::SetDepth(!(s.zTest == CompareFunction::Always && !s.zWrite), s.zWrite, ToGL(s.zTest));
    // 0 culls nothing, 1 back faces and 2 the remaining mode.
    gl::SetCull(s.cull == CullMode::Off ? 0 : s.cull == CullMode::Back ? 1 : 2);
    gl::SetColorMask(s.colorWrite, s.alphaWrite);
}

// Sets the matrices for the next draw, in the program of the last successful Bind, which must
// still be in use. The inverse is computed only when the shader reads it, which saves that work
// for shaders without normals.
void Shader::SetObjectMatrices(const Matrix4x4& objectToWorld) {
    if (!bound_) return;
    if (bound_->objectToWorld >= 0)
        glUniformMatrix4fv(bound_->objectToWorld, 1, GL_FALSE, glm::value_ptr(objectToWorld));
    if (bound_->worldToObject >= 0) {
        const Matrix4x4 inverse = glm::inverse(objectToWorld);
        glUniformMatrix4fv(bound_->worldToObject, 1, GL_FALSE, glm::value_ptr(inverse));
    }
}

} // namespace jm
