/*
 * Runs compute kernels as fragment passes on the GPU, and chooses between this backend and the CPU
 * one. Load builds a fragment shader for each kernel and compiles it. Dispatch then finds or makes
 * the GPU copies of the bound textures, attaches the written ones as outputs, sets the uniforms,
 * binds the read ones to texture units and draws. Copy takes the same path with a small built-in
 * kernel. They share one list of GPU copies, and a program that is no longer live is rebuilt from
 * its kept source at its next use. Before a Load, Dispatch and Copy do nothing.
 */
#include "engine/compute/GlComputeBackend.h"

#include "engine/compute/CpuComputeBackend.h"
#include "engine/core/Log.h"
#include "engine/render/GpuProgram.h"
#include "engine/render/Graphics.h"
#include "engine/render/GraphicsDevice.h"
#include "engine/render/MultiRenderTarget.h"
#include "engine/render/RenderTexture.h"
#include "engine/render/Shader.h"

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <string>
#include <vector>

// Index of this file:
//   backend choice
//   shader text and compiling
//   the backend: kernels, GPU copies of the textures, dispatches and copies

namespace jm {

// --- backend choice ------------------------------------------------------------------------------

ComputeBackendChoice ParseComputeBackendChoice(std::string_view option) {
    if (option == "cpu") return ComputeBackendChoice::Cpu;
    if (option == "gl") return ComputeBackendChoice::Gl;
    // The match is exact, so "CPU" ends up here and counts as automatic. An empty option is the
    // normal "not given" case and stays silent. The length is passed with the text because a
    // string_view need not end in a null.
    if (!option.empty())
        Log::Warning("compute: unknown backend \"%.*s\" (cpu or gl); choosing automatically",
                     static_cast<int>(option.size()), option.data());
    return ComputeBackendChoice::Auto;
}

bool IsSoftwareGLRenderer(std::string_view rendererName) {
    std::string lower(rendererName);
    // The lambda takes an unsigned char because std::tolower is undefined for negative values,
    // which a plain char can hold for bytes above 127.
    std::transform(lower.begin(), lower.end(), lower.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    // A substring search, since drivers put more than the bare name in this string, such as
    // version details after "llvmpipe".
    for (const char* name : {"llvmpipe", "softpipe", "swrast", "swiftshader"})
        if (lower.find(name) != std::string::npos) return true;
    return false;
}

ComputeBackendChoice ResolveComputeBackend(ComputeBackendChoice choice) {
    if (choice == ComputeBackendChoice::Cpu) return choice;
    // The context is checked first, so the float target query is not made without one.
    const bool usable = GraphicsDevice::Available() && GraphicsDevice::SupportsFloatRenderTargets();
    if (choice == ComputeBackendChoice::Gl) {
        if (usable) return choice;
        Log::Warning("compute: the GL backend needs a GL context with float render targets; using the CPU");
        return ComputeBackendChoice::Cpu;
    }
    // Falling back from Auto is an ordinary outcome and is not logged, unlike an explicit request
    // for GL that cannot be met.
    return usable && !IsSoftwareGLRenderer(GraphicsDevice::RendererName()) ? ComputeBackendChoice::Gl
                                                                           : ComputeBackendChoice::Cpu;
}

std::unique_ptr<IComputeBackend> MakeComputeBackend(ComputeBackendChoice choice) {
    if (ResolveComputeBackend(choice) == ComputeBackendChoice::Gl)
        return std::make_unique<GlComputeBackend>();
    return std::make_unique<CpuComputeBackend>();
}

// --- shader text and compiling -------------------------------------------------------------------

namespace {

// Needs no vertex buffer: the corners come from gl_VertexID. Vertices 0, 1 and 2 give p = (0,0),
// (2,0) and (0,2), so the positions are (-1,-1), (3,-1) and (-1,3). The part of that triangle
// inside the clip volume is exactly the whole viewport, with no diagonal seam.
const char* const FullScreenTriangle = R"(void main() {
    // One triangle that covers the viewport.
    vec2 p = vec2(float((gl_VertexID << 1) & 2), float(gl_VertexID & 2));
    gl_Position = vec4(p * 2.0 - 1.0, 0.0, 1.0);
}
)";

// Reads the source texel with the same coordinates as the one being written, so a copy neither
// scales nor filters.
const char* const CopyKernel =
    R"(void main() { fragColor = texelFetch(jm_Source, ivec2(gl_FragCoord.xy), 0); }
)";

