#include "engine/compute/GlComputeBackend.h"

#include "engine/compute/CpuComputeBackend.h"
#include "engine/core/Log.h"
#include "engine/render/GLState.h"
#include "engine/render/GraphicsDevice.h"
#include "engine/render/RenderTexture.h"
#include "engine/render/Shader.h"

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <cstring>
#include "engine/render/GL.h"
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
    if (!option.empty())
        Log::Warning("compute: unknown backend \"%.*s\" (cpu or gl); choosing automatically",
                     static_cast<int>(option.size()), option.data());
    return ComputeBackendChoice::Auto;
}

bool IsSoftwareGLRenderer(std::string_view rendererName) {
    std::string lower(rendererName);
    std::transform(lower.begin(), lower.end(), lower.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    for (const char* name : {"llvmpipe", "softpipe", "swrast", "swiftshader"})
        if (lower.find(name) != std::string::npos) return true;
    return false;
}

ComputeBackendChoice ResolveComputeBackend(ComputeBackendChoice choice) {
    if (choice == ComputeBackendChoice::Cpu) return choice;
    const bool usable = GraphicsDevice::Available() && GraphicsDevice::SupportsFloatRenderTargets();
    if (choice == ComputeBackendChoice::Gl) {
        if (usable) return choice;
        Log::Warning("compute: the GL backend needs a GL context with float render targets; using the CPU");
        return ComputeBackendChoice::Cpu;
    }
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

const char* const FullScreenTriangle = R"(void main() {
    // One triangle that covers the viewport.
    vec2 p = vec2(float((gl_VertexID << 1) & 2), float(gl_VertexID & 2));
    gl_Position = vec4(p * 2.0 - 1.0, 0.0, 1.0);
}
)";

const char* const CopyKernel =
    R"(void main() { fragColor = texelFetch(jm_Source, ivec2(gl_FragCoord.xy), 0); }
)";

constexpr int MaxOutputs = 4; // colour attachments every GLES 3 device has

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

GLuint LinkProgram(const std::string& fragmentSource, std::string& log) {
    const char* failedStep = "";
    const GLuint program =
        gl::BuildProgram(ShaderHeader(true) + FullScreenTriangle, fragmentSource, log, failedStep);
    if (!program) log = std::string(failedStep) + ": " + log;
    return program;
}

void DeleteProgram(gl::Handle& handle) {
    if (handle.Live()) glDeleteProgram(handle.id);
    handle.Forget();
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
    s += "#line 1\n";
    s += kernel.glsl;
    return s;
}

} // namespace

// --- the backend ---------------------------------------------------------------------------------

struct GlComputeBackend::Impl {
    struct Kernel {
        std::string name;   // "Program.Kernel", for messages
        std::string source; // the whole fragment stage
        gl::Handle program;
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
    gl::Handle vertexArray;
    gl::Handle framebuffer; // for kernels that write several textures

    ~Impl() {
        if (!GraphicsDevice::Available()) return;
        for (Kernel& k : kernels)
            DeleteProgram(k.program);
        DeleteProgram(copyKernel.program);
        if (vertexArray.Live()) {
            GLuint id = vertexArray.id;
            glDeleteVertexArrays(1, &id);
        }
        if (framebuffer.Live()) {
            GLuint id = framebuffer.id;
            glDeleteFramebuffers(1, &id);
            gl::ForgetFramebuffer();
        }
    }

    // Makes the kernel's program in the current context if it has none; false when it cannot.
    bool Ready(Kernel& k) {
        if (k.program.Live()) return true;
        if (!GraphicsDevice::Available() || k.source.empty()) return false;
        if (k.failed && k.failedGeneration == GraphicsDevice::Generation()) return false;
        std::string log;
        const GLuint id = LinkProgram(k.source, log);
        if (!id) {
            Log::Error("compute: %s does not compile: %s", k.name.c_str(), log.c_str());
            k.failed = true;
            k.failedGeneration = GraphicsDevice::Generation();
            return false;
        }
        k.program.Set(id);
        gl::UseProgram(id);
        k.sizeLocation = glGetUniformLocation(id, "jm_ComputeSize");
        k.zLocation = glGetUniformLocation(id, "jm_ComputeZ");
        k.floatLocations.clear();
        k.vectorLocations.clear();
        for (const std::string& name : floatNames)
            k.floatLocations.push_back(glGetUniformLocation(id, name.c_str()));
        for (const std::string& name : vectorNames)
            k.vectorLocations.push_back(glGetUniformLocation(id, name.c_str()));
        for (int unit = 0; unit < static_cast<int>(k.samplers.size()); ++unit)
            glUniform1i(glGetUniformLocation(id, k.samplers[unit].c_str()), unit);
        return true;
    }

