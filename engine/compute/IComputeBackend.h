#pragma once
// The part of a compute shader that runs kernels: the CPU backend (kernels as C++ over float arrays,
// split across a thread pool) or a GPU one. ComputeShader owns one and checks every binding before
// it calls in, so a backend sees only complete, consistent dispatches.

#include "engine/compute/ComputeProgram.h"
#include "engine/compute/ComputeTexture.h"

namespace jm {

// The resolved state of one dispatch.
struct ComputeDispatch {
    int kernelIndex = 0;
    const ComputeKernelDesc* kernel = nullptr;
    ComputeTexture* textures[ComputeKernelArgs::MaxTextures] = {}; // in the kernel's binding order, all set
    const float* floats = nullptr;                                 // in program order
    const Vector4* vectors = nullptr;                              // in program order
    int width = 0; // texels covered: the thread grid clipped to the textures' common size
    int height = 0;
    int textureWidth = 0; // the common size of the bound textures (the thread grid if there are none)
    int textureHeight = 0;
    int groupsZ = 1;
};

class IComputeBackend {
public:
    virtual ~IComputeBackend() = default;

    virtual const char* Name() const = 0;
    // Called once, when the shader is made: prepare every kernel (a GPU backend compiles here).
    // False if the program cannot run on this backend; the shader then logs it and dispatches nothing.
    virtual bool Load(const ComputeProgram& program) = 0;
    // Queues or runs one dispatch; later dispatches and copies see its results, and so does the CPU
    // when it next reads a texture.
    virtual void Dispatch(const ComputeDispatch& dispatch) = 0;
    // Copies the whole of `source` into `destination` (same size and format, checked by the caller),
    // in order with the dispatches.
    virtual void Copy(const ComputeTexture& source, ComputeTexture& destination) = 0;
    // Finishes all queued work.
    virtual void Flush() = 0;
};

} // namespace jm