constexpr int MaxOutputs = MultiRenderTarget::MaxTargets;

RenderTextureFormat ToRenderFormat(ComputeFormat format) {
    switch (format) {
    case ComputeFormat::R32F:
        return RenderTextureFormat::R32F;
    case ComputeFormat::RG32F:
        return RenderTextureFormat::RG32F;
    case ComputeFormat::RGBA16F:
        break;
    }
    return RenderTextureFormat::RGBA16F;
}

// Both stages start with the shared header. On failure the log gets the failed step in front, so
// one message tells which stage went wrong and why.
bool LinkProgram(GpuProgram& program, const std::string& fragmentSource, std::string& log) {
    const char* failedStep = "";
    if (program.Build(ShaderHeader(true) + FullScreenTriangle, fragmentSource, log, failedStep)) return true;
    log = std::string(failedStep) + ": " + log;
    return false;
}

// Every pass writes all of its texels: no blending, depth or culling.
RenderState PassState() {
    RenderState state;
    state.zWrite = false;
    state.zTest = CompareFunction::Always;
    state.cull = CullMode::Off;
    return state;
}

// The fragment stage of a kernel: the shared header, the declarations the kernel reads and writes
// by name, then its own code.
std::string KernelSource(const ComputeProgram& program, const ComputeKernelDesc& kernel) {
    std::string s = ShaderHeader(false);
    s += "uniform highp ivec2 jm_ComputeSize;\nuniform int jm_ComputeZ;\n";
    for (const std::string& name : program.floats)
        s += "uniform float " + name + ";\n";
    for (const std::string& name : program.vectors)
        s += "uniform vec4 " + name + ";\n";
    // Counts the Write textures met so far. The first is an alias for the header's fragColor,
    // which has location 0. For the second, output++ leaves the counter at 2, so output - 1
    // declares it at location 1. Dispatch attaches the targets in the same order.
    int output = 0;
    for (const ComputeTextureBinding& b : kernel.textures) {
        if (b.access == TextureAccess::Read) {
            s += "uniform highp sampler2D " + b.name + ";\n";
        } else if (output++ == 0) {
            s += "#define " + b.name + " fragColor\n";
        } else {
            s += "layout(location = " + std::to_string(output - 1) + ") out vec4 " + b.name + ";\n";
        }
    }
    // Restarts the numbering, so that compile errors count lines from the start of the kernel's
    // own text and not from the generated declarations. A #line inside the kernel's text takes
    // over from there.
    s += "#line 1\n";
    s += kernel.glsl;
    return s;
}

} // namespace

// --- the backend ---------------------------------------------------------------------------------

struct GlComputeBackend::Impl {
    // What Load prepares for one kernel. The source outlives the GL program, so Ready can link it
    // again; the locations belong to one link and are looked up anew each time. An empty source
    // marks a kernel that Load turned down.
    struct Kernel {
        std::string name;   // "Program.Kernel", for messages
        std::string source; // the whole fragment stage
        GpuProgram program;
        std::vector<int> floatLocations;
        std::vector<int> vectorLocations;
        int sizeLocation = -1;
        int zLocation = -1;
        std::vector<int> reads;  // binding indices of the Read textures: sampler unit i reads reads[i]
        std::vector<int> writes; // binding indices of the Write textures: output i writes writes[i]
        std::vector<std::string> samplers; // names of the Read textures, by sampler unit
        bool failed = false;               // does not compile in the context of `failedGeneration`
        std::uint32_t failedGeneration = 0;
    };
    // Ties a texture to its GPU copy. The Ref does not keep the texture alive, while the shared
    // target stays until the entry is erased and other holders let go.
    struct Copy {
        const ComputeTexture* key = nullptr;
        Ref<ComputeTexture> texture; // reads as null once the texture is destroyed
        std::shared_ptr<RenderTexture> target;
    };

    std::vector<Kernel> kernels;
    Kernel copyKernel;
    std::vector<std::string> floatNames; // the program's, in order
    std::vector<std::string> vectorNames;
    std::vector<Copy> copies;
    MultiRenderTarget outputs; // for kernels that write several textures

