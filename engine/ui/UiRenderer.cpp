#include "engine/ui/UiRenderer.h"

#include "engine/core/Log.h"
#include "engine/render/GLState.h"
#include "engine/render/GraphicsDevice.h"
#include "engine/render/RenderSystem.h"
#include "engine/render/Screen.h"
#include "engine/render/Shader.h"
#include "engine/render/Texture.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Font.h"
#include "engine/ui/IconAtlas.h"

#include <cmath>
#include <cstddef>
#include "engine/render/GL.h"
#include <string>

namespace jm {
namespace {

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
    vec4 mainSample = texture(u_Main, v_UV);
    float glyphSample = texture(u_Glyphs, v_UV).r;
    float iconSample = texture(u_Icons, v_UV).r;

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

void MakeR8Texture(unsigned int& name) {
    glGenTextures(1, &name);
    glBindTexture(GL_TEXTURE_2D, name);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
}

} // namespace

UiRenderer& UiRenderer::Shared() {
    static UiRenderer renderer;
    return renderer;
}

void UiRenderer::Release() {
    // Runs while the old context is still current.
    if (GraphicsDevice::Available() && generation_ == GraphicsDevice::Generation()) {
        if (program_) glDeleteProgram(program_);
        if (vao_) glDeleteVertexArrays(1, &vao_);
        if (vbo_) glDeleteBuffers(1, &vbo_);
        if (ibo_) glDeleteBuffers(1, &ibo_);
        if (glyphTexture_) glDeleteTextures(1, &glyphTexture_);
        if (iconTexture_) glDeleteTextures(1, &iconTexture_);
    }
    program_ = vao_ = vbo_ = ibo_ = glyphTexture_ = iconTexture_ = 0;
    vboBytes_ = iboBytes_ = 0;
    glyphVersion_ = 0;
    glyphWidth_ = glyphHeight_ = 0;
    generation_ = 0;
    failed_ = false;
}

bool UiRenderer::Prepare() {
    if (!GraphicsDevice::Available()) return false;
    if (generation_ == GraphicsDevice::Generation()) return !failed_ && program_;
    // A new context: the old names died with the old one.
    program_ = vao_ = vbo_ = ibo_ = glyphTexture_ = iconTexture_ = 0;
    vboBytes_ = iboBytes_ = 0;
    glyphVersion_ = 0;
    glyphWidth_ = glyphHeight_ = 0;
    generation_ = GraphicsDevice::Generation();
    failed_ = true;
    if (!releaseHooked_) {
        releaseHooked_ = true;
        gl::OnContextRelease([this] { Release(); });
    }

    std::string log;
    const char* failedStep = "";
    program_ = gl::BuildProgram(ShaderHeader(true) + VertexSource, ShaderHeader(false) + FragmentSource, log,
                                failedStep);
    if (!program_) {
        Log::Error("ui: canvas shader: %s failed: %s", failedStep, log.c_str());
        return false;
    }
    gl::UseProgram(program_);
    glUniform1i(glGetUniformLocation(program_, "u_Main"), 0);
    glUniform1i(glGetUniformLocation(program_, "u_Glyphs"), 1);
    glUniform1i(glGetUniformLocation(program_, "u_Icons"), 2);
    const IconAtlas& icons = IconAtlas::Get();
    glUniform2f(glGetUniformLocation(program_, "u_IconSize"), static_cast<float>(icons.Width()),
                static_cast<float>(icons.Height()));
    glUniform1f(glGetUniformLocation(program_, "u_IconSpread"), IconAtlas::Spread);
    viewportLoc_ = glGetUniformLocation(program_, "u_Viewport");

    glGenVertexArrays(1, &vao_);
    glGenBuffers(1, &vbo_);
    glGenBuffers(1, &ibo_);
    glBindVertexArray(vao_);
    glBindBuffer(GL_ARRAY_BUFFER, vbo_);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, ibo_);
    const GLsizei stride = sizeof(UiVertex);
    auto at = [](std::size_t offset) { return reinterpret_cast<const void*>(offset); };
    glEnableVertexAttribArray(0);
    glVertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, stride, at(offsetof(UiVertex, x)));
    glEnableVertexAttribArray(2);
    glVertexAttribPointer(2, 2, GL_FLOAT, GL_FALSE, stride, at(offsetof(UiVertex, u)));
    glEnableVertexAttribArray(3);
    glVertexAttribPointer(3, 4, GL_UNSIGNED_BYTE, GL_TRUE, stride, at(offsetof(UiVertex, color)));
    glEnableVertexAttribArray(4);
    glVertexAttribPointer(4, 4, GL_FLOAT, GL_FALSE, stride, at(offsetof(UiVertex, lx)));
    glEnableVertexAttribArray(5);
    glVertexAttribPointer(5, 4, GL_FLOAT, GL_FALSE, stride, at(offsetof(UiVertex, radius)));
    glEnableVertexAttribArray(6);
    glVertexAttribPointer(6, 4, GL_UNSIGNED_BYTE, GL_TRUE, stride, at(offsetof(UiVertex, outlineColor)));
    glEnableVertexAttribArray(7);
    glVertexAttribPointer(7, 2, GL_UNSIGNED_BYTE, GL_FALSE, stride, at(offsetof(UiVertex, shape)));
    glBindVertexArray(0);

    MakeR8Texture(iconTexture_);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_R8, icons.Width(), icons.Height(), 0, GL_RED, GL_UNSIGNED_BYTE,
                 icons.Pixels().data());
    MakeR8Texture(glyphTexture_);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
    failed_ = false;
    return true;
}