    Copy* Find(const ComputeTexture& texture) {
        for (Copy& c : copies)
            if (c.key == &texture && c.texture.Get() == &texture) return &c;
        return nullptr;
    }
    const Copy* Find(const ComputeTexture& texture) const { return const_cast<Impl*>(this)->Find(texture); }

    void Collect() {
        std::erase_if(copies, [](const Copy& c) { return !c.texture; });
    }

    void BindVertexArray() {
        if (!vertexArray.Live()) {
            GLuint id = 0;
            glGenVertexArrays(1, &id);
            vertexArray.Set(id);
        }
        glBindVertexArray(vertexArray.id);
    }

    // Draws the bound program over a width x height viewport of the bound framebuffer.
    void Draw(int width, int height, int slices, int zLocation) {
        glViewport(0, 0, width, height);
        glDisable(GL_SCISSOR_TEST);
        gl::SetBlend(false, GL_ONE, GL_ZERO, GL_ONE, GL_ZERO);
        gl::SetDepth(false, false, GL_ALWAYS);
        gl::SetCull(0);
        gl::SetColorMask(true, true);
        BindVertexArray();
        for (int z = 0; z < slices; ++z) {
            if (zLocation >= 0) glUniform1i(zLocation, z);
            glDrawArrays(GL_TRIANGLES, 0, 3);
        }
        glBindVertexArray(0);
    }
};

GlComputeBackend::GlComputeBackend() : impl_(std::make_unique<Impl>()) {}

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
    impl_->kernels.clear();
    impl_->floatNames = program.floats;
    impl_->vectorNames = program.vectors;
    bool ok = true;
    for (const ComputeKernelDesc& desc : program.kernels) {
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
        if (k.writes.empty() || static_cast<int>(k.writes.size()) > MaxOutputs) {
            Log::Error("compute: %s writes %zu textures; the GL backend needs 1 to %d", k.name.c_str(),
                       k.writes.size(), MaxOutputs);
            ok = false;
            continue;
        }
        k.source = KernelSource(program, desc);
        ok = impl_->Ready(k) && ok;
    }

    ComputeProgram copy;
    copy.name = program.name;
    ComputeKernelDesc& desc = copy.kernels.emplace_back();
    desc.name = "Copy";
    desc.textures = {ComputeTextureBinding{"jm_Source"},
                     ComputeTextureBinding{"jm_Target", TextureAccess::Write}};
    desc.glsl = CopyKernel;
    Impl::Kernel& k = impl_->copyKernel;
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
    impl_->Collect();
    auto target = RenderTexture::Create(texture.Width(), texture.Height(), ToRenderFormat(texture.Format()));
    target->SetFilterMode(FilterMode::Point);
    target->SetName("compute");
    if (!target->Create()) return nullptr;
    if (!target->SetPixelData({texture.Data(), texture.FloatCount()})) return nullptr;
    impl_->copies.push_back({&texture, Ref<ComputeTexture>(const_cast<ComputeTexture*>(&texture)), target});
    return target;
}

bool GlComputeBackend::HasTarget(const ComputeTexture& texture) const {
    return impl_->Find(texture) != nullptr;
}

bool GlComputeBackend::Upload(const ComputeTexture& texture) {
    if (Impl::Copy* c = impl_->Find(texture))
        return c->target->SetPixelData({texture.Data(), texture.FloatCount()});
    return Target(texture) != nullptr;
}

