#pragma once
// The GL context as the render module sees it. The platform backend owns the context and reports
// its life here; every GL object of the render module remembers the context generation it was made
// in, so an object that outlives its context is recreated in the next one (or simply forgotten)
// instead of being deleted through a context that no longer exists.

#include <cstdint>
#include <string>

namespace jm {

enum class GraphicsApi {
    None,
    OpenGL33, // desktop OpenGL 3.3 core profile
    OpenGLES3 // OpenGL ES 3.0 / WebGL2
};

class GraphicsDevice {
public:
    // The platform calls this right after a context has been made current (and its loader set up).
    static void ContextCreated(GraphicsApi api);
    // The platform calls this while the context is still current, just before it is destroyed.
    static void ContextDestroyed();

    // True while a context is current and usable.
    static bool Available();
    static GraphicsApi Api();
    static bool IsGles() { return Api() == GraphicsApi::OpenGLES3; }
    // Increases with every new context; 0 before the first.
    static std::uint32_t Generation();
    // GL_RENDERER of the current context ("llvmpipe (LLVM 15.0.6, 256 bits)"), empty without one.
    static const std::string& RendererName();
    // True for Mesa's software rasterisers (llvmpipe, softpipe, swrast): GPU work is slow there.
    static bool IsSoftwareRenderer();
    // Float colour buffers (RGBA16F, R32F, RG32F render textures): always on desktop GL 3.3, with
    // EXT_color_buffer_float on GLES 3.
    static bool SupportsFloatRenderTargets();
    // Linear filtering of 32-bit float textures: always on desktop, OES_texture_float_linear on GLES.
    static bool SupportsFloatLinearFilter();
    // Frames rendered since start (counted by the render system when it presents).
    static std::uint64_t FrameCount();
    static void CountFrame();
};

} // namespace jm
