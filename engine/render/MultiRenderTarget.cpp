/*
 * Bind creates one framebuffer when none is live and reuses it for later sets of targets. The
 * count in attached_ tells the next Bind or Detach which colour slots still hold a texture.
 */
#include "engine/render/MultiRenderTarget.h"

#include "engine/render/GL.h"
#include "engine/render/RenderTexture.h"

namespace jm {

MultiRenderTarget::~MultiRenderTarget() {
    if (framebuffer_.Live()) {
        glDeleteFramebuffers(1, &framebuffer_.id);
        gl::ForgetFramebuffer();
    }
}

bool MultiRenderTarget::Bind(std::span<RenderTexture* const> targets) {
    if (targets.empty() || static_cast<int>(targets.size()) > MaxTargets) return false;
    unsigned int names[MaxTargets] = {};
    // All targets are made before any is marked changed or attached, so a failure here leaves the
    // attachments of the last Bind in place.
    for (std::size_t i = 0; i < targets.size(); ++i)
        if (!targets[i] || !targets[i]->Make()) return false;
    for (std::size_t i = 0; i < targets.size(); ++i) {
        names[i] = targets[i]->texture_.id;
        targets[i]->MarkContentChanged();
    }
    if (!framebuffer_.Live()) {
        GLuint id = 0;
        glGenFramebuffers(1, &id);
        framebuffer_.Set(id);
        // A new framebuffer has no attachments, so a count left from a lost one must not carry
        // over.
        attached_ = 0;
    }
    gl::BindFramebuffer(framebuffer_.id);
    GLenum buffers[MaxTargets] = {};
    const int count = static_cast<int>(targets.size());
    for (int i = 0; i < count; ++i) {
        glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0 + i, GL_TEXTURE_2D, names[i], 0);
        buffers[i] = GL_COLOR_ATTACHMENT0 + i;
    }
    // Going from three targets to one clears slots 1 and 2, which would otherwise keep their old
    // textures.
    for (int i = count; i < attached_; ++i)
        glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0 + i, GL_TEXTURE_2D, 0, 0);
    attached_ = count;
    glDrawBuffers(count, buffers);
    gl::SetViewport(0, 0, targets[0]->Width(), targets[0]->Height());
    return true;
}

void MultiRenderTarget::Detach() {
    if (!framebuffer_.Live() || attached_ == 0) return;
    // This framebuffer stays bound afterwards, so bind another target before drawing.
    gl::BindFramebuffer(framebuffer_.id);
    for (int i = 0; i < attached_; ++i)
        glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0 + i, GL_TEXTURE_2D, 0, 0);
    attached_ = 0;
}

} // namespace jm
