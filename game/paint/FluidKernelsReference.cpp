/*
 * Computes the same solver kernels and dye pass as FluidKernels, one texel at a time. Inputs are
 * read through Field, which clamps coordinates, and Write gives the address of an output texel;
 * the borders therefore come from clamping plus the explicit wall tests in FlowRight, FlowUp and
 * PFinish. Program() passes these functions to FluidKernels::MakeProgram, so kernel names and
 * bindings are shared with the vectorised program. ColorPass runs on the calling thread and does
 * not use the pool it is given.
 */
#include "game/paint/FluidKernelsReference.h"

#include <algorithm>
#include <cmath>

namespace jm {
namespace {

using Args = ComputeKernelArgs;

// A read-only view of one bound texture.
struct Field {
    // Not owned: the texture's data must outlive the view.
    const float* data;
    int stride; // floats per texel
    int width;
    int height;

    // Channel c of texel (x, y), with (x, y) clamped to the texture.
    float operator()(int x, int y, int c) const {
        // Clamping gives Jacobi its repeated edge texels and lets Sample ask for x + 1 in the last
        // column.
        x = std::clamp(x, 0, width - 1);
        y = std::clamp(y, 0, height - 1);
        return data[(static_cast<long>(y) * width + x) * stride + c];
    }
};

Field Read(const Args& a, int slot) {
    return {a.textures[slot], a.stride[slot], a.textureWidth, a.textureHeight};
}

// Address of the first channel of texel (x, y). Unlike Field it does not clamp, so the texel must
// be inside the texture.
float* Write(const Args& a, int slot, int x, int y) {
    return a.textures[slot] + (static_cast<long>(y) * a.textureWidth + x) * a.stride[slot];
}

// Returns h itself, not its inverse, so PSetup and PFinish must test it against 1e-9 before
// dividing.
float Spacing(const Args& a) {
    return a.floats[FluidKernels::DeltaTimeSlot] / static_cast<float>(a.textureWidth);
}

// Channel c of `f` sampled bilinearly at texel position (px, py), clamped to the texture.
float Sample(const Field& f, float px, float py, int c) {
    // The negated test also sends NaN to 0, which the std::min below would let through.
    if (!(px > 0.0f)) px = 0.0f;
    if (!(py > 0.0f)) py = 0.0f;
    px = std::min(px, static_cast<float>(f.width - 1));
    py = std::min(py, static_cast<float>(f.height - 1));
    const int x = static_cast<int>(std::floor(px));
    const int y = static_cast<int>(std::floor(py));
    const float tx = px - static_cast<float>(x);
    const float ty = py - static_cast<float>(y);
    const float bottom = f(x, y, c) + (f(x + 1, y, c) - f(x, y, c)) * tx;
    const float top = f(x, y + 1, c) + (f(x + 1, y + 1, c) - f(x, y + 1, c)) * tx;
    return bottom + (top - bottom) * ty;
}

Vector2 Centred(int x, int y, int width, int height) {
    // For width 4 the columns sit at -0.375, -0.125, 0.125 and 0.375.
    return {(x + 0.5f) / static_cast<float>(width) - 0.5f, (y + 0.5f) / static_cast<float>(height) - 0.5f};
}

void Advect(const Args& a, int rowBegin, int rowEnd) {
    const Field u = Read(a, FluidKernels::AdvectUIn);
    const float dt = a.floats[FluidKernels::DeltaTimeSlot];
    for (int y = rowBegin; y < rowEnd; ++y) {
        for (int x = 0; x < a.width; ++x) {
            // Steps back along the velocity, in texels: with dt 0.016, width 256 and velocity 0.5,
            // column 10 samples x = 7.952.
            const float px = x - u(x, y, 0) * dt * u.width;
            const float py = y - u(x, y, 1) * dt * u.height;
            float* out = Write(a, FluidKernels::AdvectWOut, x, y);
            out[0] = Sample(u, px, py, 0);
            out[1] = Sample(u, px, py, 1);
        }
    }
}

void Force(const Args& a, int rowBegin, int rowEnd) {
    const Field w = Read(a, FluidKernels::ForceWIn);
    const Vector4 origin = a.vectors[FluidKernels::ForceOriginSlot];
    const Vector4 force = a.vectors[FluidKernels::ForceVectorSlot];
    // Passed on as it is; Falloff() clamps a negative exponent.
    const float exponent = a.floats[FluidKernels::ForceExponentSlot];
    for (int y = rowBegin; y < rowEnd; ++y) {
        for (int x = 0; x < a.width; ++x) {
            const Vector2 d = Centred(x, y, w.width, w.height) - Vector2(origin.x, origin.y);
            const float weight = FluidKernels::Falloff(d, exponent);
            float* out = Write(a, FluidKernels::ForceWOut, x, y);
            out[0] = w(x, y, 0) + force.x * weight;
            out[1] = w(x, y, 1) + force.y * weight;
        }
    }
}

// x velocity through the right edge of texel (x, y) and y velocity through its top edge; the
// texture's border is a wall.
float FlowRight(const Field& w, int x, int y) {
    // The x >= 0 test is needed because Field would clamp column -1 to column 0 and return its
    // flow instead of the wall's 0.
    return x >= 0 && x < w.width - 1 ? w(x, y, 0) : 0.0f;
}
float FlowUp(const Field& w, int x, int y) {
    // PSetup asks for row -1 below the bottom row, so the lower bound matters here in the same
    // way.
    return y >= 0 && y < w.height - 1 ? w(x, y, 1) : 0.0f;
}

void PSetup(const Args& a, int rowBegin, int rowEnd) {
    const Field w = Read(a, FluidKernels::PSetupWIn);
    const float h = Spacing(a);
    for (int y = rowBegin; y < rowEnd; ++y) {
        for (int x = 0; x < a.width; ++x) {
            const float div =
                FlowRight(w, x, y) - FlowRight(w, x - 1, y) + FlowUp(w, x, y) - FlowUp(w, x, y - 1);
            *Write(a, FluidKernels::PSetupDivWOut, x, y) = h > 1e-9f ? div / h : 0.0f;
            *Write(a, FluidKernels::PSetupPOut, x, y) = 0.0f;
        }
    }
}

void PFinish(const Args& a, int rowBegin, int rowEnd) {
    const Field w = Read(a, FluidKernels::PFinishWIn);
    const Field p = Read(a, FluidKernels::PFinishPIn);
    const float h = Spacing(a);
    for (int y = rowBegin; y < rowEnd; ++y) {
        for (int x = 0; x < a.width; ++x) {
            // In the last column and row the clamped difference is 0, but the wall tests below
            // override that component anyway.
            float gx = p(x + 1, y, 0) - p(x, y, 0);
            float gy = p(x, y + 1, 0) - p(x, y, 0);
            // Without a usable spacing the gradient is dropped, as with a zero InverseSpacing.
            if (h > 1e-9f) {
                gx /= h;
                gy /= h;
            } else {
                gx = gy = 0.0f;
            }
            float* out = Write(a, FluidKernels::PFinishUOut, x, y);
            out[0] = x < w.width - 1 ? w(x, y, 0) - gx : 0.0f;
            out[1] = y < w.height - 1 ? w(x, y, 1) - gy : 0.0f;
        }
    }
}

void Jacobi(const Args& a, int rowBegin, int rowEnd, int channels) {
    const Field b = Read(a, FluidKernels::JacobiBIn);
    const Field x = Read(a, FluidKernels::JacobiXIn);
    const float alpha = a.floats[FluidKernels::AlphaSlot];
    const float beta = a.floats[FluidKernels::BetaSlot];
    for (int j = rowBegin; j < rowEnd; ++j) {
        for (int i = 0; i < a.width; ++i) {
            float* out = Write(a, FluidKernels::JacobiXOut, i, j);
            for (int c = 0; c < channels; ++c) {
                // At corner (0, 0) with value 1, right neighbour 2 and upper neighbour 3, the sum
                // is 1 + 2 + 3 + 1 = 7; with b = 0 and Beta 4 the result is 1.75.
                const float sum = x(i - 1, j, c) + x(i + 1, j, c) + x(i, j + 1, c) + x(i, j - 1, c);
                out[c] = (sum + alpha * b(i, j, c)) / beta;
            }
        }
    }
}

// With a wider B texture the stride in Field steps over the other channels, so only the first one
// is read.
void Jacobi1(const Args& a, int rowBegin, int rowEnd) {
    Jacobi(a, rowBegin, rowEnd, 1);
}
void Jacobi2(const Args& a, int rowBegin, int rowEnd) {
    Jacobi(a, rowBegin, rowEnd, 2);
}

} // namespace

const ComputeProgram& FluidKernelsReference::Program() {
    // The order follows the kernel indices of FluidKernels; the names refer to the functions
    // above, not to those constants.
    static const ComputeProgram program = FluidKernels::MakeProgram(
        "FluidSolverReference", {&Advect, &Force, &PSetup, &PFinish, &Jacobi1, &Jacobi2});
    return program;
}

bool FluidKernelsReference::ColorPass(const ComputeTexture& source, const ComputeTexture& velocity,
                                      ComputeTexture& destination, const FluidDye& dye, ThreadPool&) {
    if (!FluidKernels::CheckColorPass(source, velocity, destination)) return false;
    // The strides 4 and 2 are fixed here and hold only because CheckColorPass has passed.
    const Field colour{source.Data(), 4, source.Width(), source.Height()};
    const Field u{velocity.Data(), 2, velocity.Width(), velocity.Height()};
    const float target[4] = {dye.color.r, dye.color.g, dye.color.b, dye.color.a};
    for (int y = 0; y < colour.height; ++y) {
        for (int x = 0; x < colour.width; ++x) {
            const float px = x - u(x, y, 0) * dye.deltaTime * colour.width;
            const float py = y - u(x, y, 1) * dye.deltaTime * colour.height;
            const float weight = FluidKernels::Falloff(
                Centred(x, y, colour.width, colour.height) - dye.forceOrigin, dye.forceExponent);
            float* out = destination.Texel(x, y);
            for (int c = 0; c < 4; ++c) {
                const float value = Sample(colour, px, py, c);
                out[c] = value + (target[c] - value) * weight;
            }
        }
    }
    return true;
}

} // namespace jm
