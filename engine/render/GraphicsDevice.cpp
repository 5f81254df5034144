/*
 * Keeps the facts about the current GL context that the render module asks for: API, generation,
 * renderer name and float texture support. ContextCreated fills them in and ContextDestroyed runs
 * the release callbacks and marks the device unavailable. Both need the context current, since
 * they call GL or let callbacks do so.
 */
#include "engine/render/GraphicsDevice.h"

#include "engine/core/Log.h"
#include "engine/render/GL.h"
#include "engine/render/GLState.h"

namespace jm {
namespace {

struct DeviceState {
    GraphicsApi api = GraphicsApi::None;
    std::uint32_t generation = 0;
    std::string renderer;
    bool software = false;
    bool floatTargets = false;
    bool floatLinear = false;
    std::uint64_t frames = 0;
};

DeviceState& State() {
    static DeviceState* state = new DeviceState(); // never destroyed: textures may outlive statics
    return *state;
}

} // namespace

void GraphicsDevice::ContextCreated(GraphicsApi api) {
    DeviceState& s = State();
    s.api = api;
    // The first context gets 1, so a default Handle, with generation 0, never matches a real one.
    ++s.generation;
    const auto* version = reinterpret_cast<const char*>(glGetString(GL_VERSION));
    s.renderer = gl::RendererName();
    // Matched as substrings because the renderer string also carries versions and other details.
    s.software = s.renderer.find("llvmpipe") != std::string::npos ||
                 s.renderer.find("softpipe") != std::string::npos ||
                 s.renderer.find("swrast") != std::string::npos ||
                 s.renderer.find("SwiftShader") != std::string::npos;
    if (api == GraphicsApi::OpenGLES3) {
        s.floatTargets = gl::HasExtension("GL_EXT_color_buffer_float");
        s.floatLinear = gl::HasExtension("GL_OES_texture_float_linear");
    } else {
        s.floatTargets = true;
        s.floatLinear = true;
    }
    gl::ResetStateCache();
    Log::Info("render: %s on %s", version ? version : "?", s.renderer.c_str());
}

void GraphicsDevice::ContextDestroyed() {
    DeviceState& s = State();
    // Must run before api becomes None: Handle::Live() is false once the device is unavailable,
    // and the callbacks would then forget their objects instead of deleting them.
    gl::ReleaseContextObjects();
    s.api = GraphicsApi::None;
    s.renderer.clear();
}

bool GraphicsDevice::Available() {
    return State().api != GraphicsApi::None;
}
GraphicsApi GraphicsDevice::Api() {
    return State().api;
}
std::uint32_t GraphicsDevice::Generation() {
    return State().generation;
}
const std::string& GraphicsDevice::RendererName() {
    return State().renderer;
}
bool GraphicsDevice::IsSoftwareRenderer() {
    return State().software;
}
bool GraphicsDevice::SupportsFloatRenderTargets() {
    return State().floatTargets;
}
bool GraphicsDevice::SupportsFloatLinearFilter() {
    return State().floatLinear;
}
std::uint64_t GraphicsDevice::FrameCount() {
    return State().frames;
}
void GraphicsDevice::CountFrame() {
    ++State().frames;
}

} // namespace jm
