#pragma once
// The painter's kernels and dye pass written the plain way: one texel at a time, every neighbour read
// through a clamped lookup, no threads. Same formulas as FluidKernels (see there); a yardstick for the
// fast kernels' results in tests and for their speed in the benchmark.

#include "game/paint/FluidKernels.h"

namespace jm {

class FluidKernelsReference {
public:
    // The velocity solver with the plain kernels (run it on a one-thread pool to keep it single-threaded).
    static const ComputeProgram& Program();
    // The dye pass, one texel after another on the calling thread (`pool` is not used).
    static bool ColorPass(const ComputeTexture& source, const ComputeTexture& velocity,
                          ComputeTexture& destination, const FluidDye& dye, ThreadPool& pool);
};

} // namespace jm
