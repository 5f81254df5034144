/*
 * Turns the scene's canvases into one draw list and draws it as indexed quads, with most of the
 * look computed in the fragment shader. BuildCanvases fills list_, Signature hashes a list so a
 * caller can tell whether its pixels would change, and Draw uploads the vertices and issues a call
 * per visible batch. Draw first goes through Prepare, which rebuilds the programs when the context
 * generation changes, and UploadAtlases, which refreshes the glyph texture when the atlas version
 * moves. AddCanvasOverlay joins the two halves: its signature callback builds the list that its
 * draw callback reads, so the signature has to run first.
 */
#include "engine/ui/UiRenderer.h"

#include "engine/core/Fnv.h"
#include "engine/core/Log.h"
#include "engine/render/GraphicsDevice.h"
#include "engine/render/R8Texture.h"
#include "engine/render/RenderSystem.h"
#include "engine/render/Screen.h"
#include "engine/render/Shader.h"
#include "engine/render/Texture.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Font.h"
#include "engine/ui/IconAtlas.h"

#include <bit>
#include <cmath>
#include <cstddef>
#include <cstring>
#include <string>

namespace jm {
namespace {

// Positions arrive in framebuffer pixels from the lower-left corner: with a viewport 1920 wide, x
// = 960 maps to clip 0 and x = 1920 to 1. a_Position, a_UV and a_Color are not declared here, so
// the header that Prepare puts in front has to supply them.
const char* const VertexSource = R"(
layout(location = 4) in vec4 a_Shape;        // local position, half size (shape units)
layout(location = 5) in vec4 a_Params;       // radius, outline, softness, fill limit
layout(location = 6) in vec4 a_OutlineColor;
layout(location = 7) in vec2 a_Mode;         // shape, content
uniform vec2 u_Viewport;
out vec2 v_UV;
out vec4 v_Color;
out vec4 v_Shape;
out vec4 v_Params;
out vec4 v_Outline;
flat out vec2 v_Mode;
void main() {
    v_UV = a_UV;
    v_Color = a_Color;
    v_Shape = a_Shape;
    v_Params = a_Params;
    v_Outline = a_OutlineColor;
    v_Mode = a_Mode;
    gl_Position = vec4(a_Position.xy / u_Viewport * 2.0 - 1.0, 0.0, 1.0);
}
)";

const char* const FragmentSource = R"(
in vec2 v_UV;
in vec4 v_Color;
in vec4 v_Shape;
in vec4 v_Params;
in vec4 v_Outline;
flat in vec2 v_Mode;
uniform sampler2D u_Main;
uniform sampler2D u_Glyphs;
uniform sampler2D u_Icons;
uniform vec2 u_IconSize;
uniform float u_IconSpread;

float RoundBox(vec2 p, vec2 b, float r) {
    vec2 q = abs(p) - b + r;
    return length(max(q, 0.0)) + min(max(q.x, q.y), 0.0) - r;
}

// Five-pointed star, one point up; rf is the inner radius over the outer.
float Star5(vec2 p, float r, float rf) {
    const vec2 k1 = vec2(0.809016994375, -0.587785252292);
    const vec2 k2 = vec2(-0.809016994375, -0.587785252292);
    p.x = abs(p.x);
    p -= 2.0 * max(dot(k1, p), 0.0) * k1;
    p -= 2.0 * max(dot(k2, p), 0.0) * k2;
    p.x = abs(p.x);
    p.y -= r;
    vec2 ba = rf * vec2(-k1.y, k1.x) - vec2(0.0, 1.0);
    float h = clamp(dot(p, ba) / dot(ba, ba), 0.0, r);
    return length(p - ba * h) * sign(p.y * ba.x - p.x * ba.y);
}

void main() {
    // Derivatives first, outside any branch: shape units and icon texels per screen pixel.
    vec2 p = v_Shape.xy;
    float unitsPerPixel = max(0.7071 * length(vec2(length(dFdx(p)), length(dFdy(p)))), 1e-5);
    vec2 iconTexel = v_UV * u_IconSize;
    float texelsPerPixel = max(0.7071 * length(vec2(length(dFdx(iconTexel)), length(dFdy(iconTexel)))), 1e-5);
#if defined(JM_UI_PLAIN)
    // Plain-colour quads only (content 0): a software rasteriser would read every texture for
    // every pixel, whatever the branch.
    vec4 mainSample = vec4(1.0);
    float glyphSample = 1.0, iconSample = 1.0;
#else
    vec4 mainSample = texture(u_Main, v_UV);
    float glyphSample = texture(u_Glyphs, v_UV).r;
    float iconSample = texture(u_Icons, v_UV).r;
#endif

    int shape = int(v_Mode.x + 0.5);
    int content = int(v_Mode.y + 0.5);
    vec4 base = v_Color;
    if (content == 1) {
        base *= mainSample;
    } else if (content == 2) {
        base.a *= glyphSample;
    } else if (content == 3) {
        float d = (0.5 - iconSample) * 2.0 * u_IconSpread;
        base.a *= clamp(0.5 - d / texelsPerPixel, 0.0, 1.0);
    }

    float coverage = 1.0;
    if (shape != 0) {
        vec2 b = v_Shape.zw;
        float d;
        if (shape == 1) {
            d = RoundBox(p, b, v_Params.x);
        } else if (shape == 2) {
            d = length(p) - min(b.x, b.y);
        } else if (shape == 3) {
            float t = v_Params.x;
            d = abs(length(p) - min(b.x, b.y) + t * 0.5) - t * 0.5;
        } else {
            d = Star5(p, min(b.x, b.y), v_Params.x);
        }
        float edge = max(v_Params.z, unitsPerPixel);
        coverage = 1.0 - smoothstep(-0.5 * edge, 0.5 * edge, d);
        if (v_Params.y > 0.0) {
            float inside = 1.0 - smoothstep(-0.5 * unitsPerPixel, 0.5 * unitsPerPixel, d + v_Params.y);
            base = mix(v_Outline, base, inside);
        }
    }
    coverage *= clamp(0.5 - (p.x - v_Params.w) / unitsPerPixel, 0.0, 1.0);
    float a = base.a * coverage;
    fragColor = vec4(base.rgb * a, a);
}
)";

