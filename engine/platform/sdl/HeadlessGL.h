#pragma once
// A GL context without a visible window, for tests of GL code in any module (render, ui, compute):
//
//     auto gl = CreateHeadlessGLContext();
//     ASSERT_TRUE(gl) << "no GL context";
//
// It runs on SDL's offscreen driver (EGL with Mesa's software GL where there is no GPU), is current
// on the calling thread while the object lives and tells GraphicsDevice about its start and end, so
// render objects made under it are released cleanly, and sets Screen's size to its framebuffer's.
// One at a time per process.

#include "engine/render/GraphicsDevice.h"

#include <memory>
#include <string>

namespace jm {

class HeadlessGLContext {
public:
    ~HeadlessGLContext();
    HeadlessGLContext(const HeadlessGLContext&) = delete;
    HeadlessGLContext& operator=(const HeadlessGLContext&) = delete;

    // Size of the default framebuffer in pixels.
    int Width() const { return width_; }
    int Height() const { return height_; }
    GraphicsApi Api() const { return api_; }
    // Makes the context current again (after other GL code made another one current).
    void MakeCurrent();
    // Presents the default framebuffer (tests of presenting code).
    void Swap();

private:
    friend std::unique_ptr<HeadlessGLContext> CreateHeadlessGLContext(int width, int height, int samples);
    HeadlessGLContext() = default;

    struct Impl;
    std::unique_ptr<Impl> impl_;
    int width_ = 0;
    int height_ = 0;
    GraphicsApi api_ = GraphicsApi::None;
};

// A current GL context with a width x height default framebuffer, or null (logged "platform: ...")
// when none can be made.
// With samples > 1 the default framebuffer is multisampled (as a window made with them).
std::unique_ptr<HeadlessGLContext> CreateHeadlessGLContext(int width = 64, int height = 64, int samples = 1);

} // namespace jm
