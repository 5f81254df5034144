#pragma once
// A compute shader: kernels addressed by index, named float, vector and texture bindings, and 2D
// dispatches of groups of 8 x 8 threads, one thread per texel.
//
// Floats and vectors belong to the whole shader (every kernel sees the last value set); textures are
// bound per kernel. Names are looked up when a value is bound, never per texel, and a dispatch
// allocates nothing. Every bound texture of a kernel must have the same size; a dispatch covers the
// thread grid clipped to that size. A binding that is missing, destroyed, of the wrong format or that
// would have a kernel write a texture it also reads makes the dispatch log a warning and do nothing.
// The work runs on the backend chosen at creation (CPU or GPU), in the order it was issued; it may be
// queued, and reading a texture's contents (or Flush) waits for what is queued. Main thread only.

#include "engine/compute/ComputeProgram.h"
#include "engine/compute/ComputeTexture.h"
#include "engine/compute/IComputeBackend.h"
#include "engine/core/Object.h"

#include <memory>
#include <string_view>
#include <vector>

namespace jm {

class ComputeShader {
public:
    static constexpr int ThreadsPerGroup = 8; // along x and along y

    ComputeShader(ComputeProgram program, std::unique_ptr<IComputeBackend> backend);
    ~ComputeShader();
    ComputeShader(const ComputeShader&) = delete;
    ComputeShader& operator=(const ComputeShader&) = delete;

    const ComputeProgram& Program() const { return program_; }
    IComputeBackend& Backend() { return *backend_; }
    // False when the backend could not load the program (nothing will be dispatched).
    bool Loaded() const { return loaded_; }

    // Index of the kernel with this name; -1 (logged) when there is none.
    int FindKernel(std::string_view name) const;
    int KernelCount() const { return static_cast<int>(program_.kernels.size()); }

    void SetFloat(std::string_view name, float value);
    void SetVector(std::string_view name, const Vector4& value);
    void SetTexture(int kernelIndex, std::string_view name, ComputeTexture& texture);
    float GetFloat(std::string_view name) const;
    Vector4 GetVector(std::string_view name) const;

    // Runs kernel `kernelIndex` over groupsX x groupsY x groupsZ groups of 8 x 8 x 1 threads.
    void Dispatch(int kernelIndex, int groupsX, int groupsY, int groupsZ);
    // Copies the whole of `source` into `destination`, on this shader's backend.
    void CopyTexture(const ComputeTexture& source, ComputeTexture& destination);
    // Finishes every queued dispatch and copy.
    void Flush() { backend_->Flush(); }

    // Dispatches and copies that have run since creation (or the last ResetCounters).
    long DispatchCount() const { return dispatchCount_; }
    long CopyCount() const { return copyCount_; }
    void ResetCounters() { dispatchCount_ = copyCount_ = 0; }

private:
    int FindFloat(std::string_view name) const;
    int FindVector(std::string_view name) const;

    ComputeProgram program_;
    std::unique_ptr<IComputeBackend> backend_;
    bool loaded_ = false;
    std::vector<float> floats_;
    std::vector<Vector4> vectors_;
    std::vector<std::vector<Ref<ComputeTexture>>> textures_; // [kernel][binding]
    long dispatchCount_ = 0;
    long copyCount_ = 0;
};

} // namespace jm
