#pragma once
// Internal to the SDL backend: a window with a GL context (OpenGL 3.3 core, or OpenGL ES 3.0 where
// the desktop profile is not offered), shared by the application and the headless test context.

#include "engine/render/GraphicsDevice.h"

#include <string>

struct SDL_Window;

namespace jm::sdl {

struct GLWindow {
    SDL_Window* window = nullptr;
    void* context = nullptr; // SDL_GLContext
    GraphicsApi api = GraphicsApi::None;
};

// Starts SDL's video subsystem (reference-counted); `offscreen` forces SDL's offscreen driver.
// False (with the reason in error) when no video driver starts.
bool InitVideo(bool offscreen, std::string& error);
void QuitVideo();
// Name of the running video driver ("x11", "wayland", "offscreen", ...), empty when none.
std::string VideoDriver();

// Opens a window of width x height (in window units) with `windowFlags` and makes a GL context
// current on it (with a multisampled framebuffer of `samples` samples when above 1), then tells
// GraphicsDevice. With the environment variable JM_GL=gles only OpenGL ES 3.0 is tried. On failure everything
// made is undone and error says why.
bool CreateGLWindow(const char* title, int width, int height, unsigned windowFlags, GLWindow& out,
                    std::string& error, int samples = 0);
// Tells GraphicsDevice, then destroys the context and the window.
void DestroyGLWindow(GLWindow& window);

} // namespace jm::sdl