// Premultiplied alpha over what the cameras drew; no depth, no culling.
RenderState CanvasState() {
    // The shader has already multiplied colour by alpha, so the source factor is One; multiplying
    // again would darken soft edges. White at alpha 0.5 leaves the shader as 0.5 and is added to
    // half of what lies below. With the depth test passing everywhere, batch order alone decides
    // what is on top.
    RenderState state;
    state.blend = true;
    state.src = state.srcAlpha = BlendFactor::One;
    state.dst = state.dstAlpha = BlendFactor::OneMinusSrcAlpha;
    state.zWrite = false;
    state.zTest = CompareFunction::Always;
    state.cull = CullMode::Off;
    return state;
}

// A fingerprint of plain bytes, eight at a time in four independent lanes: every quad of the draw
// list is 240 bytes and a screen has hundreds of them, over which FNV's byte at a time would spend
// tens of microseconds a frame. Each step is a bijection of its lane (xor, an odd multiplier, a
// rotation), so a change of any one word always changes its lane.
std::uint64_t HashWords(const void* data, std::size_t size, std::uint64_t seed) {
    // Odd, so multiplying by it modulo 2^64 can be undone and loses no bits.
    constexpr std::uint64_t K = 0x9E3779B97F4A7C15ull;
    // Each lane starts from the caller's seed, which is how the size, atlas version and batches
    // hashed by Signature reach the result.
    std::uint64_t lane[4] = {seed, seed ^ 0x632BE59BD9B4E019ull, seed + K, ~seed};
    const auto* bytes = static_cast<const unsigned char*>(data);
    std::size_t i = 0;
    // Whole 32-byte blocks only. One quad of 240 bytes takes 7 rounds and leaves 16 bytes for the
    // tail; two quads take 15 rounds and leave none.
    for (; i + 32 <= size; i += 32)
        for (int l = 0; l < 4; ++l) {
            std::uint64_t w;
            // Copied rather than read through a cast pointer, which would break the aliasing and
            // alignment rules.
            std::memcpy(&w, bytes + i + 8 * l, 8);
            lane[l] = std::rotl((lane[l] ^ w) * K, 29);
        }
    // Starting from the size makes the length count even when no bytes are left over.
    std::uint64_t tail = size;
    for (; i < size; ++i)
        tail = (tail ^ bytes[i]) * 1099511628211ull;
    Fnv1a h;
    for (std::uint64_t l : lane)
        h.Mix(l);
    h.Mix(tail);
    return h.value;
}

// Location, component count, type and offset; the locations must match the shader's. A four-float
// entry reads on past the named field, so the fields after lx and radius must stay adjacent in
// UiVertex. Shape and content are not normalized: a 2 arrives as 2.0, which the shader rounds back
// to an int.
constexpr VertexAttribute VertexLayout[] = {
    {0, 2, VertexAttributeType::Float, offsetof(UiVertex, x)},
    {2, 2, VertexAttributeType::Float, offsetof(UiVertex, u)},
    {3, 4, VertexAttributeType::UnsignedByteNormalized, offsetof(UiVertex, color)},
    {4, 4, VertexAttributeType::Float, offsetof(UiVertex, lx)},
    {5, 4, VertexAttributeType::Float, offsetof(UiVertex, radius)},
    {6, 4, VertexAttributeType::UnsignedByteNormalized, offsetof(UiVertex, outlineColor)},
    {7, 2, VertexAttributeType::UnsignedByte, offsetof(UiVertex, shape)},
};

} // namespace

