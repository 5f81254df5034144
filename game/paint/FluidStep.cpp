/*
 * Turns one frame's values into the ordered work of a grid fluid solver, then carries the dye
 * along the result. V1 brings last frame's velocity in and takes the new one out, while V2, V3, P1
 * and P2 hold intermediate results. V2 changes meaning halfway, from velocity to divergence. Both
 * Jacobi solves take their coefficients from the same Alpha and Beta, so the order of setting and
 * dispatching matters.
 */
#include "game/paint/FluidStep.h"

#include <algorithm>
#include <cmath>

namespace jm {
namespace {

constexpr float MaxDiffusionAlpha = 1e20f; // (sum + Alpha * b) / (Alpha + 4) is b to float precision

} // namespace

FluidGrid FluidGrid::For(int requestedResolution) {
    const int requested = std::clamp(requestedResolution, 8, ComputeTexture::MaxSize);
    FluidGrid grid;
    // Rounds up to whole groups of 8 texels: a request of 100 gives 107 / 8 = 13 groups and 104
    // texels.
    grid.groups = (requested + 7) / 8;
    grid.resolution = grid.groups * 8;
    return grid;
}

FluidVelocityBuffers::FluidVelocityBuffers(int resolution)
    : V1(resolution, resolution, ComputeFormat::RG32F), V2(resolution, resolution, ComputeFormat::RG32F),
      V3(resolution, resolution, ComputeFormat::RG32F), P1(resolution, resolution, ComputeFormat::R32F),
      P2(resolution, resolution, ComputeFormat::R32F) {}

FluidColorBuffers::FluidColorBuffers(int resolution)
    : colorRT1(std::make_unique<ComputeTexture>(resolution, resolution, ComputeFormat::RGBA16F)),
      colorRT2(std::make_unique<ComputeTexture>(resolution, resolution, ComputeFormat::RGBA16F)) {}

Vector2 FluidStep::ForceVector(bool injection, bool secondaryButtonHeld, Vector2 input, Vector2 previousInput,
                               Vector2 randomInDisc, float force, float deltaTime) {
    if (injection) return randomInDisc * 0.025f * force * deltaTime;
    // A difference of positions, so a held but motionless pointer pushes nothing.
    if (secondaryButtonHeld) return (input - previousInput) * force * deltaTime;
    return Vector2(0.0f);
}

float FluidStep::DiffusionAlpha(float deltaTime, int resolution, float viscosity) {
    const double h = static_cast<double>(deltaTime) / resolution;
    // With dt 0.016, 128 texels and viscosity 1e-6, h is 1.25e-4 and Alpha about 2.5e-4. A
    // negative or NaN viscosity fails the test and takes the cap, like zero.
    const double alpha =
        viscosity > 0.0f ? deltaTime * h * h / viscosity : static_cast<double>(MaxDiffusionAlpha);
    if (!(alpha > 0.0)) return 0.0f; // dt = 0, or NaN
    // The cap is applied in double, before the cast, because a tiny viscosity can push the
    // quotient past what a float holds.
    return static_cast<float>(std::min(alpha, static_cast<double>(MaxDiffusionAlpha)));
}

bool FluidStep::DiffusionChangesField(float alpha) {
    // Written as a negation so that a NaN Alpha counts as diffusing; exactly 1e9 already counts as
    // still.
    return !(alpha >= StillDiffusionAlpha);
}

FluidDye FluidStep::Dye(const FluidFrame& frame) {
    // Near 1e7 neighbouring floats are 1 apart, so an input of 0.2 is rounded away and the origin
    // lands on 1e7 itself.
    const float k = frame.injection ? 0.0f : FarAway;
    FluidDye dye;
    dye.forceOrigin = Vector2(frame.input.x + k, frame.input.y + k);
    dye.forceExponent = frame.exponent;
    dye.color = frame.color;
    dye.deltaTime = frame.deltaTime;
    return dye;
}

void FluidStep::SolveVelocity(ComputeShader& compute, FluidVelocityBuffers& b, const FluidFrame& frame) {
    const int resolution = b.Resolution();
    const int g = (resolution + 7) / 8;
    const float dt = frame.deltaTime;

    compute.SetFloat("Time", frame.time);
    compute.SetFloat("DeltaTime", dt);

    compute.SetTexture(FluidKernels::Advect, "U_in", b.V1);
    compute.SetTexture(FluidKernels::Advect, "W_out", b.V2);
    compute.Dispatch(FluidKernels::Advect, g, g, 1);

    const float h = dt / static_cast<float>(resolution);
    const float alpha = DiffusionAlpha(dt, resolution, frame.viscosity);
    compute.SetFloat("Alpha", alpha);
    compute.SetFloat("Beta", alpha + 4.0f);

    // V1 is only the diffusion's right-hand side here (PFinish writes all of it at the end).
    const bool diffuses = DiffusionChangesField(alpha);
    // The sweeps overwrite V2, so the right-hand side they keep reading needs its own copy.
    if (diffuses) compute.CopyTexture(b.V2, b.V1);
    const int diffusionIterations = diffuses ? frame.iteration : 0;

    compute.SetTexture(FluidKernels::Jacobi2, "B2_in", b.V1);
    // Going there and back in each pass leaves the result in V2 for any count, zero included, so
    // Force can read V2 whether or not diffusion ran.
    for (int i = 0; i < diffusionIterations; ++i) {
        compute.SetTexture(FluidKernels::Jacobi2, "X2_in", b.V2);
        compute.SetTexture(FluidKernels::Jacobi2, "X2_out", b.V3);
        compute.Dispatch(FluidKernels::Jacobi2, g, g, 1);
        compute.SetTexture(FluidKernels::Jacobi2, "X2_in", b.V3);
        compute.SetTexture(FluidKernels::Jacobi2, "X2_out", b.V2);
        compute.Dispatch(FluidKernels::Jacobi2, g, g, 1);
    }

    compute.SetVector("ForceOrigin", Vector4(frame.input.x, frame.input.y, 0.0f, 0.0f));
    compute.SetFloat("ForceExponent", frame.exponent);
    compute.SetTexture(FluidKernels::Force, "W_in", b.V2);
    compute.SetTexture(FluidKernels::Force, "W_out", b.V3);
    compute.SetVector("ForceVector", Vector4(frame.forceVector.x, frame.forceVector.y, 0.0f, 0.0f));
    compute.Dispatch(FluidKernels::Force, g, g, 1);

    // V3 now carries the pushed velocity and stays unwritten until PFinish has read it, which
    // frees V2 for the divergence.
    compute.SetTexture(FluidKernels::PSetup, "W_in", b.V3);
    compute.SetTexture(FluidKernels::PSetup, "DivW_out", b.V2);
    compute.SetTexture(FluidKernels::PSetup, "P_out", b.P1);
    compute.Dispatch(FluidKernels::PSetup, g, g, 1);

    // Replaces the diffusion's values, so it must follow the last Jacobi2 dispatch and precede the
    // first Jacobi1. For dt 0.016 on 128 texels Alpha is about -1.56e-8.
    compute.SetFloat("Alpha", -h * h);
    compute.SetFloat("Beta", 4.0f);

    compute.SetTexture(FluidKernels::Jacobi1, "B1_in", b.V2);
    for (int i = 0; i < frame.iteration; ++i) {
        compute.SetTexture(FluidKernels::Jacobi1, "X1_in", b.P1);
        compute.SetTexture(FluidKernels::Jacobi1, "X1_out", b.P2);
        compute.Dispatch(FluidKernels::Jacobi1, g, g, 1);
        compute.SetTexture(FluidKernels::Jacobi1, "X1_in", b.P2);
        compute.SetTexture(FluidKernels::Jacobi1, "X1_out", b.P1);
        compute.Dispatch(FluidKernels::Jacobi1, g, g, 1);
    }

    compute.SetTexture(FluidKernels::PFinish, "W_in", b.V3);
    compute.SetTexture(FluidKernels::PFinish, "P_in", b.P1);
    compute.SetTexture(FluidKernels::PFinish, "U_out", b.V1);
    compute.Dispatch(FluidKernels::PFinish, g, g, 1);
}

void FluidStep::Run(ComputeShader& compute, FluidVelocityBuffers& buffers, FluidColorBuffers& colors,
                    const FluidFrame& frame, FluidColorPass colorPass, ThreadPool& pool) {
    SolveVelocity(compute, buffers, frame);
    if (colorPass(*colors.colorRT1, buffers.V1, *colors.colorRT2, Dye(frame), pool)) colors.Swap();
}

} // namespace jm
