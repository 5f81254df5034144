#pragma once
// The one place that names the GL headers. Desktop builds load OpenGL 3.3 / GLES 3.0 through
// libepoxy; the browser build links WebGL2 through Emscripten's GLES 3 headers. Code above this
// header keeps to the subset both have.

#if defined(__EMSCRIPTEN__)
#include <GLES3/gl3.h>
#define JM_GL_WEB 1
#else
#include <epoxy/gl.h>
#endif

#include <string>

namespace jm::gl {

// True when the current context lists `name` (for example "GL_EXT_color_buffer_float").
bool HasExtension(const char* name);
// The renderer's name. A browser masks GL_RENDERER ("WebKit WebGL"); where it offers the real name
// (WEBGL_debug_renderer_info) that is the one returned.
std::string RendererName();
// The context's version as major * 10 + minor (33 for 3.3, 30 for GLES 3.0 / WebGL2).
int ContextVersion();

} // namespace jm::gl
