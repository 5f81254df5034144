/*
 * Answers questions about the current GL context, its renderer's name, its extensions and its
 * version, by asking the browser in a web build and libepoxy or the driver elsewhere; a context
 * must be current before the calls.
 */
#include "engine/render/GL.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#if defined(JM_GL_WEB)
#include <emscripten.h>

// clang-format off
EM_JS(char*, jm_gl_unmasked_renderer, (), {
    const gl = GL.currentContext && GL.currentContext.GLctx;
    const info = gl && gl.getExtension("WEBGL_debug_renderer_info");
    const name = info ? gl.getParameter(info.UNMASKED_RENDERER_WEBGL) : "";
    if (!name) return 0;
    const size = lengthBytesUTF8(name) + 1;
    const text = _malloc(size);
    stringToUTF8(name, text, size);
    return text;
});
// clang-format on
#endif

namespace jm::gl {

std::string RendererName() {
#if defined(JM_GL_WEB)
    // The script mallocs this text, so it is copied and then freed here; null, when the extension
    // or name is unavailable, falls through to glGetString.
    if (char* unmasked = jm_gl_unmasked_renderer()) {
        std::string name = unmasked;
        std::free(unmasked);
        return name;
    }
#endif
    const auto* name = reinterpret_cast<const char*>(glGetString(GL_RENDERER));
    return name ? name : "";
}

bool HasExtension(const char* name) {
#if defined(JM_GL_WEB)
    // WebGL names its extensions without the GL_ prefix; Emscripten reports both forms.
    GLint count = 0;
    glGetIntegerv(GL_NUM_EXTENSIONS, &count);
    // Both sides lose the prefix, so "GL_EXT_color_buffer_float" also matches a reported
    // "EXT_color_buffer_float".
    const char* bare = std::strncmp(name, "GL_", 3) == 0 ? name + 3 : name;
    for (GLint i = 0; i < count; ++i) {
        const auto* ext = reinterpret_cast<const char*>(glGetStringi(GL_EXTENSIONS, static_cast<GLuint>(i)));
        if (!ext) continue;
        const char* e = std::strncmp(ext, "GL_", 3) == 0 ? ext + 3 : ext;
        if (std::strcmp(e, bare) == 0) return true;
    }
    return false;
#else
    return epoxy_has_gl_extension(name);
#endif
}

int ContextVersion() {
#if defined(JM_GL_WEB)
    // Same encoding as epoxy's, ten times major plus minor: 30 means 3.0.
    return 30;
#else
    return epoxy_gl_version();
#endif
}

} // namespace jm::gl
