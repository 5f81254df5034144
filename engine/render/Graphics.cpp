/*
 * Draws full-screen passes into a render texture, a plain texture or the screen, and reads pixels
 * back. Blit checks its arguments, binds the target, publishes its size to the shaders, draws one
 * or all passes and then resolves the target. CopyTexture hands render textures to Blit and
 * otherwise draws through a temporary framebuffer. The read-back methods return empty results on
 * failure instead of reporting an error.
 */
#include "engine/render/Graphics.h"

#include "engine/core/Log.h"
#include "engine/render/GL.h"
#include "engine/render/GraphicsDevice.h"
#include "engine/render/Material.h"
#include "engine/render/RenderTexture.h"
#include "engine/render/Screen.h"
#include "engine/render/Shader.h"
#include "engine/render/Texture.h"

namespace jm {
namespace {

std::uint64_t drawCalls = 0;

// Looked up once, on the first call; the result is kept for good, even a null one.
Shader* CopyShader() {
    static std::shared_ptr<Shader> shader = Shader::Find("Hidden/Copy");
    return shader.get();
}

int MainTexId() {
    static const int id = Shader::PropertyToID("_MainTex");
    return id;
}

// Binds the target for a full-screen pass; false if it cannot be drawn into.
bool BindTarget(RenderTexture* destination, int& width, int& height) {
    if (destination) {
        if (!destination->BindForDrawing()) return false;
        width = destination->Width();
        height = destination->Height();
        return true;
    }
    width = Screen::Width();
    height = Screen::Height();
    // Stops a screen without area before anything is bound, and keeps SetTargetParams from
    // dividing by zero.
    if (width <= 0 || height <= 0) return false;
    gl::BindFramebuffer(0);
    glViewport(0, 0, width, height);
    return true;
}

void DrawPass(Shader& shader, int pass, const Material* material, const Texture* source) {
    // Without a source the property id is -1, so no texture is put in place of the material's own.
    if (!shader.Bind(pass, material, source ? MainTexId() : -1, source)) return;
    shader.SetObjectMatrices(Matrix4x4(1.0f));
    // Set after Bind so that these win over the state the pass asks for; otherwise a pass's
    // culling or depth test could drop the triangle.
    gl::SetCull(0);
    gl::SetDepth(false, false, GL_ALWAYS);
    gl::DrawFullScreenTriangle();
    ++drawCalls;
}

// Both sizes must be above 0, as the last two components are reciprocals: 1920 x 1080 gives about
// (1920, 1080, 0.00052, 0.00093).
void SetTargetParams(int width, int height) {
    Shader::SetGlobalVector("jm_ScreenParams",
                            Vector4(static_cast<float>(width), static_cast<float>(height),
                                    1.0f / static_cast<float>(width), 1.0f / static_cast<float>(height)));
}

} // namespace

void Graphics::Blit(const Texture* source, RenderTexture* destination, const Material* material, int pass) {
    if (!GraphicsDevice::Available()) return;
    if (source && source == destination) {
        Log::Warning("render: Blit of a texture into itself is refused");
        return;
    }
    Shader* shader = material ? material->GetShader().get() : CopyShader();
    if (!shader) return;
    // Only the upper end is checked; a negative pass goes on to mean every pass.
    if (pass >= shader->PassCount()) {
        Log::Warning("render: Blit with pass %d of shader '%s', which has %d", pass, shader->Name().c_str(),
                     shader->PassCount());
        return;
    }
    int width = 0, height = 0;
    if (!BindTarget(destination, width, height)) return;
    SetTargetParams(width, height);
    if (pass >= 0) {
        DrawPass(*shader, pass, material, source);
    } else {
        for (int p = 0; p < shader->PassCount(); ++p)
            DrawPass(*shader, p, material, source);
    }
    glBindVertexArray(0);
    // Resolved once, after the last pass, rather than between passes.
    if (destination) destination->ResolveAfterDrawing();
}

void Graphics::CopyTexture(const Texture& source, Texture& destination) {
    if (!GraphicsDevice::Available()) return;
    if (&source == &destination) return;
    if (auto* rt = dynamic_cast<RenderTexture*>(&destination)) {
        Blit(&source, rt, nullptr, 0);
        return;
    }
    // A Texture2D: draw into it through a framebuffer of our own.
    const GLuint texture = destination.NativeTexture();
    Shader* shader = CopyShader();
    if (!texture || !shader) return;
    // Declared before the direct binds below. Its destructor runs after glDeleteFramebuffers,
    // which drops the binding to 0, and then puts back both the caller's framebuffer and the
    // cached value.
    gl::KeepFramebuffer keep;
    GLuint fbo = 0;
    glGenFramebuffers(1, &fbo);
    glBindFramebuffer(GL_FRAMEBUFFER, fbo);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, texture, 0);
    destination.MarkContentChanged();
    if (glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE) {
        glViewport(0, 0, destination.Width(), destination.Height());
        SetTargetParams(destination.Width(), destination.Height());
        DrawPass(*shader, 0, nullptr, &source);
        glBindVertexArray(0);
    } else {
        Log::Warning("render: CopyTexture cannot draw into texture '%s'", destination.Name().c_str());
    }
    glDeleteFramebuffers(1, &fbo);
}