UiRenderer& UiRenderer::Shared() {
    // The release hook captures this object's address, so it has to stay in place for the life of
    // the process.
    static UiRenderer renderer;
    return renderer;
}

void UiRenderer::Release() {
    // Runs while the old context is still current.
    program_.Release();
    plainProgram_.Release();
    geometry_.Release();
    glyphTexture_.reset();
    iconTexture_.reset();
    glyphVersion_ = 0;
    // Back to the initial value, so the next Prepare takes the new-context path, provided no
    // context is numbered 0.
    generation_ = 0;
    failed_ = false;
}

// Does the costly set-up once per context generation; later calls only return the remembered
// outcome.
bool UiRenderer::Prepare() {
    if (!GraphicsDevice::Available()) return false;
    if (generation_ == GraphicsDevice::Generation()) return !failed_ && program_.Live();
    // A new context: the old objects died with the old one and are made again.
    generation_ = GraphicsDevice::Generation();
    // Assumed failed until the last step, so each early return below is remembered. A broken
    // shader is then logged once per context instead of once per frame.
    failed_ = true;
    glyphVersion_ = 0;
    // Release leaves this flag set, so one hook serves every later context.
    if (!releaseHooked_) {
        releaseHooked_ = true;
        gl::OnContextRelease([this] { Release(); });
    }

    std::string log;
    const char* failedStep = "";
    if (!program_.Build(ShaderHeader(true) + VertexSource, ShaderHeader(false) + FragmentSource, log,
                        failedStep)) {
        Log::Error("ui: canvas shader: %s failed: %s", failedStep, log.c_str());
        return false;
    }
    // The define goes after the header because GLSL wants a #version line before anything else.
    if (!plainProgram_.Build(ShaderHeader(true) + VertexSource,
                             ShaderHeader(false) + "#define JM_UI_PLAIN 1\n" + FragmentSource, log,
                             failedStep)) {
        Log::Error("ui: plain canvas shader: %s failed: %s", failedStep, log.c_str());
        return false;
    }
    plainViewportLoc_ = plainProgram_.Location("u_Viewport");
    // These units must agree with the ones Draw binds: sprite 0, glyphs 1, icons 2. The plain
    // program samples nothing and needs only its viewport.
    program_.SetInt(program_.Location("u_Main"), 0);
    program_.SetInt(program_.Location("u_Glyphs"), 1);
    program_.SetInt(program_.Location("u_Icons"), 2);
    const IconAtlas& icons = IconAtlas::Get();
    program_.SetVector2(program_.Location("u_IconSize"), static_cast<float>(icons.Width()),
                        static_cast<float>(icons.Height()));
    program_.SetFloat(program_.Location("u_IconSpread"), IconAtlas::Spread);
    viewportLoc_ = program_.Location("u_Viewport");

    geometry_.SetLayout(VertexLayout, sizeof(UiVertex));
    if (!iconTexture_) {
        iconTexture_ = R8Texture::Create(icons.Width(), icons.Height());
        iconTexture_->SetName("ui icons");
        iconTexture_->SetPixels(icons.Width(), icons.Height(), icons.Pixels());
    }
    // A 1 x 1 placeholder; UploadAtlases gives it the atlas's real size and pixels.
    if (!glyphTexture_) {
        glyphTexture_ = R8Texture::Create(1, 1);
        glyphTexture_->SetName("ui glyphs");
    }
    failed_ = false;
    return true;
}

// Sends the whole atlas, but only when its version differs from the last one sent. Needs the
// texture that Prepare made.
void UiRenderer::UploadAtlases() {
    const GlyphAtlas& atlas = Font::Atlas();
    if (atlas.Version() == glyphVersion_) return;
    glyphTexture_->SetPixels(atlas.Width(), atlas.Height(), atlas.Pixels());
    glyphVersion_ = atlas.Version();
}

void UiRenderer::RenderCanvases(Scene& scene, int width, int height) {
    BuildCanvases(scene);
    Draw(list_, width, height);
}

void UiRenderer::BuildCanvases(Scene& scene) {
    Canvas::BuildAll(scene, list_);
}

