#pragma once
// One painter frame: the binds and dispatches of the velocity solver, then the dye pass, in the
// painter's fixed order. Shared by the painter component and the benchmark; the component keeps the
// state (buffers, injection flag, quality values) and hands this the values of the frame.
//
// Per frame (R the grid size, G = R / 8 groups per axis, h = dt / R):
//   floats Time, DeltaTime; Advect V1 -> V2; Alpha = dt h^2 / viscosity, Beta = Alpha + 4; copy V2 into
//   V1; Jacobi2 with B2 = V1, `iteration` times V2 -> V3 -> V2; ForceOrigin, ForceExponent, Force
//   V2 -> V3 with ForceVector; PSetup V3 -> divergence in V2, zero pressure in P1; Alpha = -h^2,
//   Beta = 4; Jacobi1 with B1 = V2, `iteration` times P1 -> P2 -> P1; PFinish V3, P1 -> V1.
//   Then the dye pass from colorRT1 into colorRT2 along V1, and the two colour buffers swap.
// That is 4 + 4 * iteration dispatches and one copy. Nothing here allocates. When the viscosity is
// so low that the diffusion cannot move a value (see DiffusionChangesField), its copy and its
// 2 * iteration dispatches are left out: the advected field goes straight on to the force.
// Run does all of it on the CPU. A painter on a GPU compute backend calls SolveVelocity, then draws
// the colour shader's pass 0 itself (with the values of Dye()) and swaps its colour buffers.

#include "engine/compute/ComputeShader.h"
#include "engine/compute/ComputeTexture.h"
#include "engine/compute/ThreadPool.h"
#include "game/paint/FluidKernels.h"

#include <memory>

namespace jm {

// Sizes derived from the requested resolution.
struct FluidGrid {
    int groups = 1;     // thread groups per axis (ThreadCountX = ThreadCountY)
    int resolution = 8; // texels per axis (ResolutionX = ResolutionY): groups * 8

    // (requested + 7) / 8 groups; a request below 8 counts as 8.
    static FluidGrid For(int requestedResolution);
};

// The solver's buffers, all R x R: velocity V1, V2, V3 (two channels) and pressure P1, P2 (one).
// The velocity starts at rest.
struct FluidVelocityBuffers {
    explicit FluidVelocityBuffers(int resolution);
    int Resolution() const { return V1.Width(); }

    ComputeTexture V1, V2, V3;
    ComputeTexture P1, P2;
};

// The two colour buffers of the piece being painted (RGBA16F, R x R); colorRT1 holds the latest colour.
struct FluidColorBuffers {
    explicit FluidColorBuffers(int resolution);
    void Swap() { colorRT1.swap(colorRT2); }

    std::unique_ptr<ComputeTexture> colorRT1, colorRT2;
};

// The painter's values for one frame.
struct FluidFrame {
    float time = 0;            // game time since start, seconds ("Time")
    float deltaTime = 0;       // frame time, seconds ("DeltaTime", and the dye pass's time step)
    float viscosity = 1e-6f;   // viscosity of the diffusion step
    float exponent = 200;      // sharpness of the force and dye falloff
    int iteration = 50;        // Jacobi iteration pairs per solve
    Vector2 input{0.0f};       // injection point, centred texture coordinates
    Vector2 forceVector{0.0f}; // this frame's push (see FluidStep::ForceVector)
    bool injection = false;    // dye is being added at `input`
    Color color;               // the dye colour
};

class FluidStep {
public:
    // Offset of the dye origin while not injecting: far outside the texture, so no dye is added.
    static constexpr float FarAway = 10000000.0f;

    static constexpr int DispatchesPerFrame(int iteration) { return 4 + 4 * (iteration > 0 ? iteration : 0); }

    // The push of a frame: while injecting a random point of the unit disc (`randomInDisc`) *
    // 0.025 * force * dt; else while the secondary pointer button is held (input - previousInput) *
    // force * dt; else zero.
    static Vector2 ForceVector(bool injection, bool secondaryButtonHeld, Vector2 input, Vector2 previousInput,
                               Vector2 randomInDisc, float force, float deltaTime);

    // The diffusion solve's Alpha = dt * h^2 / viscosity (h = dt / R). A viscosity of 0 (no diffusion)
    // would make it infinite and the solve NaN; it is capped at a value where the solve returns its
    // right-hand side unchanged.
    static float DiffusionAlpha(float deltaTime, int resolution, float viscosity);

    // Starting from its right-hand side b, every Jacobi sweep of the diffusion moves a value by at most
    // |neighbours - 4 b| / (Alpha + 4) <= 8 max|b| / Alpha, and the sweeps converge to within that of b.
    // From this Alpha on that is below a float's rounding of the field's largest value (8 * 2^24, about
    // 1.3e8, would do; this keeps a margin), so the solve is left out. The game's viscosities (Alpha well
    // below 100 on its grid) still diffuse; a viscosity of 0 does not.
    static constexpr float StillDiffusionAlpha = 1e9f;
    static bool DiffusionChangesField(float alpha);

    // The dye pass's values: the origin moves FarAway off the texture while not injecting.
    static FluidDye Dye(const FluidFrame& frame);

    // The velocity solver's binds and dispatches on `compute` (a FluidKernels program); V1 then holds
    // the new velocity.
    static void SolveVelocity(ComputeShader& compute, FluidVelocityBuffers& buffers, const FluidFrame& frame);

    // One whole frame on the CPU: the solver, then `colorPass` from colorRT1 into colorRT2 along V1,
    // then the swap (no swap if the pass refused its textures). The colour buffers must be the solver's size.
    static void Run(ComputeShader& compute, FluidVelocityBuffers& buffers, FluidColorBuffers& colors,
                    const FluidFrame& frame, FluidColorPass colorPass = &FluidKernels::ColorPass,
                    ThreadPool& pool = ThreadPool::Shared());
};

} // namespace jm
