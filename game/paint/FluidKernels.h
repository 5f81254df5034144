#pragma once
// The painter's two GPU programs, on the CPU: the velocity solver (six compute kernels of the Stable
// Fluids method) and the dye pass of the colour shader (its pass 0).
//
// Grid and units. Every kernel works on a W x H grid (the painter's is R x R) in centred texture
// coordinates: texel (x, y) sits at ((x + 0.5) / W - 0.5, (y + 0.5) / H - 0.5), so the texture spans
// -0.5..0.5 on each axis and (0, 0) is its centre. Velocity is in those units per second: the whole
// texture is 1 wide, so a texel moves u * dt * W texels per frame.
//
// The kernels (by index):
//   Advect   W_out(p) = U_in sampled bilinearly at p - u(p) * dt (in texels: p - u * dt * W), where
//            u = U_in(p); sample positions are clamped to the texture.
//   Force    W_out = W_in + ForceVector.xy * Falloff(p - ForceOrigin.xy, ForceExponent).
//   PSetup   DivW_out = divergence of W_in; P_out = 0.
//   Jacobi1  X1_out = (sum of the 4 neighbours in X1_in + Alpha * B1_in) / Beta.
//   Jacobi2  X2_out = the same, per channel, for two channels.
//   PFinish  U_out = W_in - gradient of P_in.
// Jacobi neighbours outside the texture repeat the edge texel (zero normal gradient of pressure).
// Divergence and gradient are the staggered pair that makes the projection exact: the x velocity of
// texel x stands for the flow through its right edge (x + 1/2), the y velocity for its top edge, and
// the texture's border is a wall with no flow through it:
//   div(x, y)  = (u(x, y) - u(x - 1, y) + v(x, y) - v(x, y - 1)) / h, with u = 0 at x = -1 and W - 1,
//                v = 0 at y = -1 and H - 1,
//   grad(x, y) = (p(x + 1, y) - p(x, y), p(x, y + 1) - p(x, y)) / h, and PFinish writes 0 for u in the
//                last column and v in the top row (the wall).
// With Alpha = -h^2 and Beta = 4 the pressure solve converges to div(U_out) = 0 exactly. h is the
// solver's grid spacing DeltaTime / W (the painter's pressure Alpha is -(DeltaTime / R)^2); a zero
// DeltaTime leaves the projection out.
// "Time" is bound for every kernel; none of these uses it.
//
// The dye pass advects the colour the same way as Advect and then blends it towards the dye colour:
//   out(p) = lerp(colour sampled at p - u(p) * dt, dye colour, Falloff(p - origin, exponent)).
//
// Kernels write only their own rows and read their inputs, so the CPU backend runs each one over row
// bands in parallel. Loops run over flat arrays with the edges peeled off, so the compiler vectorises
// the interiors.

#include "engine/compute/ComputeProgram.h"
#include "engine/compute/ComputeTexture.h"
#include "engine/compute/ThreadPool.h"

#include <array>

namespace jm {

// Values of one dye pass (the colour shader's bindings).
struct FluidDye {
    Vector2 forceOrigin{0.0f}; // "_ForceOrigin": centred texture coordinates
    float forceExponent = 0;   // "_ForceExponent"
    Color color;               // "_Color"
    float deltaTime = 0;       // frame time in seconds (the engine's built-in time of every shader)
};

// A dye pass: `destination` = the dye pass over `source` along `velocity` (all the same size; colour
// textures RGBA16F, velocity RG32F, destination not the source); false (logged, nothing written) if
// the textures do not fit.
using FluidColorPass = bool (*)(const ComputeTexture& source, const ComputeTexture& velocity,
                                ComputeTexture& destination, const FluidDye& dye, ThreadPool& pool);

class FluidKernels {
public:
    // Kernel indices, in the order the painter addresses them.
    static constexpr int Advect = 0;
    static constexpr int Force = 1;
    static constexpr int PSetup = 2;
    static constexpr int PFinish = 3;
    static constexpr int Jacobi1 = 4;
    static constexpr int Jacobi2 = 5;
    static constexpr int KernelCount = 6;

    // Float and vector slots of the program, in declaration order.
    enum FloatSlot { TimeSlot, DeltaTimeSlot, AlphaSlot, BetaSlot, ForceExponentSlot };
    enum VectorSlot { ForceOriginSlot, ForceVectorSlot };
    // Texture slots of each kernel, in binding order.
    enum AdvectSlot { AdvectUIn, AdvectWOut };
    enum ForceSlot { ForceWIn, ForceWOut };
    enum PSetupSlot { PSetupWIn, PSetupDivWOut, PSetupPOut };
    enum PFinishSlot { PFinishWIn, PFinishPIn, PFinishUOut };
    enum JacobiSlot { JacobiBIn, JacobiXIn, JacobiXOut };

    // The falloff is 0 beyond this distance from the origin along either axis (twice the texture's
    // size, so it never cuts a falloff around a point of the texture) ...
    static constexpr float FalloffRange = 2.0f;
    // ... and weights below this count as 0: invisible, and it keeps denormal floats out of the field.
    static constexpr float FalloffFloor = 1e-6f;

    // Weight of the force and the dye at offset `d` from the origin: exp(-exponent * |d|^2), 1 at the
    // origin and shrinking faster the larger the exponent (a negative exponent counts as 0).
    static float Falloff(Vector2 d, float exponent);

    // The velocity solver, vectorised kernels; runs on a ComputeShader of any CPU backend.
    static const ComputeProgram& Program();
    // The solver's program with the given CPU implementation of each kernel (same names and bindings).
    static ComputeProgram MakeProgram(const char* name, const std::array<CpuKernel, KernelCount>& kernels);

    // The dye pass, vectorised, split over `pool` by rows.
    static bool ColorPass(const ComputeTexture& source, const ComputeTexture& velocity,
                          ComputeTexture& destination, const FluidDye& dye, ThreadPool& pool);
    // Checks the textures of a dye pass; logs and returns false when they cannot be used.
    static bool CheckColorPass(const ComputeTexture& source, const ComputeTexture& velocity,
                               const ComputeTexture& destination);
};

} // namespace jm