bool GlComputeBackend::Download(ComputeTexture& texture) {
    Impl::Copy* c = impl_->Find(texture);
    if (!c) return false;
    std::vector<float> floats;
    if (!c->target->ReadFloats(0, 0, texture.Width(), texture.Height(), floats) ||
        floats.size() != texture.FloatCount())
        return false;
    std::memcpy(texture.Data(), floats.data(), floats.size() * sizeof(float));
    return true;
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
    // NativeTexture() binds the texture to the active unit, so every name is fetched before the
    // samplers are bound.
    RenderTexture* targets[ComputeKernelArgs::MaxTextures] = {};
    GLuint names[ComputeKernelArgs::MaxTextures] = {};
    const int bindings = static_cast<int>(k.reads.size() + k.writes.size());
    for (int b = 0; b < bindings; ++b) {
        const Impl::Copy* copy = impl_->Find(*d.textures[b]);
        RenderTexture* target = copy ? copy->target.get() : Target(*d.textures[b]).get();
        names[b] = target ? target->NativeTexture() : 0;
        if (!names[b]) {
            Log::Warning("compute: %s cannot put texture \"%s\" on the GPU; dispatch skipped", k.name.c_str(),
                         d.kernel->textures[b].name.c_str());
            return;
        }
        targets[b] = target;
    }

    gl::UseProgram(k.program.id);
    for (int i = 0; i < static_cast<int>(k.floatLocations.size()); ++i)
        if (k.floatLocations[i] >= 0) glUniform1f(k.floatLocations[i], d.floats[i]);
    for (int i = 0; i < static_cast<int>(k.vectorLocations.size()); ++i)
        if (k.vectorLocations[i] >= 0) glUniform4fv(k.vectorLocations[i], 1, &d.vectors[i].x);
    if (k.sizeLocation >= 0) glUniform2i(k.sizeLocation, d.textureWidth, d.textureHeight);

    for (int unit = 0; unit < static_cast<int>(k.reads.size()); ++unit) {
        glActiveTexture(GL_TEXTURE0 + unit);
        glBindTexture(GL_TEXTURE_2D, names[k.reads[unit]]);
    }
    glActiveTexture(GL_TEXTURE0);

    const bool several = k.writes.size() > 1;
    if (!several) {
        if (!targets[k.writes[0]]->BindForDrawing()) return;
    } else {
        if (!impl_->framebuffer.Live()) {
            GLuint id = 0;
            glGenFramebuffers(1, &id);
            impl_->framebuffer.Set(id);
        }
        gl::BindFramebuffer(impl_->framebuffer.id);
        GLenum buffers[MaxOutputs] = {};
        for (int i = 0; i < static_cast<int>(k.writes.size()); ++i) {
            glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0 + i, GL_TEXTURE_2D,
                                   names[k.writes[i]], 0);
            buffers[i] = GL_COLOR_ATTACHMENT0 + i;
        }
        glDrawBuffers(static_cast<GLsizei>(k.writes.size()), buffers);
    }
    impl_->Draw(d.width, d.height, std::max(d.groupsZ, 1), k.zLocation);
    if (several) {
        // Leave no texture attached, so one freed later is not kept alive by the framebuffer.
        for (int i = 0; i < static_cast<int>(k.writes.size()); ++i)
            glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0 + i, GL_TEXTURE_2D, 0, 0);
    }
}

void GlComputeBackend::Copy(const ComputeTexture& source, ComputeTexture& destination) {
    Impl::Kernel& k = impl_->copyKernel;
    if (!impl_->Ready(k)) return;
    const std::shared_ptr<RenderTexture> from = Target(source);
    const std::shared_ptr<RenderTexture> to = Target(destination);
    if (!from || !to) {
        Log::Warning("compute: %s cannot put a texture on the GPU; copy skipped", k.name.c_str());
        return;
    }
    const GLuint name = from->NativeTexture();
    to->NativeTexture();
    gl::UseProgram(k.program.id);
    glActiveTexture(GL_TEXTURE0);
    glBindTexture(GL_TEXTURE_2D, name);
    if (!to->BindForDrawing()) return;
    impl_->Draw(destination.Width(), destination.Height(), 1, -1);
}

void GlComputeBackend::Flush() {
    if (GraphicsDevice::Available()) glFinish();
}

} // namespace jm
