/*
 * Starts and stops SDL video and makes windows paired with a GL context. InitVideo has to succeed
 * before CreateGLWindow, which tries OpenGL 3.3 core and then ES 3.0, and announces the context it
 * accepts to GraphicsDevice. DestroyGLWindow undoes that in reverse, and QuitVideo balances one
 * successful InitVideo.
 */
#include "engine/platform/sdl/SdlGL.h"

#include "engine/render/GL.h"

#include <SDL.h>
#include <cstdlib>

namespace jm::sdl {

bool InitVideo(bool offscreen, std::string& error) {
    if (offscreen) {
        // Override priority makes the hint win over an SDL_VIDEODRIVER set in the environment, so
        // a headless run stays offscreen.
        SDL_SetHintWithPriority(SDL_HINT_VIDEODRIVER, "offscreen", SDL_HINT_OVERRIDE);
    } else {
#ifdef __linux__
        // Only the drivers that can find a display: probing Wayland without a runtime folder prints
        // errors of its own, and SDL would otherwise fall back to its offscreen driver.
        if (!std::getenv("SDL_VIDEODRIVER")) {
            // SDL tries the names from left to right. With DISPLAY set and XDG_RUNTIME_DIR unset
            // the list is "x11,KMSDRM"; a driver chosen through SDL_VIDEODRIVER skips this block
            // and is kept.
            std::string drivers;
            if (std::getenv("DISPLAY")) drivers += "x11,";
            if (std::getenv("XDG_RUNTIME_DIR")) drivers += "wayland,";
            drivers += "KMSDRM";
            SDL_SetHintWithPriority(SDL_HINT_VIDEODRIVER, drivers.c_str(), SDL_HINT_OVERRIDE);
        }
#endif
    }
    if (SDL_InitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS) != 0) {
        error = SDL_GetError();
        return false;
    }
    return true;
}

void QuitVideo() {
    SDL_QuitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS);
}

std::string VideoDriver() {
    const char* name = SDL_WasInit(SDL_INIT_VIDEO) ? SDL_GetCurrentVideoDriver() : nullptr;
    // A std::string cannot be built from a null pointer, so no driver becomes the empty string.
    return name ? name : "";
}

namespace {

void SetAttributes(GraphicsApi api, int samples) {
    // SDL keeps GL attributes from one window to the next. Without the reset, a sample count set
    // for an earlier window would stay in force when samples is 0 or 1, since the block below is
    // then skipped.
    SDL_GL_ResetAttributes();
    if (samples > 1) {
        SDL_GL_SetAttribute(SDL_GL_MULTISAMPLEBUFFERS, 1);
        SDL_GL_SetAttribute(SDL_GL_MULTISAMPLESAMPLES, samples);
    }
    if (api == GraphicsApi::OpenGL33) {
        SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_CORE);
        SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
        SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 3);
        SDL_GL_SetAttribute(SDL_GL_CONTEXT_FLAGS, SDL_GL_CONTEXT_FORWARD_COMPATIBLE_FLAG);
    } else {
        SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_ES);
        SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
        SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 0);
    }
    SDL_GL_SetAttribute(SDL_GL_RED_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_GREEN_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_BLUE_SIZE, 8);
#if defined(__EMSCRIPTEN__)
    // An opaque canvas: the page composites it without blending, and no framebuffer alpha below
    // one lets the page's background show through.
    SDL_GL_SetAttribute(SDL_GL_ALPHA_SIZE, 0);
#else
    SDL_GL_SetAttribute(SDL_GL_ALPHA_SIZE, 8);
#endif
    SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 24);
    SDL_GL_SetAttribute(SDL_GL_STENCIL_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
}

} // namespace

// Clears out first and fills it once a context has passed the version check, so after a failure it
// holds null handles. Go by the return value, not by error: the text of a failed 3.3 try stays
// there when ES 3.0 then succeeds.
bool CreateGLWindow(const char* title, int width, int height, unsigned windowFlags, GLWindow& out,
                    std::string& error, int samples) {
    out = GLWindow{};
    // JM_GL=gles asks for OpenGL ES 3.0 only: runs the desktop build on the API the browser has.
    const char* wanted = std::getenv("JM_GL");
    const bool esOnly = wanted && std::string(wanted) == "gles";
    // The window's pixel format is fixed at creation, so each API gets its own window.
    for (GraphicsApi api : {GraphicsApi::OpenGL33, GraphicsApi::OpenGLES3}) {
        if (esOnly && api != GraphicsApi::OpenGLES3) continue;
        SetAttributes(api, samples);
        SDL_Window* window = SDL_CreateWindow(title, SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, width,
                                              height, windowFlags | SDL_WINDOW_OPENGL);
        if (!window) {
            error = std::string("cannot open a window: ") + SDL_GetError();
            return false;
        }
        SDL_GLContext context = SDL_GL_CreateContext(window);
        if (!context) {
            error = std::string("no OpenGL 3.3 or OpenGL ES 3.0 context: ") + SDL_GetError();
            SDL_DestroyWindow(window);
            // Goes on to ES 3.0 with a new window. After the last try the loop ends, and error
            // keeps the latest reason.
            continue;
        }
        SDL_GL_MakeCurrent(window, context);
        const int version = gl::ContextVersion(); // 33 for 3.3
        // A driver may give another version than the one asked for. The number is major times ten
        // plus minor: 32 fails the desktop try and is reported as "3.2", but passes the ES try.
        if (version < 30 || (api == GraphicsApi::OpenGL33 && version < 33)) {
            error = "the GL context is too old (version " + std::to_string(version / 10) + "." +
                    std::to_string(version % 10) + ")";
            SDL_GL_DeleteContext(context);
            SDL_DestroyWindow(window);
            continue;
        }
        out.window = window;
        out.context = context;
        out.api = api;
        GraphicsDevice::ContextCreated(api);
        return true;
    }
    return false;
}

void DestroyGLWindow(GLWindow& w) {
    if (w.context) {
        // The context has to be current while GraphicsDevice is told of its end, so that GL calls
        // made from there reach this context. It is unbound before it is deleted.
        SDL_GL_MakeCurrent(w.window, static_cast<SDL_GLContext>(w.context));
        GraphicsDevice::ContextDestroyed();
        SDL_GL_MakeCurrent(w.window, nullptr);
        SDL_GL_DeleteContext(static_cast<SDL_GLContext>(w.context));
    }
    if (w.window) SDL_DestroyWindow(w.window);
    // With the handles cleared, a second call does nothing.
    w = GLWindow{};
}

} // namespace jm::sdl