void Graphics::Clear(RenderTexture* destination, const Color& color) {
    if (!GraphicsDevice::Available()) return;
    int width = 0, height = 0;
    if (!BindTarget(destination, width, height)) return;
    // glClear obeys the colour and depth masks, so a mask left off by an earlier draw would leave
    // that part of the target uncleared.
    gl::SetColorMask(true, true);
    gl::SetDepth(true, true, GL_LEQUAL);
    glClearColor(color.r, color.g, color.b, color.a);
    gl::ClearDepthOne();
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    if (destination && destination->AntiAliasing() > 1) destination->ResolveAfterDrawing();
}

void Graphics::Finish() {
    if (GraphicsDevice::Available()) glFinish();
}

Image Graphics::ReadPixels(const RenderTexture& source) {
    std::vector<Color32> pixels;
    if (!source.ReadRGBA8(0, 0, source.Width(), source.Height(), pixels)) return {};
    return Image::FromBottomUp(source.Width(), source.Height(), pixels.data());
}

std::vector<float> Graphics::ReadPixelsFloat(const RenderTexture& source) {
    std::vector<float> out;
    // Drops whatever a failed read may have left, so callers can take empty as failure.
    if (!source.ReadFloats(0, 0, source.Width(), source.Height(), out)) out.clear();
    return out;
}

Image Graphics::ReadScreenPixels() {
    const int w = Screen::Width(), h = Screen::Height();
    if (!GraphicsDevice::Available() || w <= 0 || h <= 0) return {};
    std::vector<std::uint8_t> rows(static_cast<std::size_t>(w) * h * 4);
    gl::BindFramebuffer(0);
    // RGBA8 rows are multiples of 4 bytes, so no padding is added and the buffer fits exactly.
    // Under an alignment of 8, a width of 3 would pad each 12-byte row to 16 and overrun it.
    glPixelStorei(GL_PACK_ALIGNMENT, 4);
    glReadPixels(0, 0, w, h, GL_RGBA, GL_UNSIGNED_BYTE, rows.data());
    Image image = Image::FromBottomUp(w, h, rows.data());
    // Alpha sits at indices 3, 7, 11 and so on; the screen's own alpha is whatever drawing left
    // there, so it is made opaque.
    for (std::size_t i = 3; i < image.pixels.size(); i += 4)
        image.pixels[i] = 255;
    return image;
}

std::uint64_t Graphics::DrawCallCount() {
    return drawCalls;
}
void Graphics::CountDrawCall() {
    ++drawCalls;
}

} // namespace jm
