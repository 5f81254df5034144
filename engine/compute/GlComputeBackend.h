#pragma once
// The GL backend: every kernel is a fragment pass over a full-screen triangle into float render
// targets (R32F, RG32F, RGBA16F), one fragment per texel, in the subset of GLSL that OpenGL 3.3 core
// and OpenGL ES 3.0 / WebGL2 share (the render module's shader header sets the version line).
//
// A kernel's GLSL (ComputeKernelDesc::glsl) is the body of its fragment stage. The backend puts in
// front of it, for the kernel to use by name:
//   uniform float <name>;             every float of the program
//   uniform vec4 <name>;              every vector of the program
//   uniform highp sampler2D <name>;   every Read texture (read it with texelFetch: no filtering)
//   <name> as a vec4 output           every Write texture, in binding order (the first one is the
//                                     header's fragColor); channels the format lacks are dropped
//   uniform highp ivec2 jm_ComputeSize;   the size of the bound textures
//   uniform int jm_ComputeZ;              the slice of a dispatch with several groups along z
// gl_FragCoord.xy is the texel's centre, so ivec2(gl_FragCoord.xy) is the texel being written.
// A dispatch draws into a viewport of the dispatch's size; texels outside it are not written.
// Textures a kernel writes are never the ones it reads (ComputeShader refuses that), so a pass that
// updates a field reads one buffer and writes another (ping-pong).
//
// Where the data lives: the GPU copy of a ComputeTexture is a RenderTexture of the same size and
// format, made on first use from the texture's CPU contents. After that the GPU copy is the one that
// counts: dispatches and copies change only it. Upload() sends changed CPU contents up, Download()
// brings the GPU contents back into the ComputeTexture. Target() gives the GPU copy to draw with it
// (a material's texture, a blit). The GPU copy of a destroyed texture is freed by Collect() (also run
// whenever a new copy is made); a material that still holds it keeps it alive until it lets go.
//
// Needs a current GL context with float render targets (GraphicsDevice::SupportsFloatRenderTargets);
// main thread only. A new GL context drops the GPU contents (they come back undefined).

#include "engine/compute/IComputeBackend.h"

#include <memory>
#include <string_view>

namespace jm {

class RenderTexture;

// Which backend a compute shader runs on: `--compute cpu|gl`, or the automatic choice.
enum class ComputeBackendChoice { Auto, Cpu, Gl };

// "cpu", "gl", or "" (automatic); anything else is logged and counts as automatic.
ComputeBackendChoice ParseComputeBackendChoice(std::string_view option);
// True for the GL_RENDERER of a software rasteriser: Mesa's llvmpipe, softpipe and swrast, and
// SwiftShader (any case).
bool IsSoftwareGLRenderer(std::string_view rendererName);
// The backend to use, never Auto: Cpu stays Cpu; Gl is Gl where the current GL context renders to
// float targets (else Cpu, logged); Auto is Gl on such a context unless its renderer is a software
// one, else Cpu.
ComputeBackendChoice ResolveComputeBackend(ComputeBackendChoice choice);
// A new backend for the resolved choice.
std::unique_ptr<IComputeBackend> MakeComputeBackend(ComputeBackendChoice choice);

class GlComputeBackend final : public IComputeBackend {
public:
    GlComputeBackend();
    ~GlComputeBackend() override;
    GlComputeBackend(const GlComputeBackend&) = delete;
    GlComputeBackend& operator=(const GlComputeBackend&) = delete;

    const char* Name() const override { return "gl"; }
    // Compiles every kernel; false (logged) without a GL context, without float render targets, for
    // a kernel without GLSL or with GLSL that does not compile.
    bool Load(const ComputeProgram& program) override;
    void Dispatch(const ComputeDispatch& dispatch) override;
    void Copy(const ComputeTexture& source, ComputeTexture& destination) override;
    // Waits until the GPU has finished every pass issued so far.
    void Flush() override;

    // The GPU copy of `texture` (made now, from its CPU contents, if it has none); null when it
    // cannot be made (no context, no float render targets).
    std::shared_ptr<RenderTexture> Target(const ComputeTexture& texture);
    // True when `texture` has a GPU copy.
    bool HasTarget(const ComputeTexture& texture) const;
    // Sends the CPU contents of `texture` to its GPU copy (making it if needed).
    bool Upload(const ComputeTexture& texture);
    // Reads the GPU copy back into the CPU contents of `texture`; false when it has none.
    // Allocates a scratch buffer: for tests and tools, not for every frame.
    bool Download(ComputeTexture& texture);
    // Lets go of the GPU copies of textures that no longer exist.
    void Collect();
    // GPU copies held now (destroyed textures count until the next Collect).
    int TargetCount() const;

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

} // namespace jm
