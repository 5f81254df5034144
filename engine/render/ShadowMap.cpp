/*
 * Owns a square depth texture and the framebuffer that draws into it, both made on first use by
 * Make. A caller binds the map either cleared, or preloaded with the depth of another map of equal
 * size, then draws, and shaders later sample the result through Realize. Resizing drops only the
 * texture, and the next Make attaches a new one to the framebuffer that is still there.
 */
#include "engine/render/ShadowMap.h"

#include "engine/render/GL.h"
#include "engine/render/GLState.h"
#include "engine/render/GraphicsDevice.h"

#include <algorithm>

namespace jm {

ShadowMap::ShadowMap(int size) {
    width_ = height_ = std::clamp(size, 1, MaxSize);
    filter_ = FilterMode::Bilinear;
    name_ = "shadow map";
}

ShadowMap::~ShadowMap() {
    if (framebuffer_.Live()) {
        GLuint id = framebuffer_.id;
        glDeleteFramebuffers(1, &id);
        gl::ForgetFramebuffer();
    }
}

void ShadowMap::Resize(int size) {
    size = std::clamp(size, 1, MaxSize);
    if (size == width_) return;
    width_ = height_ = size;
    if (texture_.Live()) {
        GLuint id = texture_.id;
        glDeleteTextures(1, &id);
    }
    // Without this the handle would still count as live, and Make would return early with a
    // deleted texture at the old size.
    texture_.Forget();
}

bool ShadowMap::Make() const {
    if (texture_.Live() && framebuffer_.Live()) return true;
    if (!GraphicsDevice::Available()) return false;
    gl::KeepFramebuffer keep;
    GLuint id = 0;
    glGenTextures(1, &id);
    texture_.Set(id);
    glBindTexture(GL_TEXTURE_2D, id);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_DEPTH_COMPONENT24, width_, height_, 0, GL_DEPTH_COMPONENT,
                 GL_UNSIGNED_INT, nullptr);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    // Sampling returns the outcome of a comparison instead of a depth: with GL_LEQUAL, a reference
    // of 0.4 against a stored 0.6 passes and reads as lit.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_COMPARE_MODE, GL_COMPARE_REF_TO_TEXTURE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_COMPARE_FUNC, GL_LEQUAL);
    if (!framebuffer_.Live()) {
        glGenFramebuffers(1, &id);
        framebuffer_.Set(id);
    }
    glBindFramebuffer(GL_FRAMEBUFFER, framebuffer_.id);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_TEXTURE_2D, texture_.id, 0);
    // There is no colour attachment, so colour drawing and reading are both switched off for this
    // framebuffer.
    const GLenum none = GL_NONE;
    glDrawBuffers(1, &none);
    glReadBuffer(GL_NONE);
    const bool complete = glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
    // Never drawn into yet: make it read as "lit" everywhere (depth 1).
    GLboolean depthMask = GL_TRUE;
    // glClear leaves depth untouched while the depth mask is off, so the mask is forced on for the
    // clear and the caller's value put back afterwards.
    glGetBooleanv(GL_DEPTH_WRITEMASK, &depthMask);
    glDepthMask(GL_TRUE);
    gl::ClearDepthOne();
    glClear(GL_DEPTH_BUFFER_BIT);
    glDepthMask(depthMask);
    return complete;
}

bool ShadowMap::BindForDrawing() {
    if (!Make()) return false;
    gl::BindFramebuffer(framebuffer_.id);
    glViewport(0, 0, width_, height_);
    glDisable(GL_SCISSOR_TEST);
    gl::SetDepth(true, true, GL_LEQUAL);
    gl::ClearDepthOne();
    glClear(GL_DEPTH_BUFFER_BIT);
    return true;
}

bool ShadowMap::BindForDrawingOver(const ShadowMap& source) {
    if (source.width_ != width_ || !source.Make() || !Make()) return false;
    glBindFramebuffer(GL_READ_FRAMEBUFFER, source.framebuffer_.id);
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, framebuffer_.id);
    // A depth blit accepts only GL_NEAREST. Source and target share one depth format, which the
    // blit also requires.
    glBlitFramebuffer(0, 0, width_, height_, 0, 0, width_, height_, GL_DEPTH_BUFFER_BIT, GL_NEAREST);
    // The two raw binds above went around gl::BindFramebuffer, so what it remembers is dropped
    // before it is used again.
    gl::ForgetFramebuffer();
    gl::BindFramebuffer(framebuffer_.id);
    glViewport(0, 0, width_, height_);
    glDisable(GL_SCISSOR_TEST);
    gl::SetDepth(true, true, GL_LEQUAL);
    return true;
}

unsigned int ShadowMap::Realize() const {
    if (!Make()) return 0;
    glBindTexture(GL_TEXTURE_2D, texture_.id);
    return texture_.id;
}

const Texture* DefaultShadowMap() {
    // Allocated once and never deleted, so no destructor makes GL calls while the program exits.
    static auto* map = new ShadowMap(1);
    return map;
}

} // namespace jm
