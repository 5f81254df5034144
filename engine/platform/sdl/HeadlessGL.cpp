/*
 * Ties one start of SDL's video subsystem to one hidden window and its GL context. The factory
 * acquires them in that order and gives Screen the drawable's size; the destructor clears that
 * size and releases them in reverse.
 */
#include "engine/platform/sdl/HeadlessGL.h"

#include "engine/core/Log.h"
#include "engine/platform/sdl/SdlGL.h"
#include "engine/render/Screen.h"

#include <SDL.h>

namespace jm {

struct HeadlessGLContext::Impl {
    sdl::GLWindow window;
};

HeadlessGLContext::~HeadlessGLContext() {
    // impl_ is empty when the factory gave up after making the object. It has already stopped
    // video by then, and a second QuitVideo here would unbalance SDL's count.
    if (!impl_) return;
    Screen::SetSize(0, 0);
    sdl::DestroyGLWindow(impl_->window);
    sdl::QuitVideo();
}

void HeadlessGLContext::MakeCurrent() {
    SDL_GL_MakeCurrent(impl_->window.window, static_cast<SDL_GLContext>(impl_->window.context));
}

void HeadlessGLContext::Swap() {
    SDL_GL_SwapWindow(impl_->window.window);
}

std::unique_ptr<HeadlessGLContext> CreateHeadlessGLContext(int width, int height, int samples) {
    std::string error;
    if (!sdl::InitVideo(true, error)) {
        Log::Warning("platform: no offscreen video driver: %s", error.c_str());
        return nullptr;
    }
    std::unique_ptr<HeadlessGLContext> context(new HeadlessGLContext());
    context->impl_ = std::make_unique<HeadlessGLContext::Impl>();
    if (!sdl::CreateGLWindow("jellymould-headless", width, height, SDL_WINDOW_HIDDEN, context->impl_->window,
                             error, samples)) {
        Log::Warning("platform: no headless GL context: %s", error.c_str());
        context->impl_.reset();
        sdl::QuitVideo();
        return nullptr;
    }
    // Read back because the drawable's size in pixels can differ from the requested window size.
    SDL_GL_GetDrawableSize(context->impl_->window.window, &context->width_, &context->height_);
    context->api_ = context->impl_->window.api;
    Screen::SetSize(context->width_, context->height_);
    return context;
}

} // namespace jm