    // Makes the kernel's program in the current context if it has none; false when it cannot.
    bool Ready(Kernel& k) {
        if (k.program.Live()) return true;
        if (!GraphicsDevice::Available() || k.source.empty()) return false;
        // Without this, a broken kernel would be compiled and logged again at every dispatch. A
        // new context has another generation and gets a fresh try.
        if (k.failed && k.failedGeneration == GraphicsDevice::Generation()) return false;
        std::string log;
        if (!LinkProgram(k.program, k.source, log)) {
            Log::Error("compute: %s does not compile: %s", k.name.c_str(), log.c_str());
            k.failed = true;
            k.failedGeneration = GraphicsDevice::Generation();
            return false;
        }
        k.sizeLocation = k.program.Location("jm_ComputeSize");
        k.zLocation = k.program.Location("jm_ComputeZ");
        k.floatLocations.clear();
        k.vectorLocations.clear();
        // Every name takes a slot, even one this kernel does not use, because Dispatch pairs
        // location i with value i of the dispatch.
        for (const std::string& name : floatNames)
            k.floatLocations.push_back(k.program.Location(name.c_str()));
        for (const std::string& name : vectorNames)
            k.vectorLocations.push_back(k.program.Location(name.c_str()));
        // A sampler's unit is part of the program's state and lasts until the next link, so
        // setting it once here is enough. Dispatch then only binds textures to the units.
        for (int unit = 0; unit < static_cast<int>(k.samplers.size()); ++unit)
            k.program.SetInt(k.program.Location(k.samplers[unit].c_str()), unit);
        return true;
    }

    // The address alone is not enough: a new texture may be allocated where a destroyed one was.
    // The old entry's Ref reads as null by then, so the entry does not match. The pointer returned
    // holds only until the list changes, which Target and Collect can both do.
    Copy* Find(const ComputeTexture& texture) {
        for (Copy& c : copies)
            if (c.key == &texture && c.texture.Get() == &texture) return &c;
        return nullptr;
    }
    const Copy* Find(const ComputeTexture& texture) const { return const_cast<Impl*>(this)->Find(texture); }

    void Collect() {
        std::erase_if(copies, [](const Copy& c) { return !c.texture; });
    }

    // Draws the kernel's program over a width x height viewport of the bound framebuffer.
    static void Draw(const Kernel& k, int width, int height, int slices) {
        static const RenderState state = PassState();
        gl::SetViewport(0, 0, width, height);
        // A scissor rectangle left on by earlier drawing would cut texels out of the pass.
        gl::SetScissor(false);
        ApplyRenderState(state);
        k.program.Use();
        // Each slice covers the same viewport with the same bindings; only jm_ComputeZ changes.
        // With three slices it is 0, 1 and 2, and where several write the same texel the last one
        // stays.
        for (int z = 0; z < slices; ++z) {
            k.program.SetInt(k.zLocation, z);
            gl::DrawFullScreenTriangle();
        }
        gl::UnbindVertexArray();
    }
};

GlComputeBackend::GlComputeBackend() : impl_(std::make_unique<Impl>()) {}

// Defined here and not in the header because unique_ptr needs the complete Impl to delete it.
GlComputeBackend::~GlComputeBackend() = default;

