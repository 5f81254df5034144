/*
 * Sits between the renderer and GL, remembering the last program, blend, depth, colour mask, cull
 * and framebuffer values it sent so that repeats cost no driver call. The setters share one Cache,
 * which stays true only while changes go through them; code that binds framebuffers directly
 * follows up with ForgetFramebuffer or works inside a KeepFramebuffer. GraphicsDevice resets the
 * cache for a new context and runs the registered release callbacks before an old one goes.
 * Viewport, scissor and texture calls are passed straight on.
 */
#include "engine/render/GLState.h"

#include "engine/core/Log.h"
#include "engine/render/GL.h"
#include "engine/render/GraphicsDevice.h"

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

namespace jm::gl {
namespace {

// The switches start at -1 and the names at ~0u, values no request uses, so the first call after a
// reset reaches GL. Zero would not do for the framebuffer: it names the screen.
struct Cache {
    unsigned int program = ~0u;
    int blend = -1;
    unsigned int blendSrc = 0, blendDst = 0, blendSrcAlpha = 0, blendDstAlpha = 0;
    int depthTest = -1, depthWrite = -1;
    unsigned int depthFunc = 0;
    int colorMask = -1;
    int cull = -1;
    unsigned int framebuffer = ~0u;
};

// Allocated once and never deleted, so code run by static destructors can still reach it.
Cache& GetCache() {
    static Cache* cache = new Cache();
    return *cache;
}

// Core profiles draw nothing without a vertex array; the full-screen triangle needs no buffers.
Handle& EmptyVertexArray() {
    static auto* vao = new Handle();
    return *vao;
}

std::vector<std::function<void()>>& Releases() {
    static auto* releases = new std::vector<std::function<void()>>();
    return *releases;
}

} // namespace

// The Available() test is needed as well as the generation: ContextDestroyed leaves the generation
// number unchanged, so until the next context arrives an old handle would still match.
bool Handle::Live() const {
    return id != 0 && generation == GraphicsDevice::Generation() && GraphicsDevice::Available();
}

// Stamps the name with the generation of the moment, so call it while the context that made the
// name is current.
void Handle::Set(unsigned int name) {
    id = name;
    generation = GraphicsDevice::Generation();
}

void ResetStateCache() {
    GetCache() = Cache{};
}

void ReleaseContextObjects() {
    // The callbacks run in the order they were registered and stay in the list, so one
    // registration serves later contexts too.
    for (auto& release : Releases())
        release();
    // Comes last so that state the callbacks set through the cached setters is dropped as well.
    ResetStateCache();
}

void OnContextRelease(std::function<void()> release) {
    Releases().push_back(std::move(release));
}

void UseProgram(unsigned int program) {
    Cache& c = GetCache();
    if (c.program == program) return;
    c.program = program;
    glUseProgram(program);
}

void SetBlend(bool enabled, unsigned int src, unsigned int dst, unsigned int srcAlpha,
              unsigned int dstAlpha) {
    Cache& c = GetCache();
    if (c.blend != static_cast<int>(enabled)) {
        c.blend = enabled;
        enabled ? glEnable(GL_BLEND) : glDisable(GL_BLEND);
    }
    // Factors are compared only while blending is on. Turning it off and on again with the same
    // factors sends just the glDisable and glEnable.
    if (enabled && (c.blendSrc != src || c.blendDst != dst || c.blendSrcAlpha != srcAlpha ||
                    c.blendDstAlpha != dstAlpha)) {
        c.blendSrc = src;
        c.blendDst = dst;
        c.blendSrcAlpha = srcAlpha;
        c.blendDstAlpha = dstAlpha;
        glBlendFuncSeparate(src, dst, srcAlpha, dstAlpha);
    }
}

void SetDepth(bool test, bool write, unsigned int func) {
    Cache& c = GetCache();
    if (c.depthTest != static_cast<int>(test)) {
        c.depthTest = test;
        test ? glEnable(GL_DEPTH_TEST) : glDisable(GL_DEPTH_TEST);
    }
    if (test && c.depthFunc != func) {
        c.depthFunc = func;
        glDepthFunc(func);
    }
    // Tracked apart from the test because glClear obeys the depth mask even when the test is off.
    if (c.depthWrite != static_cast<int>(write)) {
        c.depthWrite = write;
        glDepthMask(write ? GL_TRUE : GL_FALSE);
    }
}

void SetColorMask(bool rgb, bool alpha) {
    Cache& c = GetCache();
    // Bit 0 is rgb and bit 1 alpha: (true, false) gives 1 and (true, true) gives 3, so no mask
    // equals the unknown value -1.
    const int mask = (rgb ? 1 : 0) | (alpha ? 2 : 0);
    if (c.colorMask == mask) return;
    c.colorMask = mask;
    glColorMask(rgb, rgb, rgb, alpha);
}

void SetCull(int mode) {
    Cache& c = GetCache();
    if (c.cull == mode) return;
    c.cull = mode;
    if (mode == 0) {
        glDisable(GL_CULL_FACE);
    } else {
        glEnable(GL_CULL_FACE);
        glCullFace(mode == 1 ? GL_BACK : GL_FRONT);
    }
}

void BindFramebuffer(unsigned int framebuffer) {
    Cache& c = GetCache();
    if (c.framebuffer == framebuffer) return;
    c.framebuffer = framebuffer;
    glBindFramebuffer(GL_FRAMEBUFFER, framebuffer);
}

void ClearDepthOne() {
#if defined(JM_GL_WEB)
    glClearDepthf(1.0f);
#else
    if (GraphicsDevice::IsGles())
        glClearDepthf(1.0f);
    else
        glClearDepth(1.0);
#endif
}

// The screen must be bound: GL accepts GL_COLOR and GL_DEPTH only for framebuffer 0, while other
// framebuffers name their attachments.
bool InvalidateScreen() {
    // The default framebuffer names its buffers GL_COLOR and GL_DEPTH.
    static const GLenum buffers[] = {GL_COLOR, GL_DEPTH};
#if !defined(JM_GL_WEB)
    static std::uint32_t checked = ~0u; // the context generation it was looked up in
    static bool available = false;
    // Support can differ between contexts, so the lookup is repeated once for each new generation.
    if (checked != GraphicsDevice::Generation()) {
        checked = GraphicsDevice::Generation();
        available =
            GraphicsDevice::IsGles() || ContextVersion() >= 43 || HasExtension("GL_ARB_invalidate_subdata");
    }
    if (!available) return false;
#endif
    glInvalidateFramebuffer(GL_FRAMEBUFFER, 2, buffers);
    return true;
}

void LogErrors(const char* where) {
#ifndef NDEBUG
    static unsigned int lastLogged = 0;
    // Bounded, because glGetError need not ever return GL_NO_ERROR when the context is lost. A
    // code equal to the last one logged is skipped, which keeps an error raised every frame from
    // flooding the log.
    for (int i = 0; i < 8; ++i) {
        const GLenum error = glGetError();
        if (error == GL_NO_ERROR) return;
        if (error != lastLogged) Log::Warning("render: GL error 0x%04x %s", error, where);
        lastLogged = error;
    }
#else
    (void)where;
#endif
}

void SetViewport(int x, int y, int width, int height) {
    glViewport(x, y, width, height);
}

void SetScissor(bool enabled, int x, int y, int width, int height) {
    if (!enabled) {
        glDisable(GL_SCISSOR_TEST);
        return;
    }
    glEnable(GL_SCISSOR_TEST);
    glScissor(x, y, width, height);
}

void SetScissorRect(int x, int y, int width, int height) {
    glScissor(x, y, width, height);
}

void BindTexture(int unit, unsigned int texture) {
    // Relies on unit 0 being active on entry and restores that: unit 3 selects GL_TEXTURE3, binds,
    // then selects GL_TEXTURE0 again.
    if (unit != 0) glActiveTexture(GL_TEXTURE0 + static_cast<GLenum>(unit));
    glBindTexture(GL_TEXTURE_2D, texture);
    if (unit != 0) glActiveTexture(GL_TEXTURE0);
}

void DrawFullScreenTriangle() {
    Handle& vao = EmptyVertexArray();
    // Made on first use and again in each new context; the old name is simply overwritten, as it
    // went with its context.
    if (!vao.Live()) {
        GLuint id = 0;
        glGenVertexArrays(1, &id);
        vao.Set(id);
    }
    glBindVertexArray(vao.id);
    glDrawArrays(GL_TRIANGLES, 0, 3);
}

void UnbindVertexArray() {
    glBindVertexArray(0);
}

void ForgetFramebuffer() {
    GetCache().framebuffer = ~0u;
}

// Asks GL rather than the cache, which may be out of date after direct binds.
KeepFramebuffer::KeepFramebuffer() {
    glGetIntegerv(GL_FRAMEBUFFER_BINDING, &previous_);
}

// Binds directly because BindFramebuffer could skip the call: with 5 cached and 7 bound behind its
// back, BindFramebuffer(5) would return early and leave 7 bound.
KeepFramebuffer::~KeepFramebuffer() {
    glBindFramebuffer(GL_FRAMEBUFFER, static_cast<GLuint>(previous_));
    GetCache().framebuffer = static_cast<unsigned int>(previous_);
}

namespace {

GLuint CompileStage(GLenum stage, const std::string& source, std::string& log) {
    const GLuint shader = glCreateShader(stage);
    const char* text = source.c_str();
    glShaderSource(shader, 1, &text, nullptr);
    glCompileShader(shader);
    GLint ok = 0;
    glGetShaderiv(shader, GL_COMPILE_STATUS, &ok);
    if (ok) return shader;
    GLint length = 0;
    glGetShaderiv(shader, GL_INFO_LOG_LENGTH, &length);
    // GL's length counts the terminating NUL, so the log keeps that as its last character; a
    // length of 0 still gives a one-character string.
    log.assign(static_cast<std::size_t>(std::max(length, 1)), '\0');
    glGetShaderInfoLog(shader, length, nullptr, log.data());
    glDeleteShader(shader);
    return 0;
}

} // namespace

unsigned int BuildProgram(const std::string& vertexSource, const std::string& fragmentSource,
                          std::string& log, const char*& failedStep) {
    const GLuint vs = CompileStage(GL_VERTEX_SHADER, vertexSource, log);
    if (!vs) {
        failedStep = "vertex stage";
        return 0;
    }
    const GLuint fs = CompileStage(GL_FRAGMENT_SHADER, fragmentSource, log);
    if (!fs) {
        glDeleteShader(vs);
        failedStep = "fragment stage";
        return 0;
    }
    const GLuint program = glCreateProgram();
    glAttachShader(program, vs);
    glAttachShader(program, fs);
    glLinkProgram(program);
    // Attached shaders are only marked for deletion here and go with the program, so this serves
    // both the linked and the failed case.
    glDeleteShader(vs);
    glDeleteShader(fs);
    GLint ok = 0;
    glGetProgramiv(program, GL_LINK_STATUS, &ok);
    if (ok) return program;
    GLint length = 0;
    glGetProgramiv(program, GL_INFO_LOG_LENGTH, &length);
    log.assign(static_cast<std::size_t>(std::max(length, 1)), '\0');
    glGetProgramInfoLog(program, length, nullptr, log.data());
    glDeleteProgram(program);
    failedStep = "link";
    return 0;
}

} // namespace jm::gl
