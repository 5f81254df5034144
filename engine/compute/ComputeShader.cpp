/*
 * Resolves names and checks bindings on the caller's side, then hands the backend one flat
 * ComputeDispatch. The constructor sizes the value and binding tables from the program and loads
 * it into the backend. The setters only store into those tables, so what they change takes effect
 * at the next Dispatch, which gathers the tables, checks the textures and clips the grid. A failed
 * load leaves loaded_ false: Dispatch and CopyTexture then return at once, while the setters and
 * getters go on working. Misuse is logged and ignored.
 */
#include "engine/compute/ComputeShader.h"

#include "engine/core/Log.h"

#include <algorithm>
#include <cassert>

namespace jm {
namespace {

// Linear scan that returns the first match, so with duplicate names only the first one can be
// reached.
template <typename List> int IndexOf(const List& names, std::string_view name) {
    for (std::size_t i = 0; i < names.size(); ++i)
        if (names[i] == name) return static_cast<int>(i);
    return -1;
}

} // namespace

// program_ is filled before backend_ loads it, and the tables are sized here once. Every value
// starts at zero and every binding starts empty, so each kernel needs its textures set before its
// first dispatch.
ComputeShader::ComputeShader(ComputeProgram program, std::unique_ptr<IComputeBackend> backend)
    : program_(std::move(program)), backend_(std::move(backend)) {
    assert(backend_ && "ComputeShader: a backend is required");
    floats_.assign(program_.floats.size(), 0.0f);
    vectors_.assign(program_.vectors.size(), Vector4(0.0f));
    textures_.resize(program_.kernels.size());
    bool valid = true;
    for (std::size_t k = 0; k < program_.kernels.size(); ++k) {
        const ComputeKernelDesc& kernel = program_.kernels[k];
        // ComputeDispatch and ComputeKernelArgs are filled by binding index, and the args arrays
        // hold MaxTextures entries; a longer list would run past their end.
        if (kernel.textures.size() > static_cast<std::size_t>(ComputeKernelArgs::MaxTextures)) {
            Log::Error("compute: %s.%s has %zu textures, more than %d", program_.name.c_str(),
                       kernel.name.c_str(), kernel.textures.size(), ComputeKernelArgs::MaxTextures);
            valid = false;
        }
        textures_[k].resize(kernel.textures.size());
    }
    // The order of the tests matters: a program with too many textures never reaches the backend,
    // and a missing backend is not called.
    loaded_ = valid && backend_ && backend_->Load(program_);
    if (!loaded_)
        Log::Error("compute: %s cannot run on the %s backend; its dispatches will do nothing",
                   program_.name.c_str(), backend_ ? backend_->Name() : "missing");
}

ComputeShader::~ComputeShader() = default;

int ComputeShader::FindKernel(std::string_view name) const {
    for (std::size_t k = 0; k < program_.kernels.size(); ++k)
        if (program_.kernels[k].name == name) return static_cast<int>(k);
    // A string_view need not end in a zero byte, so the length is passed as the precision (%.*s).
    Log::Warning("compute: %s has no kernel \"%.*s\"", program_.name.c_str(), static_cast<int>(name.size()),
                 name.data());
    return -1;
}

int ComputeShader::FindFloat(std::string_view name) const {
    const int i = IndexOf(program_.floats, name);
    if (i < 0)
        Log::Warning("compute: %s has no float \"%.*s\"", program_.name.c_str(),
                     static_cast<int>(name.size()), name.data());
    return i;
}

int ComputeShader::FindVector(std::string_view name) const {
    const int i = IndexOf(program_.vectors, name);
    if (i < 0)
        Log::Warning("compute: %s has no vector \"%.*s\"", program_.name.c_str(),
                     static_cast<int>(name.size()), name.data());
    return i;
}

// Changes only the shader's own copy. An unknown name is logged by FindFloat and nothing is
// stored.
void ComputeShader::SetFloat(std::string_view name, float value) {
    if (const int i = FindFloat(name); i >= 0) floats_[i] = value;
}

void ComputeShader::SetVector(std::string_view name, const Vector4& value) {
    if (const int i = FindVector(name); i >= 0) vectors_[i] = value;
}

// An unknown name reads as zero, the same as a float never set; only the logged warning tells them
// apart.
float ComputeShader::GetFloat(std::string_view name) const {
    const int i = FindFloat(name);
    return i >= 0 ? floats_[i] : 0.0f;
}

Vector4 ComputeShader::GetVector(std::string_view name) const {
    const int i = FindVector(name);
    return i >= 0 ? vectors_[i] : Vector4(0.0f);
}

// A wrong kernel index or name leaves the present bindings as they are, but a texture of the wrong
// format clears its slot. Sizes are not compared here, since textures are bound one at a time;
// Dispatch does that once all are known.
void ComputeShader::SetTexture(int kernelIndex, std::string_view name, ComputeTexture& texture) {
    if (kernelIndex < 0 || kernelIndex >= KernelCount()) {
        Log::Warning("compute: %s has no kernel %d", program_.name.c_str(), kernelIndex);
        return;
    }
    const ComputeKernelDesc& kernel = program_.kernels[kernelIndex];
    int slot = -1;
    // The scan does not stop at a match, so among duplicate names the last binding gets the
    // texture.
    for (std::size_t b = 0; b < kernel.textures.size(); ++b)
        if (kernel.textures[b].name == name) slot = static_cast<int>(b);
    if (slot < 0) {
        Log::Warning("compute: %s.%s has no texture \"%.*s\"", program_.name.c_str(), kernel.name.c_str(),
                     static_cast<int>(name.size()), name.data());
        return;
    }
    const ComputeTextureBinding& binding = kernel.textures[slot];
    const int channels = texture.Channels();
    // For example, a one-channel binding accepts an RGBA16F texture only with acceptsWider;
    // without it, just R32F fits.
    const bool fits = binding.acceptsWider ? channels >= binding.channels : channels == binding.channels;
    if (!fits) {
        Log::Warning("compute: %s.%s texture \"%s\" needs %d channel(s), got a %s texture; left unbound",
                     program_.name.c_str(), kernel.name.c_str(), binding.name.c_str(), binding.channels,
                     ComputeFormatName(texture.Format()));
        // Keeping the earlier texture would let the kernel run on data the caller meant to
        // replace. An empty slot makes Dispatch skip and name the binding instead.
        textures_[kernelIndex][slot].Reset();
        return;
    }
    textures_[kernelIndex][slot] = Ref<ComputeTexture>(&texture);
}

// All checks come before the backend is called, so a refused dispatch leaves no partial work and
// is not counted. On success the count rises by one, whatever groupsZ is.
void ComputeShader::Dispatch(int kernelIndex, int groupsX, int groupsY, int groupsZ) {
    if (!loaded_) return;
    if (kernelIndex < 0 || kernelIndex >= KernelCount()) {
        Log::Warning("compute: %s has no kernel %d to dispatch", program_.name.c_str(), kernelIndex);
        return;
    }
    const ComputeKernelDesc& kernel = program_.kernels[kernelIndex];
    if (groupsX < 1 || groupsY < 1 || groupsZ < 1) {
        Log::Warning("compute: %s.%s dispatched with %d x %d x %d groups; nothing to run",
                     program_.name.c_str(), kernel.name.c_str(), groupsX, groupsY, groupsZ);
        return;
    }

    ComputeDispatch d;
    d.kernelIndex = kernelIndex;
    d.kernel = &kernel;
    // These point at the live tables, which a later SetFloat or SetVector overwrites. A backend
    // that queues the work has to copy the values before its Dispatch returns, as the CPU backend
    // does.
    d.floats = floats_.data();
    d.vectors = vectors_.data();
    d.groupsZ = groupsZ;
    // Widened before multiplying: 300,000,000 groups make 2,400,000,000 threads, more than a
    // 32-bit int holds. The clipping below brings the result back into int range.
    long long width = static_cast<long long>(groupsX) * ThreadsPerGroup;
    long long height = static_cast<long long>(groupsY) * ThreadsPerGroup;

    const auto& bound = textures_[kernelIndex];
    for (std::size_t b = 0; b < bound.size(); ++b) {
        ComputeTexture* texture = bound[b].Get();
        if (!texture) {
            Log::Warning("compute: %s.%s texture \"%s\" is not bound; dispatch skipped",
                         program_.name.c_str(), kernel.name.c_str(), kernel.textures[b].name.c_str());
            return;
        }
        // Slot 0 was stored by the first pass of this loop, so every later texture is compared
        // with it.
        if (b > 0 &&
            (texture->Width() != d.textures[0]->Width() || texture->Height() != d.textures[0]->Height())) {
            Log::Warning("compute: %s.%s textures \"%s\" and \"%s\" differ in size; dispatch skipped",
                         program_.name.c_str(), kernel.name.c_str(), kernel.textures[0].name.c_str(),
                         kernel.textures[b].name.c_str());
            return;
        }
        // Compares each pair of bindings once. Two Read bindings may share a texture; a pair with
        // a Write may not, because rows run in parallel and a reader could see texels already
        // overwritten.
        for (std::size_t other = 0; other < b; ++other) {
            const bool writes = kernel.textures[b].access == TextureAccess::Write ||
                                kernel.textures[other].access == TextureAccess::Write;
            if (writes && d.textures[other] == texture) {
                Log::Warning(
                    "compute: %s.%s binds one texture as \"%s\" and \"%s\" while writing it; dispatch "
                    "skipped",
                    program_.name.c_str(), kernel.name.c_str(), kernel.textures[other].name.c_str(),
                    kernel.textures[b].name.c_str());
                return;
            }
        }
        d.textures[b] = texture;
    }
    // This limit matters for a kernel without textures, which has no image size to clip to.
    width = std::min<long long>(width, ComputeTexture::MaxSize);
    height = std::min<long long>(height, ComputeTexture::MaxSize);
    if (!bound.empty()) {
        // 13 groups along x ask for 104 texels; on a texture 100 wide the kernel gets width 100.
        // With 12 groups it gets 96 and the last four columns stay untouched.
        width = std::min<long long>(width, d.textures[0]->Width());
        height = std::min<long long>(height, d.textures[0]->Height());
    }
    d.width = static_cast<int>(width);
    d.height = static_cast<int>(height);
    // Rows are stepped by the texture's width, not the dispatch's, so the two are passed
    // separately. Without textures the dispatch size stands in for both.
    d.textureWidth = bound.empty() ? d.width : d.textures[0]->Width();
    d.textureHeight = bound.empty() ? d.height : d.textures[0]->Height();

    backend_->Dispatch(d);
    ++dispatchCount_;
}

void ComputeShader::CopyTexture(const ComputeTexture& source, ComputeTexture& destination) {
    if (!loaded_) return;
    if (!source.SameShape(destination)) {
        Log::Warning("compute: %s cannot copy a %dx%d %s texture into a %dx%d %s one", program_.name.c_str(),
                     source.Width(), source.Height(), ComputeFormatName(source.Format()), destination.Width(),
                     destination.Height(), ComputeFormatName(destination.Format()));
        return;
    }
    // Copying a texture onto itself has nothing to do and is not sent to the backend, but it still
    // counts as a copy.
    if (&source != &destination) backend_->Copy(source, destination);
    ++copyCount_;
}

} // namespace jm