bool GlComputeBackend::Load(const ComputeProgram& program) {
    if (!GraphicsDevice::Available()) {
        Log::Error("compute: the GL backend needs a current GL context");
        return false;
    }
    if (!GraphicsDevice::SupportsFloatRenderTargets()) {
        Log::Error("compute: this GL context cannot render into float textures");
        return false;
    }
    // Reached only once the context checks pass, so a Load that fails them keeps the earlier
    // kernels. The GPU copies of textures are not touched by a reload.
    impl_->kernels.clear();
    // The names must be in place before the loop, since Ready looks up the uniform locations from
    // them.
    impl_->floatNames = program.floats;
    impl_->vectorNames = program.vectors;
    bool ok = true;
    for (const ComputeKernelDesc& desc : program.kernels) {
        // The entry is added even if the kernel is rejected below, so that positions here keep
        // matching the dispatch's kernelIndex. A rejected one has no source, so Ready refuses it
        // and Dispatch skips it.
        Impl::Kernel& k = impl_->kernels.emplace_back();
        k.name = program.name + "." + desc.name;
        for (int b = 0; b < static_cast<int>(desc.textures.size()); ++b) {
            const ComputeTextureBinding& binding = desc.textures[b];
            if (binding.access == TextureAccess::Read) {
                k.reads.push_back(b);
                k.samplers.push_back(binding.name);
            } else {
                k.writes.push_back(b);
            }
        }
        if (desc.glsl.empty()) {
            Log::Error("compute: %s has no GLSL", k.name.c_str());
            ok = false;
            continue;
        }
        // Dispatch relies on this: it takes writes[0] unchecked and collects the outputs in an
        // array of MaxOutputs entries.
        if (k.writes.empty() || static_cast<int>(k.writes.size()) > MaxOutputs) {
            Log::Error("compute: %s writes %zu textures; the GL backend needs 1 to %d", k.name.c_str(),
                       k.writes.size(), MaxOutputs);
            ok = false;
            continue;
        }
        k.source = KernelSource(program, desc);
        // Ready stands before the && so that it runs after an earlier failure too, and one Load
        // reports every kernel that does not compile.
        ok = impl_->Ready(k) && ok;
    }

    // The copy pass is described as a program of its own, without floats or vectors, so
    // KernelSource can generate its declarations like those of any other kernel.
    ComputeProgram copy;
    copy.name = program.name;
    ComputeKernelDesc& desc = copy.kernels.emplace_back();
    desc.name = "Copy";
    desc.textures = {ComputeTextureBinding{"jm_Source"},
                     ComputeTextureBinding{"jm_Target", TextureAccess::Write}};
    desc.glsl = CopyKernel;
    Impl::Kernel& k = impl_->copyKernel;
    // Clears what an earlier Load left. A live program would make Ready skip the new source, and a
    // failure recorded for this context would make it refuse.
    k = {};
    k.name = program.name + ".(copy)";
    k.samplers = {"jm_Source"};
    k.source = KernelSource(copy, desc);
    ok = impl_->Ready(k) && ok;
    gl::LogErrors("after loading compute kernels");
    return ok;
}

std::shared_ptr<RenderTexture> GlComputeBackend::Target(const ComputeTexture& texture) {
    if (Impl::Copy* c = impl_->Find(texture)) return c->target;
    if (!GraphicsDevice::Available()) return nullptr;
    // Dropping dead entries before adding one keeps the list from growing as textures come and go.
    impl_->Collect();
    auto target = RenderTexture::Create(texture.Width(), texture.Height(), ToRenderFormat(texture.Format()));
    // In OpenGL ES 3.0 and WebGL2, 32-bit float textures are not filterable without an extension,
    // and a linear filter would leave them incomplete.
    target->SetFilterMode(FilterMode::Point);
    target->SetName("compute");
    if (!target->Create()) return nullptr;
    if (!target->SetPixelData({texture.Data(), texture.FloatCount()})) return nullptr;
    // Recorded only after the contents are up, so a failure leaves no entry behind and the next
    // call starts over. The cast is there because Ref holds a non-const pointer.
    impl_->copies.push_back({&texture, Ref<ComputeTexture>(const_cast<ComputeTexture*>(&texture)), target});
    return target;
}

bool GlComputeBackend::HasTarget(const ComputeTexture& texture) const {
    return impl_->Find(texture) != nullptr;
}

bool GlComputeBackend::Upload(const ComputeTexture& texture) {
    if (Impl::Copy* c = impl_->Find(texture))
        return c->target->SetPixelData({texture.Data(), texture.FloatCount()});
    // Making the copy already sends the CPU contents, so a second upload is not needed.
    return Target(texture) != nullptr;
}

bool GlComputeBackend::Download(ComputeTexture& texture) {
    Impl::Copy* c = impl_->Find(texture);
    if (!c) return false;
    // Straight into the texture's own floats (a copy of them is megabytes for a painter's buffer).
    return c->target->ReadFloats({texture.Data(), texture.FloatCount()});
}

void GlComputeBackend::Collect() {
    impl_->Collect();
}

int GlComputeBackend::TargetCount() const {
    return static_cast<int>(impl_->copies.size());
}

