/*
 * Computes the fluid solver's velocity steps and the dye pass over bands of rows in flat float
 * arrays. Program() hands MakeProgram one row function per kernel, while ColorPass checks its
 * textures and splits ColorRows over the thread pool. In the solver, the divergence from PSetup is
 * the B input of Jacobi1, and the pressure solved there is what PFinish subtracts as a gradient.
 * PSetup and PFinish share InverseSpacing and the same wall rules, so they must be changed
 * together. Outputs must not overlap inputs, since the pointers are declared __restrict.
 */
#include "game/paint/FluidKernels.h"

#include "engine/core/Log.h"

#include <algorithm>
#include <cmath>
#include <cstddef>

// Index of this file:
//   helpers (spacing, falloff along an axis, bilinear taps)
//   Advect, Force, PSetup, PFinish, Jacobi1/Jacobi2
//   the dye pass
//   the program description

namespace jm {
namespace {

using Args = ComputeKernelArgs;
using std::size_t;

constexpr int FalloffColumns = 1024; // columns whose falloff is tabulated at once (on the stack)

// Kernel entry points get a second, AVX2 build next to the baseline one, picked at load time by the
// processor's features (no build flag needed); everything they call is inlined into each. Not under
// ThreadSanitizer, whose instrumented load-time resolver would run before its runtime is up. Not under clang,
// which cannot combine target_clones with flatten.
#if defined(__GNUC__) && !defined(__clang__) && (defined(__x86_64__) || defined(__i386__)) &&                \
    !defined(__SANITIZE_THREAD__)
#define JM_KERNEL __attribute__((target_clones("avx2", "default"), flatten))
#else
#define JM_KERNEL
#endif

// Index of the first float of texel (x, y) in a row-major texture: At(3, 2, 256, 2) is (2 * 256 +
// 3) * 2 = 1030. The cast comes before the multiplication, so large textures do not overflow int.
// Nothing is clamped; callers must pass coordinates inside the texture.
inline size_t At(int x, int y, int width, int channels) {
    return (static_cast<size_t>(y) * width + x) * channels;
}

// 1 / h, with h = DeltaTime / W the solver's grid spacing; 0 (no projection) for a zero time step.
inline float InverseSpacing(const Args& a) {
    // With DeltaTime 0.016 and W = 256, h is 0.0000625 and the result 16000. A NaN h fails the
    // comparison below and gives 0 as well.
    const float h = a.floats[FluidKernels::DeltaTimeSlot] / static_cast<float>(a.textureWidth);
    return h > 1e-9f ? 1.0f / h : 0.0f;
}

// Falloff factor along one axis: the falloff is the product of the factors of both axes.
inline float AxisFalloff(float d, float exponent) {
    // The axes can be split because exp(-e * dx * dx) * exp(-e * dy * dy) equals exp(-e * (dx * dx
    // + dy * dy)). The exponent must already be clamped to 0 or more; a NaN distance gives 0.
    return std::fabs(d) < FluidKernels::FalloffRange ? std::exp(-exponent * d * d) : 0.0f;
}

// Factors of columns x0 .. x0 + n - 1 of a `width`-wide texture, around `origin`.
void ColumnFalloff(float* out, int x0, int n, int width, float origin, float exponent) {
    const float inv = 1.0f / static_cast<float>(width);
    for (int i = 0; i < n; ++i)
        out[i] = AxisFalloff((x0 + i + 0.5f) * inv - 0.5f - origin, exponent);
}

inline float RowFalloff(int y, int height, float origin, float exponent) {
    return AxisFalloff((y + 0.5f) / static_cast<float>(height) - 0.5f - origin, exponent);
}

inline float Lerp(float a, float b, float t) {
    return a + (b - a) * t;
}

// Bilinear sample of a C-channel texture at texel position (px, py), clamped to the texture.
template <int C>
inline void Bilinear(const float* __restrict texture, int width, int height, float px, float py,
                     float* __restrict out) {
    const float maxX = static_cast<float>(width - 1);
    const float maxY = static_cast<float>(height - 1);
    // Written so that NaN lands on 0 (a comparison with NaN is false).
    px = px > 0.0f ? px : 0.0f;
    // The upper clamps come second, when NaN is already gone. All four must precede the casts to
    // int, because converting a float that does not fit an int is undefined.
    px = px < maxX ? px : maxX;
    py = py > 0.0f ? py : 0.0f;
    py = py < maxY ? py : maxY;
    const int ix = static_cast<int>(px);
    const int iy = static_cast<int>(py);
    const float fx = px - static_cast<float>(ix);
    const float fy = py - static_cast<float>(iy);
    // The offsets to the right and upper neighbours become 0 on the last column and row, so the
    // edge texel is read twice instead of running past the array. With width 4, px = 1.25 mixes
    // columns 1 and 2 at 0.75 to 0.25, while px = 3 reads only column 3.
    const size_t right = ix < width - 1 ? C : 0;
    const size_t up = iy < height - 1 ? static_cast<size_t>(width) * C : 0;
    const float* t = texture + At(ix, iy, width, C);
    for (int c = 0; c < C; ++c) {
        const float bottom = Lerp(t[c], t[c + right], fx);
        const float top = Lerp(t[c + up], t[c + up + right], fx);
        out[c] = Lerp(bottom, top, fy);
    }
}

// --- Advect ----------------------------------------------------------------------------------------

JM_KERNEL void AdvectRows(const Args& a, int rowBegin, int rowEnd) {
    // Input and output must be different textures: a sample can land on any row, also one that
    // another band is writing.
    const float* __restrict u = a.textures[FluidKernels::AdvectUIn];
    float* __restrict w = a.textures[FluidKernels::AdvectWOut];
    const int width = a.textureWidth, height = a.textureHeight;
    const float dt = a.floats[FluidKernels::DeltaTimeSlot];
    // Velocity times these factors is a distance in texels: at DeltaTime 0.016 and width 256, sx
    // is 4.096 and a velocity of 0.5 moves 2.048 texels.
    const float sx = dt * static_cast<float>(width);
    const float sy = dt * static_cast<float>(height);
    for (int y = rowBegin; y < rowEnd; ++y) {
        const float* __restrict row = u + At(0, y, width, 2);
        float* __restrict out = w + At(0, y, width, 2);
        const float fy = static_cast<float>(y);
        // a.width is the number of columns to write and textureWidth the row pitch; addresses must
        // use the latter.
        for (int x = 0; x < a.width; ++x) {
            // Traces backwards to where the fluid came from, so every texel written gets a value.
            // Column 10 at velocity 0.5 and sx 4.096 samples x = 7.952, mostly column 8.
            const float px = static_cast<float>(x) - sx * row[2 * x];
            const float py = fy - sy * row[2 * x + 1];
            Bilinear<2>(u, width, height, px, py, out + 2 * x);
        }
    }
}

// --- Force -----------------------------------------------------------------------------------------

JM_KERNEL void ForceRows(const Args& a, int rowBegin, int rowEnd) {
    const float* __restrict in = a.textures[FluidKernels::ForceWIn];
    float* __restrict out = a.textures[FluidKernels::ForceWOut];
    const int width = a.textureWidth, height = a.textureHeight;
    const Vector4 origin = a.vectors[FluidKernels::ForceOriginSlot];
    const Vector4 force = a.vectors[FluidKernels::ForceVectorSlot];
    // A negative exponent would make the weight grow with distance; clamping it matches Falloff().
    const float exponent = std::max(a.floats[FluidKernels::ForceExponentSlot], 0.0f);
    const float fx = force.x, fy = force.y;
    const float floor = FluidKernels::FalloffFloor;

    float ex[FalloffColumns];
    // Columns are taken in strips, with the rows inside, so that the exp of a column is computed
    // once per band rather than for each texel. A width of 2500 gives strips of 1024, 1024 and
    // 452.
    for (int x0 = 0; x0 < a.width; x0 += FalloffColumns) {
        const int n = std::min(FalloffColumns, a.width - x0);
        ColumnFalloff(ex, x0, n, width, origin.x, exponent);
        for (int y = rowBegin; y < rowEnd; ++y) {
            const float ey = RowFalloff(y, height, origin.y, exponent);
            const float* __restrict src = in + At(x0, y, width, 2);
            float* __restrict dst = out + At(x0, y, width, 2);
            for (int i = 0; i < n; ++i) {
                float weight = ex[i] * ey;
                // The floor applies to the product, as in Falloff(), not to the single factors:
                // 0.0001 * 0.001 = 0.0000001 is below 0.000001 and becomes 0.
                weight = weight < floor ? 0.0f : weight;
                dst[2 * i] = src[2 * i] + fx * weight;
                dst[2 * i + 1] = src[2 * i + 1] + fy * weight;
            }
        }
    }
}

// --- PSetup ----------------------------------------------------------------------------------------

// S: floats per texel of the divergence texture (0: given at run time).
template <int S> void PSetupRows(const Args& a, int rowBegin, int rowEnd) {
    const float* __restrict w = a.textures[FluidKernels::PSetupWIn];
    float* __restrict div = a.textures[FluidKernels::PSetupDivWOut];
    float* __restrict p = a.textures[FluidKernels::PSetupPOut];
    const int stride = S > 0 ? S : a.stride[FluidKernels::PSetupDivWOut];
    const int width = a.textureWidth, height = a.textureHeight;
    const float invH = InverseSpacing(a);
    const int last = width - 1;

    for (int y = rowBegin; y < rowEnd; ++y) {
        const float* __restrict row = w + At(0, y, width, 2);
        // v of the row below, or (on the bottom row, the wall) nothing; v of the top row is the wall.
        const float* __restrict below = y > 0 ? row - static_cast<size_t>(width) * 2 : row;
        // On the bottom row `below` points at the row itself merely to keep the read inside the
        // texture; this mask cancels the value. Likewise topMask drops v of the top row, which
        // keeps branches out of the loop.
        const float belowMask = y > 0 ? 1.0f : 0.0f;
        const float topMask = y < height - 1 ? 1.0f : 0.0f;
        float* __restrict d = div + static_cast<size_t>(y) * width * stride;
        float* __restrict pr = p + static_cast<size_t>(y) * width;

        // Handles a texel in the first or last column, where one of the horizontal flows is the
        // wall and counts as 0. In a texture one column wide both do.
        auto edge = [&](int x) {
            const float uRight = x < last ? row[2 * x] : 0.0f;
            const float uLeft = x > 0 ? row[2 * x - 2] : 0.0f;
            const float dv = row[2 * x + 1] * topMask - below[2 * x + 1] * belowMask;
            d[x * stride] = (uRight - uLeft + dv) * invH;
            pr[x] = 0.0f;
        };
        edge(0);
        // With width 8 and a.width 8 the interior is columns 1 to 6, and column 7 is left to
        // edge(last). With a.width 5 it is columns 1 to 4, and the last column is not touched.
        const int interiorEnd = std::min(a.width, last);
        for (int x = 1; x < interiorEnd; ++x) {
            const float du = row[2 * x] - row[2 * x - 2];
            const float dv = row[2 * x + 1] * topMask - below[2 * x + 1] * belowMask;
            d[x * stride] = (du + dv) * invH;
            pr[x] = 0.0f;
        }
        if (last > 0 && a.width == width) edge(last);
    }
}

// Picks the row function once per band by the floats per texel of the divergence texture, so
// strides 1 and 2 run with a compile-time constant and others are read at run time.
JM_KERNEL void PSetupDispatch(const Args& a, int rowBegin, int rowEnd) {
    switch (a.stride[FluidKernels::PSetupDivWOut]) {
    case 1:
        PSetupRows<1>(a, rowBegin, rowEnd);
        break;
    case 2:
        PSetupRows<2>(a, rowBegin, rowEnd);
        break;
    default:
        PSetupRows<0>(a, rowBegin, rowEnd);
        break;
    }
}

// --- PFinish ---------------------------------------------------------------------------------------

JM_KERNEL void PFinishRows(const Args& a, int rowBegin, int rowEnd) {
    const float* __restrict w = a.textures[FluidKernels::PFinishWIn];
    const float* __restrict p = a.textures[FluidKernels::PFinishPIn];
    float* __restrict u = a.textures[FluidKernels::PFinishUOut];
    const int width = a.textureWidth, height = a.textureHeight;
    // Must be the same spacing as in PSetupRows, or the solved pressure would not cancel the
    // divergence. When it is 0, the velocity passes through apart from the wall values.
    const float invH = InverseSpacing(a);
    const int last = width - 1;
    // Differences go forward, to x + 1, so column 0 needs no special case here; only the last
    // column does.
    const int interiorEnd = std::min(a.width, last);

    for (int y = rowBegin; y < rowEnd; ++y) {
        const float* __restrict in = w + At(0, y, width, 2);
        const float* __restrict pr = p + static_cast<size_t>(y) * width;
        float* __restrict out = u + At(0, y, width, 2);
        // The top row is split off because `pu` would point past the end of the texture there.
        if (y < height - 1) {
            const float* __restrict pu = pr + width;
            for (int x = 0; x < interiorEnd; ++x) {
                out[2 * x] = in[2 * x] - (pr[x + 1] - pr[x]) * invH;
                out[2 * x + 1] = in[2 * x + 1] - (pu[x] - pr[x]) * invH;
            }
            if (a.width == width) {
                out[2 * last] = 0.0f; // the right wall
                out[2 * last + 1] = in[2 * last + 1] - (pu[last] - pr[last]) * invH;
            }
        } else { // the top wall
            for (int x = 0; x < interiorEnd; ++x) {
                out[2 * x] = in[2 * x] - (pr[x + 1] - pr[x]) * invH;
                out[2 * x + 1] = 0.0f;
            }
            if (a.width == width) out[2 * last] = out[2 * last + 1] = 0.0f;
        }
    }
}

// --- Jacobi1 / Jacobi2 -----------------------------------------------------------------------------

// One row of a Jacobi relaxation of a C-channel field; BS: floats per texel of the B texture (0: given
// at run time, `bStride`).
template <int C, int BS>
inline void JacobiRow(const float* __restrict centre, const float* __restrict up,
                      const float* __restrict down, const float* __restrict b, float* __restrict out,
                      int width, int count, int bStride, float alpha, float invBeta) {
    const int bs = BS > 0 ? BS : bStride;
    const int last = width - 1;
    auto edge = [&](int x) {
        const int left = x > 0 ? x - 1 : 0;
        const int right = x < last ? x + 1 : last;
        for (int c = 0; c < C; ++c) {
            const float sum = centre[left * C + c] + centre[right * C + c] + up[x * C + c] + down[x * C + c];
            out[x * C + c] = (sum + alpha * b[x * bs + c]) * invBeta;
        }
    };
    edge(0);
    // Counted in floats, not texels: starting at C skips column 0, and i - C and i + C are the
    // same channel of the neighbouring texels. For C = 2, i = 5 is channel 1 of texel 2 and reads
    // floats 3 and 7.
    const int end = std::min(count, last) * C;
    // With equal strides `b` can be indexed by i directly. Otherwise the index is rebuilt from
    // texel and channel, so C = 1 and bs = 2 read b[2 * i], the first channel.
    if constexpr (BS == C) {
        for (int i = C; i < end; ++i)
            out[i] = (centre[i - C] + centre[i + C] + up[i] + down[i] + alpha * b[i]) * invBeta;
    } else {
        static_assert(C == 1 || BS == 0, "a wider B texture is only read by the one-channel solve");
        for (int i = C; i < end; ++i)
            out[i] =
                (centre[i - C] + centre[i + C] + up[i] + down[i] + alpha * b[(i / C) * bs + i % C]) * invBeta;
    }
    if (last > 0 && count == width) edge(last);
}

template <int C, int BS> void JacobiRows(const Args& a, int rowBegin, int rowEnd) {
    const float* b = a.textures[FluidKernels::JacobiBIn];
    // This is the previous iterate and must stay unchanged during the pass, so `out` has to be
    // another texture.
    const float* x = a.textures[FluidKernels::JacobiXIn];
    float* out = a.textures[FluidKernels::JacobiXOut];
    const int bStride = a.stride[FluidKernels::JacobiBIn];
    const int width = a.textureWidth, height = a.textureHeight;
    const float alpha = a.floats[FluidKernels::AlphaSlot];
    // Beta must not be 0. The reciprocal is taken once, so the loops multiply instead of dividing.
    const float invBeta = 1.0f / a.floats[FluidKernels::BetaSlot];
    const size_t rowFloats = static_cast<size_t>(width) * C;
    for (int y = rowBegin; y < rowEnd; ++y) {
        const float* centre = x + y * rowFloats;
        // At the top and bottom borders the row stands in for its missing neighbour. `up` or
        // `down` then aliases `centre`, which __restrict permits because all three are only read.
        const float* up = y < height - 1 ? centre + rowFloats : centre;
        const float* down = y > 0 ? centre - rowFloats : centre;
        // The start of the B row uses the stride of the bound texture, so BS, when not 0, must
        // equal it.
        JacobiRow<C, BS>(centre, up, down, b + static_cast<size_t>(y) * width * bStride, out + y * rowFloats,
                         width, a.width, bStride, alpha, invBeta);
    }
}

JM_KERNEL void Jacobi1Dispatch(const Args& a, int rowBegin, int rowEnd) {
    switch (a.stride[FluidKernels::JacobiBIn]) {
    case 1:
        JacobiRows<1, 1>(a, rowBegin, rowEnd);
        break;
    case 2:
        JacobiRows<1, 2>(a, rowBegin, rowEnd);
        break;
    default:
        JacobiRows<1, 0>(a, rowBegin, rowEnd);
        break;
    }
}

// There is no choice by stride here: the B texture must have exactly two floats per texel.
JM_KERNEL void Jacobi2Dispatch(const Args& a, int rowBegin, int rowEnd) {
    JacobiRows<2, 2>(a, rowBegin, rowEnd);
}

// --- the dye pass ----------------------------------------------------------------------------------

// The dye pass over rows [rowBegin, rowEnd) of `width` x `height` textures.
JM_KERNEL void ColorRows(const float* __restrict src, const float* __restrict vel, float* __restrict dst,
                         int width, int height, const FluidDye& dye, int rowBegin, int rowEnd) {
    const float sx = dye.deltaTime * static_cast<float>(width);
    const float sy = dye.deltaTime * static_cast<float>(height);
    const float exponent = std::max(dye.forceExponent, 0.0f);
    const float target[4] = {dye.color.r, dye.color.g, dye.color.b, dye.color.a};
    const float floor = FluidKernels::FalloffFloor;

    float ex[FalloffColumns];
    for (int x0 = 0; x0 < width; x0 += FalloffColumns) {
        const int n = std::min(FalloffColumns, width - x0);
        ColumnFalloff(ex, x0, n, width, dye.forceOrigin.x, exponent);
        for (int y = rowBegin; y < rowEnd; ++y) {
            const float ey = RowFalloff(y, height, dye.forceOrigin.y, exponent);
            const float* __restrict v = vel + At(x0, y, width, 2);
            float* __restrict out = dst + At(x0, y, width, 4);
            for (int i = 0; i < n; ++i) {
                const float px = static_cast<float>(x0 + i) - sx * v[2 * i];
                const float py = static_cast<float>(y) - sy * v[2 * i + 1];
                float c[4];
                Bilinear<4>(src, width, height, px, py, c);
                float weight = ex[i] * ey;
                weight = weight < floor ? 0.0f : weight;
                // A weight of 0 leaves the sampled colour as it is, and 0.25 takes a channel from
                // 0.2 towards 1.0 as far as 0.4. Alpha is blended like the rest.
                for (int k = 0; k < 4; ++k)
                    out[4 * i + k] = c[k] + (target[k] - c[k]) * weight;
            }
        }
    }
}

} // namespace

float FluidKernels::Falloff(Vector2 d, float exponent) {
    // Written as a negated test so that a NaN offset gives 0.
    if (!(std::fabs(d.x) < FalloffRange && std::fabs(d.y) < FalloffRange)) return 0.0f;
    // At d = (0.1, 0) with exponent 200 this is exp(-2), about 0.135; at (0.3, 0) it is exp(-18),
    // about 0.000000015, and the floor makes it 0.
    const float weight = std::exp(-std::max(exponent, 0.0f) * (d.x * d.x + d.y * d.y));
    return weight < FalloffFloor ? 0.0f : weight;
}

bool FluidKernels::CheckColorPass(const ComputeTexture& source, const ComputeTexture& velocity,
                                  const ComputeTexture& destination) {
    if (source.Channels() != 4 || destination.Channels() != 4 || velocity.Channels() != 2) {
        Log::Warning("paint: the dye pass needs RGBA16F colour and RG32F velocity textures (got %s, %s, %s)",
                     ComputeFormatName(source.Format()), ComputeFormatName(velocity.Format()),
                     ComputeFormatName(destination.Format()));
        return false;
    }
    if (source.Width() != destination.Width() || source.Height() != destination.Height() ||
        source.Width() != velocity.Width() || source.Height() != velocity.Height()) {
        Log::Warning(
            "paint: the dye pass needs textures of one size (colour %dx%d into %dx%d, velocity %dx%d)",
            source.Width(), source.Height(), destination.Width(), destination.Height(), velocity.Width(),
            velocity.Height());
        return false;
    }
    // Advection reads texels all over the source, so writing in place would feed already blended
    // colours into later samples.
    if (&source == &destination) {
        Log::Warning("paint: the dye pass cannot write the colour texture it reads");
        return false;
    }
    return true;
}

bool FluidKernels::ColorPass(const ComputeTexture& source, const ComputeTexture& velocity,
                             ComputeTexture& destination, const FluidDye& dye, ThreadPool& pool) {
    if (!CheckColorPass(source, velocity, destination)) return false;
    // Data() finishes queued compute work, so it is fetched here, on the calling thread.
    const float* src = source.Data();
    const float* vel = velocity.Data();
    float* dst = destination.Data();
    const int width = source.Width(), height = source.Height();
    // Each band writes its own rows of `dst` and only reads the shared inputs. The lambda holds
    // references to locals, so it relies on ParallelFor returning after the last band is done.
    pool.ParallelFor(height,
                     [&](int begin, int end) { ColorRows(src, vel, dst, width, height, dye, begin, end); });
    return true;
}

ComputeProgram FluidKernels::MakeProgram(const char* name,
                                         const std::array<CpuKernel, KernelCount>& kernels) {
    using B = ComputeTextureBinding;
    constexpr TextureAccess R = TextureAccess::Read;
    constexpr TextureAccess W = TextureAccess::Write;
    ComputeProgram program;
    program.name = name;
    // The order of the names must match FloatSlot and VectorSlot, because the kernels read the
    // values by index.
    program.floats = {"Time", "DeltaTime", "Alpha", "Beta", "ForceExponent"};
    program.vectors = {"ForceOrigin", "ForceVector"};
    program.kernels.resize(KernelCount);
    // Rows each kernel reads around the row it writes: the Jacobi and projection stencils reach the
    // next rows, Advect may fetch from anywhere.
    constexpr int Any = B::AnyRow;
    // The bindings of each kernel must stand in the order of its slot enum, since the row
    // functions pick their textures by that index.
    program.kernels[Advect] = {
        "Advect", {B{"U_in", R, 2, false, Any}, B{"W_out", W, 2}}, kernels[Advect], {}};
    program.kernels[Force] = {"Force", {B{"W_in", R, 2, false, 0}, B{"W_out", W, 2}}, kernels[Force], {}};
    // The divergence goes to the first channel of whatever texture it is given (the painter passes a
    // velocity buffer), and the pressure solve reads it from there.
    program.kernels[PSetup] = {"PSetup",
                               {B{"W_in", R, 2, false, 1}, B{"DivW_out", W, 1, true}, B{"P_out", W, 1}},
                               kernels[PSetup],
                               {}};
    program.kernels[PFinish] = {"PFinish",
                                {B{"W_in", R, 2, false, 0}, B{"P_in", R, 1, false, 1}, B{"U_out", W, 2}},
                                kernels[PFinish],
                                {}};
    // B1_in is marked like DivW_out in PSetup: both may be bound to a texture with more than one
    // channel, and both kernels go by its real stride.
    program.kernels[Jacobi1] = {"Jacobi1",
                                {B{"B1_in", R, 1, true, 0}, B{"X1_in", R, 1, false, 1}, B{"X1_out", W, 1}},
                                kernels[Jacobi1],
                                {}};
    program.kernels[Jacobi2] = {"Jacobi2",
                                {B{"B2_in", R, 2, false, 0}, B{"X2_in", R, 2, false, 1}, B{"X2_out", W, 2}},
                                kernels[Jacobi2],
                                {}};
    return program;
}

const ComputeProgram& FluidKernels::Program() {
    // Built on the first call and shared afterwards; C++ makes this initialisation thread-safe.
    // The functions are listed by kernel index, so PFinish comes before the Jacobi kernels.
    static const ComputeProgram program =
        MakeProgram("FluidSolver", {&AdvectRows, &ForceRows, &PSetupDispatch, &PFinishRows, &Jacobi1Dispatch,
                                    &Jacobi2Dispatch});
    return program;
}

} // namespace jm
