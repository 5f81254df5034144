// Physical checks of the painter's kernels, each on the vectorised program and on the plain one, and
// the two held to the same results over whole frames.

#include "game/paint/FluidKernels.h"

#include "engine/compute/ComputeShader.h"
#include "engine/compute/CpuComputeBackend.h"
#include "game/paint/FluidKernelsReference.h"
#include "game/paint/FluidStep.h"

#include <algorithm>
#include <cmath>
#include <gtest/gtest.h>
#include <memory>
#include <random>

namespace jm {
namespace {

constexpr float Dt = 1.0f / 60.0f;

// One implementation under test: its compute kernels, and the colour pass, which is a plain
// function outside the compute program.
struct Variant {
    const char* name;
    const ComputeProgram& (*program)();
    FluidColorPass colorPass;
};
// Found by GoogleTest when it prints a parameter; without it a failure would show the struct as
// raw bytes.
void PrintTo(const Variant& v, std::ostream* os) {
    *os << v.name;
}
const Variant Variants[] = {
    {"vectorised", &FluidKernels::Program, &FluidKernels::ColorPass},
    {"reference", &FluidKernelsReference::Program, &FluidKernelsReference::ColorPass},
};

class FluidKernelsTest : public ::testing::TestWithParam<Variant> {
protected:
    // Made anew for each test, so values and textures bound by one test cannot leak into another.
    ComputeShader compute{GetParam().program(), std::make_unique<CpuComputeBackend>(pool)};
    // Static, so the tests share one set of threads and it exists before any fixture is
    // constructed.
    static inline ThreadPool pool{4};
};

// The fixed seed gives both variants the same input and makes a failure repeatable. It fills the
// raw floats, so each channel gets its own value.
void Randomise(ComputeTexture& t, unsigned seed, float low = -1.0f, float high = 1.0f) {
    std::mt19937 rng(seed);
    std::uniform_real_distribution<float> value(low, high);
    float* p = t.Data();
    for (std::size_t i = 0; i < t.FloatCount(); ++i)
        p[i] = value(rng);
}

// Divergence of a velocity field as the projection defines it: x velocity through each texel's
// right edge, y velocity through its top edge, no flow through the border.
float MaxDivergence(const ComputeTexture& w) {
    const int n = w.Width(), m = w.Height();
    // Zero outside the grid and on the last column, whose right edge is the border. In the first
    // column the flow from the left is therefore zero too.
    auto u = [&](int x, int y) { return x >= 0 && x < n - 1 ? w.Get(x, y).x : 0.0f; };
    auto v = [&](int x, int y) { return y >= 0 && y < m - 1 ? w.Get(x, y).y : 0.0f; };
    float worst = 0.0f;
    for (int y = 0; y < m; ++y)
        for (int x = 0; x < n; ++x)
            worst = std::max(worst, std::fabs(u(x, y) - u(x - 1, y) + v(x, y) - v(x, y - 1)));
    // The largest absolute value, in plain differences that are not divided by the texel size.
    return worst;
}

TEST_P(FluidKernelsTest, ProjectionLeavesTheFieldDivergenceFree) {
    // The kernels work in groups of 8 x 8 texels, so 2 groups cover 16; the other tests use 3 for
    // 24 and 4 for 32.
    const int r = 16, g = 2;
    const float h = Dt / r;
    ComputeTexture w(r, r, ComputeFormat::RG32F), div(r, r, ComputeFormat::RG32F),
        u(r, r, ComputeFormat::RG32F);
    ComputeTexture p1(r, r, ComputeFormat::R32F), p2(r, r, ComputeFormat::R32F);
    // A source in the middle plus a swirl: plenty of divergence.
    for (int y = 0; y < r; ++y)
        for (int x = 0; x < r; ++x) {
            // Texel centres, with 0 in the middle of the grid: the first is at 0.5 / 16 - 0.5 =
            // -0.469.
            const float cx = (x + 0.5f) / r - 0.5f, cy = (y + 0.5f) / r - 0.5f;
            // The cx and cy terms each grow by 1/16 per texel, which makes 0.125 of divergence
            // inside the grid. The sine depends only on y and the cosine only on x, so the swirl
            // adds none there.
            w.Set(x, y, Vector4(cx + 0.3f * std::sin(6 * cy), cy - 0.2f * std::cos(5 * cx), 0, 0));
        }
    const float before = MaxDivergence(w);
    // The final check is relative to this value, so it has to be well above zero to mean anything.
    ASSERT_GT(before, 0.05f);

    compute.SetFloat("DeltaTime", Dt);
    compute.SetTexture(FluidKernels::PSetup, "W_in", w);
    compute.SetTexture(FluidKernels::PSetup, "DivW_out", div);
    compute.SetTexture(FluidKernels::PSetup, "P_out", p1);
    compute.Dispatch(FluidKernels::PSetup, g, g, 1);
    // With these two values each Jacobi pass computes (sum of four neighbours - h * h *
    // divergence) / 4, the usual step for a Poisson equation.
    compute.SetFloat("Alpha", -h * h);
    compute.SetFloat("Beta", 4.0f);
    // The right-hand side stays the same for the whole solve, so it is bound once outside the
    // loop.
    compute.SetTexture(FluidKernels::Jacobi1, "B1_in", div);
    // Each round makes two passes, 1200 in all, and leaves the newest pressure in p1. Jacobi
    // removes smooth errors slowly, so far fewer passes would miss the tight limit below.
    for (int i = 0; i < 600; ++i) {
        compute.SetTexture(FluidKernels::Jacobi1, "X1_in", p1);
        compute.SetTexture(FluidKernels::Jacobi1, "X1_out", p2);
        compute.Dispatch(FluidKernels::Jacobi1, g, g, 1);
        // The textures trade places because a pass must read the old values of its neighbours
        // while it writes the new ones.
        compute.SetTexture(FluidKernels::Jacobi1, "X1_in", p2);
        compute.SetTexture(FluidKernels::Jacobi1, "X1_out", p1);
        compute.Dispatch(FluidKernels::Jacobi1, g, g, 1);
    }
    compute.SetTexture(FluidKernels::PFinish, "W_in", w);
    compute.SetTexture(FluidKernels::PFinish, "P_in", p1);
    compute.SetTexture(FluidKernels::PFinish, "U_out", u);
    compute.Dispatch(FluidKernels::PFinish, g, g, 1);

    // Ten thousand times smaller than at the start, not zero, since the solve is iterative and
    // works in floats.
    EXPECT_LT(MaxDivergence(u), 1e-4f * before);
    // The divergence-free part of the field is kept: the swirl is still there.
    EXPECT_GT(std::fabs(u.Get(8, 2).x), 0.05f);
}

TEST_P(FluidKernelsTest, JacobiPassesMatchTheirFormula) {
    const int r = 24;
    // Beta is 4 + alpha, as in a diffusion step. A field that equals its right-hand side is then
    // left unchanged: (4 + 0.7) / 4.7 = 1.
    const float alpha = 0.7f, beta = 4.7f;
    for (int channels : {1, 2}) {
        const int kernel = channels == 1 ? FluidKernels::Jacobi1 : FluidKernels::Jacobi2;
        const ComputeFormat format = channels == 1 ? ComputeFormat::R32F : ComputeFormat::RG32F;
        // The one-channel solve is handed a two-channel right-hand side, as the painter does.
        ComputeTexture b(r, r, ComputeFormat::RG32F), x(r, r, format), out(r, r, format);
        // Different seeds, so mixing up the two inputs in a kernel would change the result.
        Randomise(b, 3);
        Randomise(x, 4);
        compute.SetFloat("Alpha", alpha);
        compute.SetFloat("Beta", beta);
        compute.SetTexture(kernel, channels == 1 ? "B1_in" : "B2_in", b);
        compute.SetTexture(kernel, channels == 1 ? "X1_in" : "X2_in", x);
        compute.SetTexture(kernel, channels == 1 ? "X1_out" : "X2_out", out);
        compute.Dispatch(kernel, 3, 3, 1);
        // Neighbours beyond the border repeat the edge texel: at(-1, j) is at(0, j), so a texel on
        // the left edge counts its own value once.
        auto at = [&](int i, int j) { return x.Get(std::clamp(i, 0, r - 1), std::clamp(j, 0, r - 1)); };
        for (int j = 0; j < r; ++j)
            for (int i = 0; i < r; ++i)
                for (int c = 0; c < channels; ++c) {
                    const float sum = at(i - 1, j)[c] + at(i + 1, j)[c] + at(i, j - 1)[c] + at(i, j + 1)[c];
                    // With one channel, c is only ever 0, so the second channel of b must have no
                    // effect.
                    ASSERT_NEAR(out.Get(i, j)[c], (sum + alpha * b.Get(i, j)[c]) / beta, 1e-6f)
                        << channels << " channel(s) at " << i << "," << j;
                }
    }
}

TEST_P(FluidKernelsTest, AdvectionKeepsAUniformField) {
    const int r = 32;
    ComputeTexture in(r, r, ComputeFormat::RG32F), out(r, r, ComputeFormat::RG32F);
    // Near two of the borders the texels look back to points outside the grid, so this also checks
    // that the edge value is continued there.
    in.Fill(Vector4(0.8f, -1.7f, 0, 0)); // over a frame: 0.4 and 0.9 texels
    compute.SetFloat("DeltaTime", Dt);
    compute.SetTexture(FluidKernels::Advect, "U_in", in);
    compute.SetTexture(FluidKernels::Advect, "W_out", out);
    compute.Dispatch(FluidKernels::Advect, 4, 4, 1);
    for (int y = 0; y < r; ++y)
        for (int x = 0; x < r; ++x)
            ASSERT_EQ(out.Get(x, y), Vector4(0.8f, -1.7f, 0, 0)) << x << "," << y;
}

// A field that moves one texel to the right per frame arrives one texel further on.
TEST_P(FluidKernelsTest, AdvectionCarriesTheFieldAlongItself) {
    const int r = 32;
    ComputeTexture in(r, r, ComputeFormat::RG32F), out(r, r, ComputeFormat::RG32F);
    // 1 / (32 / 60) = 1.875 units per second, which over one frame is 1/32 of the width, or one
    // texel.
    const float oneTexel = 1.0f / (r * Dt);
    in.Fill(Vector4(oneTexel, 0, 0, 0));
    for (int y = 0; y < r; ++y)
        in.Set(10, y, Vector4(oneTexel, 5.0f, 0, 0)); // a marker column
    compute.SetFloat("DeltaTime", Dt);
    compute.SetTexture(FluidKernels::Advect, "U_in", in);
    compute.SetTexture(FluidKernels::Advect, "W_out", out);
    compute.Dispatch(FluidKernels::Advect, 4, 4, 1);
    // Texel 11 looks back along its own velocity, one texel to the left, and finds the marker.
    EXPECT_NEAR(out.Get(11, 7).y, 5.0f, 1e-3f);
    // Texel 10 carries the marker's y velocity of 5, so it looks back about 2.7 texels down as
    // well as one to the left. Column 9 is 0 at any height, so the marker is gone from here.
    EXPECT_NEAR(out.Get(10, 7).y, 0.0f, 1e-3f);
}

TEST_P(FluidKernelsTest, ForcePushesAroundItsOrigin) {
    const int r = 32;
    ComputeTexture in(r, r, ComputeFormat::RG32F), out(r, r, ComputeFormat::RG32F);
    // Texel (16, 16) sits at centred (1/64, 1/64); put the origin there.
    const float c = 0.5f / r;
    compute.SetVector("ForceOrigin", Vector4(c, c, 0, 0));
    compute.SetVector("ForceVector", Vector4(2.0f, -1.0f, 0, 0));
    compute.SetFloat("ForceExponent", 200.0f);
    // This texture is never filled, so the output is the force alone.
    compute.SetTexture(FluidKernels::Force, "W_in", in);
    compute.SetTexture(FluidKernels::Force, "W_out", out);
    compute.Dispatch(FluidKernels::Force, 4, 4, 1);
    // At the origin the distance is 0 and the falloff is exp(0) = 1, so the whole vector arrives.
    EXPECT_NEAR(out.Get(16, 16).x, 2.0f, 1e-5f);
    EXPECT_NEAR(out.Get(16, 16).y, -1.0f, 1e-5f);
    const float nearby = out.Get(19, 16).x; // 3 texels away: exp(-200 * (3/32)^2) = 0.17
    EXPECT_NEAR(nearby, 2.0f * std::exp(-200.0f * (3.0f / 32) * (3.0f / 32)), 1e-4f);
    // The corner is 0.5 away on both axes, which makes the exponent -200 * 0.5 = -100. The result
    // has to be exactly zero there, not just tiny.
    EXPECT_EQ(out.Get(0, 0), Vector4(0.0f));

    // A sharper falloff pushes less at the same distance.
    compute.SetFloat("ForceExponent", 800.0f);
    // The origin, vector and textures stay bound from the first dispatch. With 800 the falloff at
    // 3 texels drops from 0.17 to exp(-7.03), about 0.0009.
    compute.Dispatch(FluidKernels::Force, 4, 4, 1);
    EXPECT_LT(out.Get(19, 16).x, nearby);
}

TEST_P(FluidKernelsTest, FarAwayDyeOriginAddsNoDye) {
    const int r = 32;
    // Left unfilled, so there is no flow and any change in colour could only come from the dye.
    ComputeTexture velocity(r, r, ComputeFormat::RG32F);
    ComputeTexture colour(r, r, ComputeFormat::RGBA16F), out(r, r, ComputeFormat::RGBA16F);
    Randomise(colour, 9, 0.0f, 1.0f);
    FluidFrame frame;
    frame.deltaTime = Dt;
    frame.injection = false;
    frame.color = Color(1, 0, 0, 1);
    // The smaller the exponent, the less distance fades the dye. At 0 the falloff would be exp(0)
    // = 1 wherever the origin lies, so this case shows that distance alone isn't relied on.
    for (float exponent : {200.0f, 1.0f, 0.0f}) {
        frame.exponent = exponent;
        ASSERT_TRUE(GetParam().colorPass(colour, velocity, out, FluidStep::Dye(frame), pool));
        for (int y = 0; y < r; ++y)
            for (int x = 0; x < r; ++x)
                ASSERT_EQ(out.Get(x, y), colour.Get(x, y)) << "exponent " << exponent;
    }

    // Injecting at the centre: texels there move towards the dye colour by the falloff, a corner
    // keeps its own colour.
    frame.injection = true;
    frame.exponent = 200.0f;
    ASSERT_TRUE(GetParam().colorPass(colour, velocity, out, FluidStep::Dye(frame), pool));
    // Three distances on row 16: the weights are about 0.91, 0.28 and 0.003, so the blend is
    // tested near full strength, part way and almost gone.
    for (int x : {16, 18, 21}) {
        const float weight = FluidKernels::Falloff(Vector2((x + 0.5f) / r - 0.5f, 0.5f / r), frame.exponent);
        const Vector4 before = colour.Get(x, 16), after = out.Get(x, 16);
        // Red moves towards the dye's 1 and green towards its 0, both by the same weight.
        EXPECT_NEAR(after.x, before.x + (1.0f - before.x) * weight, 1e-5f) << x;
        EXPECT_NEAR(after.y, before.y * (1.0f - weight), 1e-5f) << x;
    }
    EXPECT_GT(FluidKernels::Falloff(Vector2(0.5f / r, 0.5f / r), frame.exponent), 0.9f);
    EXPECT_EQ(out.Get(0, 0), colour.Get(0, 0));
}

TEST_P(FluidKernelsTest, ColourPassRefusesTexturesThatDoNotFit) {
    ComputeTexture velocity(16, 16, ComputeFormat::RG32F), small(8, 8, ComputeFormat::RGBA16F);
    ComputeTexture colour(16, 16, ComputeFormat::RGBA16F);
    const FluidDye dye;
    // The output is smaller than the colour it should receive.
    EXPECT_FALSE(GetParam().colorPass(colour, velocity, small, dye, pool));
    // The output is also the source, so texels would be overwritten while others still have to
    // read them.
    EXPECT_FALSE(GetParam().colorPass(colour, velocity, colour, dye, pool));
    // Here the formats are swapped: a four-channel texture stands in for the velocity and a
    // two-channel one for the output.
    EXPECT_FALSE(GetParam().colorPass(colour, colour, velocity, dye, pool));
}

// Runs each TEST_P once per variant and puts the variant's name in the test's name, so a failure
// shows which implementation is at fault.
INSTANTIATE_TEST_SUITE_P(Kernels, FluidKernelsTest, ::testing::ValuesIn(Variants),
                         [](const auto& info) { return std::string(info.param.name); });

// Whole frames, stirred and dyed: the vectorised kernels on several threads stay with the plain ones.
TEST(FluidKernelsAgreementTest, VectorisedKernelsMatchTheReferenceOverFrames) {
    // One power of two and one size that is not, so the agreement doesn't hang on a convenient
    // width.
    for (int resolution : {64, 40}) {
        // One thread for the plain kernels; the fast ones use the backend's default.
        ThreadPool single(1);
        ComputeShader reference(FluidKernelsReference::Program(),
                                std::make_unique<CpuComputeBackend>(single));
        ComputeShader fast(FluidKernels::Program(), std::make_unique<CpuComputeBackend>());
        FluidVelocityBuffers refBuffers(resolution), fastBuffers(resolution);
        FluidColorBuffers refColours(resolution), fastColours(resolution);
        Randomise(*refColours.colorRT1, 5, 0.0f, 1.0f);
        // Both sides start from the same colours, so a difference at the end comes from the
        // kernels.
        fastColours.colorRT1->CopyFrom(*refColours.colorRT1);

        FluidFrame frame;
        frame.deltaTime = Dt;
        frame.iteration = 10;
        frame.color = Color(0.1f, 0.9f, 0.3f, 1.0f);
        std::mt19937 rng(11);
        std::uniform_real_distribution<float> unit(-1.0f, 1.0f);
        // The first 8 frames inject; the last 4 let the fluid run on without it. Each frame works
        // on the previous result, so small differences have 12 frames in which to grow.
        for (int f = 0; f < 12; ++f) {
            frame.time += Dt;
            frame.injection = f < 8;
            // The random numbers are drawn once per frame, and both programs are given the same
            // frame object.
            frame.input = Vector2(0.2f * unit(rng), 0.2f * unit(rng));
            frame.forceVector = FluidStep::ForceVector(frame.injection, false, frame.input, frame.input,
                                                       Vector2(unit(rng), unit(rng)) * 0.7f, 300.0f, Dt);
            FluidStep::Run(reference, refBuffers, refColours, frame, &FluidKernelsReference::ColorPass,
                           single);
            FluidStep::Run(fast, fastBuffers, fastColours, frame);
        }

        float speed = 0.0f;
        for (int y = 0; y < resolution; ++y)
            for (int x = 0; x < resolution; ++x) {
                const Vector4 a = refBuffers.V1.Get(x, y), b = fastBuffers.V1.Get(x, y);
                // Measured on the reference field: two fields that are both still would agree as
                // well and prove nothing.
                speed = std::max(speed, std::fabs(a.x) + std::fabs(a.y));
                ASSERT_NEAR(b.x, a.x, 1e-5f) << resolution << " at " << x << "," << y;
                ASSERT_NEAR(b.y, a.y, 1e-5f) << resolution << " at " << x << "," << y;
                const Vector4 ca = refColours.colorRT1->Get(x, y), cb = fastColours.colorRT1->Get(x, y);
                for (int c = 0; c < 4; ++c)
                    ASSERT_NEAR(cb[c], ca[c], 1e-4f) << resolution << " at " << x << "," << y;
            }
        EXPECT_GT(speed, 1e-3f); // the frames did stir the fluid
    }
}

} // namespace
} // namespace jm
