#pragma once
// Shaders by name, and the values they read (per material, or global).
//
// A shader is a text file, content/shaders/<Name>.shader (a name with '/' lives in a subfolder), or
// text registered from code with Shader::FromSource. The file holds GLSL in the subset shared by
// OpenGL 3.3 core and OpenGL ES 3.0 / WebGL2, between directives that start with '@':
//
//   @shader Standard                     the name (first directive)
//   @queue Transparent                   default render queue: Background, Geometry, AlphaTest,
//                                        Transparent, Overlay or a number (default Geometry)
//   @property _Color color 1 1 1 1       declared values and their defaults (types: float, int,
//   @property _MainTex texture white     vector, color, matrix, texture = white|black|grey|bump)
//   @pass Forward                        a pass (cameras draw every pass not named ShadowCaster;
//   @blend SrcAlpha OneMinusSrcAlpha One OneMinusSrcAlpha     blits draw the pass they are given)
//   @zwrite on|off   @ztest lequal|less|equal|always|...   @cull back|front|off
//   @colormask rgba|rgb|none
//   @layered                             the pass can draw a second material's layer over the
//                                        first in the same draw (see RenderState::layered)
//   @vertex                              GLSL of the vertex stage (optional for blit passes: the
//   ...                                  full-screen triangle then sets `in vec2 v_UV`)
//   @fragment                            GLSL of the fragment stage
//   @include Lighting.glsl               inside code: the text of that file of the shader folder
//
// Every stage starts with the one shader header (ShaderHeader): the version line (#version 330
// core, or #version 300 es with precision statements), the vertex attributes a_Position, a_Normal,
// a_UV, a_Color (vertex stage), the output fragColor (fragment stage) and the engine's uniforms
// (jm_ObjectToWorld, jm_WorldToObject, jm_MatrixV, jm_MatrixP, jm_MatrixVP, jm_CameraPosition,
// jm_Time, jm_ScreenParams, jm_ProjectionParams, jm_LightDir0/1, jm_LightColor0/1, jm_AmbientSky,
// jm_AmbientGround, jm_ShadowMatrix, jm_ShadowParams, jm_ShadowMap) with a few helpers.
//
// A uniform's value comes from, in order: the material, the global values (Shader::SetGlobal*), the
// shader's @property default, then zero (a sampler: the white texture; "<tex>_ST": (1, 1, 0, 0)).
// "<tex>_TexelSize" is filled from the texture bound to <tex>. Programs are compiled on first use in
// each GL context; a file or compile error is logged ("render: ...") and what uses it is not drawn.

#include "engine/math/Math.h"
#include "engine/render/GLState.h"

#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace jm {

class Texture;

namespace RenderQueue {
constexpr int Background = 1000;
constexpr int Geometry = 2000;
constexpr int AlphaTest = 2450;
constexpr int Transparent = 3000; // from here on: drawn back to front, after the opaque queues
constexpr int Overlay = 4000;
} // namespace RenderQueue

enum class ShaderPropertyType { Float, Int, Vector, Color, Matrix, Texture };

// One value a shader reads.
struct ShaderValue {
    ShaderPropertyType type = ShaderPropertyType::Float;
    Vector4 vector{0.0f};
    Matrix4x4 matrix{1.0f};
    std::shared_ptr<Texture> texture;
};

struct ShaderProperty {
    std::string name;
    int id = -1;       // Shader::PropertyToID(name)
    ShaderValue value; // the default
};

enum class BlendFactor {
    Zero,
    One,
    SrcColor,
    OneMinusSrcColor,
    SrcAlpha,
    OneMinusSrcAlpha,
    DstColor,
    OneMinusDstColor,
    DstAlpha,
    OneMinusDstAlpha
};
enum class CompareFunction { Never, Less, Equal, LessEqual, Greater, NotEqual, GreaterEqual, Always };
enum class CullMode { Off, Back, Front };

