#include "engine/render/GL.h"

#include <cstdio>
#include <cstring>

namespace jm::gl {

bool HasExtension(const char* name) {
#if defined(JM_GL_WEB)
    // WebGL names its extensions without the GL_ prefix; Emscripten reports both forms.
    GLint count = 0;
    glGetIntegerv(GL_NUM_EXTENSIONS, &count);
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
    return 30;
#else
    return epoxy_gl_version();
#endif
}

} // namespace jm::gl