void GlComputeBackend::Dispatch(const ComputeDispatch& d) {
    if (d.kernelIndex < 0 || d.kernelIndex >= static_cast<int>(impl_->kernels.size())) return;
    Impl::Kernel& k = impl_->kernels[d.kernelIndex];
    if (!impl_->Ready(k)) return;

    // The GPU copies first: making one binds textures and framebuffers of its own.
    RenderTexture* targets[ComputeKernelArgs::MaxTextures] = {};
    unsigned int names[ComputeKernelArgs::MaxTextures] = {};
    // Load puts each binding in exactly one of the two lists, so their sizes add up to the
    // kernel's binding count.
    const int bindings = static_cast<int>(k.reads.size() + k.writes.size());
    for (int b = 0; b < bindings; ++b) {
        const Impl::Copy* copy = impl_->Find(*d.textures[b]);
        // The raw pointer outlives the temporary shared_ptr because the list of copies holds a
        // reference too, and later Target calls erase only entries of destroyed textures.
        RenderTexture* target = copy ? copy->target.get() : Target(*d.textures[b]).get();
        names[b] = target ? target->NativeTexture() : 0;
        if (!names[b]) {
            Log::Warning("compute: %s cannot put texture \"%s\" on the GPU; dispatch skipped", k.name.c_str(),
                         d.kernel->textures[b].name.c_str());
            return;
        }
        targets[b] = target;
    }

    // The outputs before the samplers: binding a framebuffer never touches the texture units.
    const bool several = k.writes.size() > 1;
    if (!several) {
        if (!targets[k.writes[0]]->BindForDrawing()) return;
    } else {
        RenderTexture* outputs[MaxOutputs] = {};
        // Output i gets the texture that KernelSource declared at location i. If bindings 1 and 3
        // are the written ones, output 0 is texture 1 and output 1 is texture 3.
        for (int i = 0; i < static_cast<int>(k.writes.size()); ++i)
            outputs[i] = targets[k.writes[i]];
        if (!impl_->outputs.Bind({outputs, k.writes.size()})) return;
    }

    for (int i = 0; i < static_cast<int>(k.floatLocations.size()); ++i)
        k.program.SetFloat(k.floatLocations[i], d.floats[i]);
    for (int i = 0; i < static_cast<int>(k.vectorLocations.size()); ++i)
        k.program.SetVector4(k.vectorLocations[i], &d.vectors[i].x);
    k.program.SetInt2(k.sizeLocation, d.textureWidth, d.textureHeight);
    // Units follow the order of the Read textures, not the binding index: with reads {0, 2}, unit
    // 1 gets names[2].
    for (int unit = 0; unit < static_cast<int>(k.reads.size()); ++unit)
        gl::BindTexture(unit, names[k.reads[unit]]);

    // A dispatch with groupsZ of 0 still draws one slice, with jm_ComputeZ at 0.
    Impl::Draw(k, d.width, d.height, std::max(d.groupsZ, 1));
    // Leave no texture attached, so one freed later is not kept alive by the framebuffer.
    if (several) impl_->outputs.Detach();
}

void GlComputeBackend::Copy(const ComputeTexture& source, ComputeTexture& destination) {
    Impl::Kernel& k = impl_->copyKernel;
    if (!impl_->Ready(k)) return;
    // Held as shared_ptrs and not as pointers into the list, because making the second copy may
    // move the list's entries.
    const std::shared_ptr<RenderTexture> from = Target(source);
    const std::shared_ptr<RenderTexture> to = Target(destination);
    if (!from || !to) {
        Log::Warning("compute: %s cannot put a texture on the GPU; copy skipped", k.name.c_str());
        return;
    }
    const unsigned int name = from->NativeTexture();
    if (!name || !to->BindForDrawing()) return;
    gl::BindTexture(0, name);
    // The viewport is the destination's size, so the source must be at least as large: texelFetch
    // outside a texture has no defined result.
    Impl::Draw(k, destination.Width(), destination.Height(), 1);
}

void GlComputeBackend::Flush() {
    // Dispatch and Copy issue their draws at once and keep no queue here, so waiting for the GPU
    // is enough.
    Graphics::Finish();
}

} // namespace jm