struct RenderState {
    bool blend = false;
    BlendFactor src = BlendFactor::One, dst = BlendFactor::Zero;
    BlendFactor srcAlpha = BlendFactor::One, dstAlpha = BlendFactor::Zero;
    bool zWrite = true;
    CompareFunction zTest = CompareFunction::LessEqual;
    CullMode cull = CullMode::Back;
    bool colorWrite = true;
    bool alphaWrite = true;
    // "@sharedepth": the pass writes depth only (no colour), and that depth comes from the mesh and
    // its pose alone, never from the material. A second material layered over the same mesh right
    // after the first then skips it: the first one's pass laid down the very same depth.
    bool sharedDepth = false;
    // "@layered": the pass can draw the layer of the material right above its own (the next
    // material of the same renderer, same mesh and shader) in the same draw, blended over its own in
    // the shader as the second draw would have blended it. Its uniforms named jm_Over<name> take the
    // upper material's value of <name> (jm_Over_MainTex, jm_Over_Color), and jm_Layers says how
    // many layers this draw has (1 or 2).
    bool layered = false;
};

class Material;
struct ShaderProgram;

class Shader {
public:
    ~Shader();
    Shader(const Shader&) = delete;
    Shader& operator=(const Shader&) = delete;

    // The shader of this name: registered ones first, then <folder>/<name>.shader (loaded once).
    // Null (logged once) when there is none or it does not parse.
    static std::shared_ptr<Shader> Find(std::string_view name);
    // Parses shader text and registers it under its @shader name (replacing one of the same name).
    // `origin` names the text in messages. Null (logged) when it does not parse.
    static std::shared_ptr<Shader> FromSource(std::string_view source, std::string_view origin = "source");
    // The folder shader files are read from: SetFolder's, else $JM_CONTENT_DIR/shaders, else
    // content/shaders under the working folder.
    static void SetFolder(const std::filesystem::path& folder);
    static std::filesystem::path Folder();

    // A small integer for a property name, the same for the whole run.
    static int PropertyToID(std::string_view name);
    static const std::string& PropertyName(int id);

    // Values every shader sees where its material sets none.
    static void SetGlobalFloat(std::string_view name, float value);
    static void SetGlobalVector(std::string_view name, const Vector4& value);
    static void SetGlobalColor(std::string_view name, const Color& value);
    static void SetGlobalMatrix(std::string_view name, const Matrix4x4& value);
    static void SetGlobalTexture(std::string_view name, std::shared_ptr<Texture> texture);
    static void SetGlobal(int id, const ShaderValue& value);
    static const ShaderValue* GetGlobal(int id);

    const std::string& Name() const { return name_; }
    int RenderQueue() const { return queue_; }
    int PassCount() const { return static_cast<int>(passes_.size()); }
    // Index of the pass with this name, -1 if none.
    int FindPass(std::string_view name) const;
    const std::string& PassName(int pass) const;
    const RenderState& PassState(int pass) const;
    const std::vector<ShaderProperty>& Properties() const { return properties_; }
    const ShaderProperty* FindProperty(int id) const;
    // A pass reads jm_Time: what it draws can change every frame with nothing else changing.
    bool ReadsTime() const;

    // Compiles every pass in the current context now; false if any fails (logged).
    bool Warmup();

    // Renderer side: makes pass `pass` current with the values of `material` (may be null),
    // `overrideId`/`overrideTexture` taking precedence for one sampler (a blit's source).
    // False when the pass cannot be used (it is then not drawn).
    bool Bind(int pass, const Material* material, int overrideId = -1,
              const Texture* overrideTexture = nullptr);
    // The same for a @layered pass drawing `over`'s layer over `material`'s in one draw.
    bool BindLayers(int pass, const Material* material, const Material* over);
    // Sets the per-object matrices of the bound pass.
    void SetObjectMatrices(const Matrix4x4& objectToWorld);

private:
    struct Pass;
    Shader();
    ShaderProgram* Program(int pass);
    bool BindValues(int pass, const Material* material, const Material* over, int overrideId,
                    const Texture* overrideTexture);

    std::string name_;
    int queue_ = RenderQueue::Geometry;
    std::vector<ShaderProperty> properties_;
    std::vector<std::unique_ptr<Pass>> passes_;
    ShaderProgram* bound_ = nullptr;
    mutable int readsTime_ = -1; // unknown until asked

    friend class ShaderParser;
};

// Sets the blend, depth, cull and colour-mask switches of `state` (through the module's state cache),
// for modules that draw with programs of their own.
void ApplyRenderState(const RenderState& state);

// The header every stage starts with, for the current GL API (vertex or fragment stage). A fragment
// stage's soft shadow (jm_Shadow) takes `shadowTaps` filter taps, 1 .. MaxShadowTaps.
constexpr int MaxShadowTaps = 12;
std::string ShaderHeader(bool vertexStage, int shadowTaps = MaxShadowTaps);

} // namespace jm
