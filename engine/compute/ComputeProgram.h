#pragma once
// What a compute shader is made of: its named float and vector inputs (shared by all its kernels),
// and its kernels, each with named texture bindings and one implementation per backend.
//
// A CPU kernel is a plain function over rows: it gets raw pointers to the bound textures' floats,
// the program's float and vector values and the size of the dispatch, and processes the rows
// [rowBegin, rowEnd) of the dispatch. Rows are textureWidth texels apart; a kernel that reads
// neighbours clamps them to the texture. The CPU backend calls it on several threads at once with
// disjoint row ranges, so a kernel writes only the rows it was given, and reads of a texture stay
// within the rows its binding declares (`rows` around the row being written). Texels outside the
// dispatch are not written.

#include "engine/math/Math.h"

#include <string>
#include <vector>

namespace jm {

enum class TextureAccess { Read, Write };

struct ComputeTextureBinding {
    static constexpr int AnyRow = -1;

    std::string name;
    TextureAccess access = TextureAccess::Read;
    int channels = 1; // channels the kernel uses
    // A wider texture may be bound (the kernel then uses its first `channels` channels and must
    // step by ComputeKernelArgs::stride); otherwise the texture must have exactly `channels`.
    bool acceptsWider = false;
    // For a Read binding: how far from the row it writes a kernel reads this texture: 0 (the same
    // row), 1 (the rows next to it as well) or AnyRow. Lets the CPU backend run dependent dispatches
    // side by side, each strip of rows waiting only for the strips next to it.
    int rows = AnyRow;
};

struct ComputeKernelArgs {
    static constexpr int MaxTextures = 8;

    float* textures[MaxTextures] = {}; // each binding's data, in the kernel's binding order
    int stride[MaxTextures] = {};      // floats per texel of each bound texture
    const float* floats = nullptr;     // the program's floats, in declaration order
    const Vector4* vectors = nullptr;  // the program's vectors, in declaration order
    int width = 0;                     // texels per row covered by the dispatch
    int height = 0;                    // rows covered by the dispatch
    int textureWidth = 0;              // size shared by every bound texture (row pitch, edge clamping);
    int textureHeight = 0;             // at least width x height
    int z = 0;                         // slice of a dispatch with several groups along z
};

using CpuKernel = void (*)(const ComputeKernelArgs& args, int rowBegin, int rowEnd);

struct ComputeKernelDesc {
    std::string name;
    std::vector<ComputeTextureBinding> textures; // at most ComputeKernelArgs::MaxTextures
    CpuKernel cpu = nullptr;
    // GLSL ES 3.0 fragment shader for the GL backend: one fragment per texel, the Read textures as
    // samplers and the Write textures as its outputs, by binding name; empty until there is one.
    std::string glsl;
};

struct ComputeProgram {
    std::string name;
    std::vector<std::string> floats;  // names for SetFloat
    std::vector<std::string> vectors; // names for SetVector
    std::vector<ComputeKernelDesc> kernels;
};

} // namespace jm