void UiRenderer::UploadAtlases() {
    const GlyphAtlas& atlas = Font::Atlas();
    if (atlas.Version() == glyphVersion_) return;
    glBindTexture(GL_TEXTURE_2D, glyphTexture_);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    if (atlas.Width() != glyphWidth_ || atlas.Height() != glyphHeight_) {
        glTexImage2D(GL_TEXTURE_2D, 0, GL_R8, atlas.Width(), atlas.Height(), 0, GL_RED, GL_UNSIGNED_BYTE,
                     atlas.Pixels().data());
        glyphWidth_ = atlas.Width();
        glyphHeight_ = atlas.Height();
    } else {
        glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, atlas.Width(), atlas.Height(), GL_RED, GL_UNSIGNED_BYTE,
                        atlas.Pixels().data());
    }
    glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
    glyphVersion_ = atlas.Version();
}

void UiRenderer::RenderCanvases(Scene& scene, int width, int height) {
    Canvas::BuildAll(scene, list_);
    Draw(list_, width, height);
}

void UiRenderer::Draw(const UiDrawList& list, int width, int height) {
    drawCalls_ = 0;
    if (list.Batches().empty() || width <= 0 || height <= 0 || !Prepare()) return;
    UploadAtlases();

    gl::UseProgram(program_);
    glUniform2f(viewportLoc_, static_cast<float>(width), static_cast<float>(height));
    glViewport(0, 0, width, height);
    gl::SetDepth(false, false, GL_LEQUAL);
    gl::SetCull(0);
    gl::SetColorMask(true, true);
    gl::SetBlend(true, GL_ONE, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA); // premultiplied

    glBindVertexArray(vao_);
    const std::size_t vbytes = list.Vertices().size() * sizeof(UiVertex);
    const std::size_t ibytes = list.Indices().size() * sizeof(std::uint32_t);
    glBindBuffer(GL_ARRAY_BUFFER, vbo_);
    if (vbytes > vboBytes_) {
        vboBytes_ = vbytes * 3 / 2;
        glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(vboBytes_), nullptr, GL_DYNAMIC_DRAW);
    }
    glBufferSubData(GL_ARRAY_BUFFER, 0, static_cast<GLsizeiptr>(vbytes), list.Vertices().data());
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, ibo_);
    if (ibytes > iboBytes_) {
        iboBytes_ = ibytes * 3 / 2;
        glBufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(iboBytes_), nullptr, GL_DYNAMIC_DRAW);
    }
    glBufferSubData(GL_ELEMENT_ARRAY_BUFFER, 0, static_cast<GLsizeiptr>(ibytes), list.Indices().data());

    glActiveTexture(GL_TEXTURE1);
    glBindTexture(GL_TEXTURE_2D, glyphTexture_);
    glActiveTexture(GL_TEXTURE2);
    glBindTexture(GL_TEXTURE_2D, iconTexture_);
    glActiveTexture(GL_TEXTURE0);
    unsigned int bound = ~0u;
    bool scissor = false;
    for (const UiBatch& b : list.Batches()) {
        if (b.indexCount == 0) continue;
        if (b.clipped) {
            const int x0 = static_cast<int>(std::floor(b.clip.x)),
                      y0 = static_cast<int>(std::floor(b.clip.y));
            const int x1 = static_cast<int>(std::ceil(b.clip.XMax())),
                      y1 = static_cast<int>(std::ceil(b.clip.YMax()));
            if (x1 <= x0 || y1 <= y0) continue;
            if (!scissor) glEnable(GL_SCISSOR_TEST);
            scissor = true;
            glScissor(x0, y0, x1 - x0, y1 - y0);
        } else if (scissor) {
            glDisable(GL_SCISSOR_TEST);
            scissor = false;
        }
        // Batches without sprites bind white: the shader samples every unit, whatever it uses.
        const unsigned int texture = b.texture ? b.texture : WhiteTexture()->NativeTexture();
        if (texture != bound) {
            glBindTexture(GL_TEXTURE_2D, texture);
            bound = texture;
        }
        glDrawElements(
            GL_TRIANGLES, static_cast<GLsizei>(b.indexCount), GL_UNSIGNED_INT,
            reinterpret_cast<const void*>(static_cast<std::size_t>(b.firstIndex) * sizeof(std::uint32_t)));
        ++drawCalls_;
    }
    if (scissor) glDisable(GL_SCISSOR_TEST);
    glBindVertexArray(0);
}

int AddCanvasOverlay(RenderSystem& renderSystem) {
    return renderSystem.AddOverlay([&scene = renderSystem.GetScene()] {
        UiRenderer::Shared().RenderCanvases(scene, Screen::Width(), Screen::Height());
    });
}

} // namespace jm