std::uint64_t UiRenderer::Signature(const UiDrawList& list, int width, int height) {
    Fnv1a s;
    s.Mix(width);
    s.Mix(height);
    // Glyph quads carry only texture coordinates, so a change of the atlas under the same
    // coordinates would not show in the vertices.
    s.Mix(Font::Atlas().Version());
    for (const UiBatch& b : list.Batches()) {
        s.Mix(b.texture);
        s.Mix(b.textureVersion);
        s.Mix(b.clipped);
        // Draw ignores the rectangle of an unclipped batch, so a leftover value there must not
        // change the fingerprint.
        if (b.clipped) s.Mix(b.clip);
        s.Mix(b.firstIndex);
        s.Mix(b.indexCount);
        s.Mix(b.plain);
    }
    // The indices follow from the quads (six a quad, in order): the vertices tell it all.
    const std::vector<UiVertex>& vertices = list.Vertices();
    return HashWords(vertices.data(), vertices.size() * sizeof(UiVertex), s.value);
}

void UiRenderer::Draw(const UiDrawList& list, int width, int height) {
    // Reset before the early return, so LastDrawCalls reports 0 for a list that was not drawn.
    drawCalls_ = 0;
    if (list.Batches().empty() || width <= 0 || height <= 0 || !Prepare()) return;
    UploadAtlases();
    // Made (and uploaded) before any unit is bound: making a texture binds it to the active unit.
    const unsigned int glyphs = glyphTexture_->NativeTexture();
    const unsigned int icons = iconTexture_->NativeTexture();
    const unsigned int white = WhiteTexture()->NativeTexture();

    program_.SetVector2(viewportLoc_, static_cast<float>(width), static_cast<float>(height));
    plainProgram_.SetVector2(plainViewportLoc_, static_cast<float>(width), static_cast<float>(height));
    gl::SetViewport(0, 0, width, height);
    static const RenderState state = CanvasState();
    ApplyRenderState(state);

    if (!geometry_.Upload(list.Vertices().data(), list.Vertices().size() * sizeof(UiVertex), list.Indices()))
        return;
    // Bound once for the whole list; the loop below changes only unit 0.
    gl::BindTexture(1, glyphs);
    gl::BindTexture(2, icons);
    // Stands for no texture yet, so the first textured batch binds its own.
    unsigned int bound = ~0u;
    bool scissor = false;
    for (const UiBatch& b : list.Batches()) {
        if (b.indexCount == 0) continue;
        if (b.clipped) {
            // Rounded outwards so partly covered edge pixels survive: a clip from 10.3 to 20.2
            // becomes 10 to 21, 11 pixels wide.
            const int x0 = static_cast<int>(std::floor(b.clip.x)),
                      y0 = static_cast<int>(std::floor(b.clip.y));
            const int x1 = static_cast<int>(std::ceil(b.clip.XMax())),
                      y1 = static_cast<int>(std::ceil(b.clip.YMax()));
            // Skipped before any scissor call, so the tracked scissor flag still matches the
            // device for the next batch.
            if (x1 <= x0 || y1 <= y0) continue;
            if (scissor)
                gl::SetScissorRect(x0, y0, x1 - x0, y1 - y0);
            else
                gl::SetScissor(true, x0, y0, x1 - x0, y1 - y0);
            scissor = true;
        } else if (scissor) {
            gl::SetScissor(false);
            scissor = false;
        }
        const GpuProgram& program = b.plain ? plainProgram_ : program_;
        program.Use();
        // Batches without sprites bind white: the full shader samples every unit, whatever it uses.
        const unsigned int texture = b.texture ? b.texture : white;
        // Plain batches leave unit 0 alone, so the remembered texture stays valid across them.
        if (!b.plain && texture != bound) {
            gl::BindTexture(0, texture);
            bound = texture;
        }
        geometry_.DrawTriangles(b.firstIndex, b.indexCount);
        ++drawCalls_;
    }
    // Left on, the last clip would also cut whatever is drawn or cleared after the canvases.
    if (scissor) gl::SetScissor(false);
    gl::UnbindVertexArray();
}

// The signature callback holds the scene by reference, so the scene must outlive the overlay. Both
// callbacks read the screen size themselves.
int AddCanvasOverlay(RenderSystem& renderSystem) {
    // The render system asks the signature every frame before any overlay draws: the list is built
    // there, once, and drawn (when it must be) as it was built.
    return renderSystem.AddOverlay(
        [] {
            UiRenderer& ui = UiRenderer::Shared();
            ui.Draw(ui.LastDrawList(), Screen::Width(), Screen::Height());
        },
        [&scene = renderSystem.GetScene()] {
            UiRenderer& ui = UiRenderer::Shared();
            ui.BuildCanvases(scene);
            return UiRenderer::Signature(ui.LastDrawList(), Screen::Width(), Screen::Height());
        });
}

} // namespace jm
