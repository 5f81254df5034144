// The compute shader's bindings and dispatches on the CPU backend, with a small program of its own:
// binding checks, dispatch counts and extents, and queued batches that must give exactly the results
// of running every dispatch in turn on one thread.

#include "engine/compute/ComputeShader.h"

#include "engine/compute/CpuComputeBackend.h"
#include "support/LogCapture.h"

#include <algorithm>
#include <gtest/gtest.h>
#include <memory>
#include <random>

namespace jm {
namespace {

using Binding = ComputeTextureBinding;
constexpr TextureAccess Read = TextureAccess::Read;
constexpr TextureAccess Write = TextureAccess::Write;

// Clamping makes reads past an edge return the edge texel, so x = -1 reads column 0. The stride is
// the number of floats per texel: in a texture 20 wide with stride 2, texel (3, 1) starts at float
// (20 + 3) * 2 = 46, its first channel.
float At(const ComputeKernelArgs& a, int slot, int x, int y) {
    x = std::clamp(x, 0, a.textureWidth - 1);
    y = std::clamp(y, 0, a.textureHeight - 1);
    return a.textures[slot][(y * a.textureWidth + x) * a.stride[slot]];
}
// Nothing is clamped here, so the caller must stay inside the texture. The result is a reference,
// which lets a kernel assign to the texel or add to it.
float& Out(const ComputeKernelArgs& a, int slot, int x, int y) {
    return a.textures[slot][(y * a.textureWidth + x) * a.stride[slot]];
}

// Out = Value.
void Fill(const ComputeKernelArgs& a, int y0, int y1) {
    // A kernel writes rows y0 up to but not including y1, as all kernels here do, so calls with
    // separate row ranges never write the same texel.
    for (int y = y0; y < y1; ++y)
        for (int x = 0; x < a.width; ++x)
            Out(a, 0, x, y) = a.floats[0];
}
// Out = mean of the four neighbours of In (edges repeat).
void Blur(const ComputeKernelArgs& a, int y0, int y1) {
    // The first and last rows of the range read one row beyond it, which is why the In binding in
    // TestProgram declares a reach of 1.
    for (int y = y0; y < y1; ++y)
        for (int x = 0; x < a.width; ++x)
            Out(a, 1, x, y) =
                0.25f * (At(a, 0, x - 1, y) + At(a, 0, x + 1, y) + At(a, 0, x, y - 1) + At(a, 0, x, y + 1));
}
// Out = In upside down (reads any row).
void Flip(const ComputeKernelArgs& a, int y0, int y1) {
    // The mirror uses the texture's height, not the row range: with 37 rows, row 0 reads row 36.
    // The source row can therefore belong to any other range.
    for (int y = y0; y < y1; ++y)
        for (int x = 0; x < a.width; ++x)
            Out(a, 1, x, y) = At(a, 0, x, a.textureHeight - 1 - y) + a.vectors[0].x;
}
// Out = In * Value (In may be a wider texture: its first channel).
void Scale(const ComputeKernelArgs& a, int y0, int y1) {
    for (int y = y0; y < y1; ++y)
        for (int x = 0; x < a.width; ++x)
            Out(a, 1, x, y) = At(a, 0, x, y) * a.floats[0];
}
// Out += 1, once per slice along z.
void Count(const ComputeKernelArgs& a, int y0, int y1) {
    // Adding instead of assigning makes the number of runs visible in the texel.
    for (int y = y0; y < y1; ++y)
        for (int x = 0; x < a.width; ++x)
            Out(a, 0, x, y) += 1.0f;
}

// These values index the kernels list in TestProgram, so both must keep the same order.
enum { FillKernel, BlurKernel, FlipKernel, ScaleKernel, CountKernel };

ComputeProgram TestProgram() {
    ComputeProgram p;
    p.name = "Test";
    p.floats = {"Value"};
    p.vectors = {"Offset"};
    // A binding's place in its list is the slot its kernel uses, so Blur reads textures[0] and
    // writes textures[1]. The last number of a Read binding is how many rows outside its own range
    // the kernel may read: 1 for Blur, any for Flip, 0 for Scale. A kernel that reads further than
    // it declares could see rows in the wrong state once work is split or queued. The true in
    // Scale's In lets it take a texture with more channels.
    p.kernels = {
        {"Fill", {Binding{"Out", Write, 1}}, &Fill, {}},
        {"Blur", {Binding{"In", Read, 1, false, 1}, Binding{"Out", Write, 1}}, &Blur, {}},
        {"Flip", {Binding{"In", Read, 1, false, Binding::AnyRow}, Binding{"Out", Write, 1}}, &Flip, {}},
        {"Scale", {Binding{"In", Read, 1, true, 0}, Binding{"Out", Write, 1}}, &Scale, {}},
        {"Count", {Binding{"Out", Write, 1}}, &Count, {}},
    };
    return p;
}

// Pairs the test program with a CPU backend on a given pool. The cast in Backend() holds because
// the constructor makes no other kind. The tests declare the pool before the Shader, so the pool
// is destroyed last.
struct Shader {
    explicit Shader(ThreadPool& pool) : shader(TestProgram(), std::make_unique<CpuComputeBackend>(pool)) {}
    CpuComputeBackend& Backend() { return static_cast<CpuComputeBackend&>(shader.Backend()); }
    ComputeShader shader;
};

// The fixed seed gives the same contents on every run, and all channels are filled, not just the
// first.
void Randomise(ComputeTexture& t, unsigned seed) {
    std::mt19937 rng(seed);
    std::uniform_real_distribution<float> value(-1.0f, 1.0f);
    float* p = t.Data();
    for (std::size_t i = 0; i < t.FloatCount(); ++i)
        p[i] = value(rng);
}

// Rounds up to whole groups of 8 texels: 37 needs 5 groups, which reach to 40, 64 needs 8, and a
// side of 3 or 5 needs one.
int Groups(int size) {
    return (size + 7) / 8;
}

// A long chain of dependent dispatches and copies: stencils ping-ponging between two textures,
// reads from any row, per-dispatch float values, a copy, a second texture size in between.
void RunChain(ComputeShader& s, ComputeTexture& a, ComputeTexture& b, ComputeTexture& small, int first,
              int passes) {
    // The group count comes from the width and serves both directions, so a and b must be square.
    const int g = Groups(a.Width());
    // The values set below depend on i, not on the position within this call, so 300 calls of one
    // pass each do the same work as one call of 300 passes.
    for (int i = first; i < first + passes; ++i) {
        s.SetTexture(BlurKernel, "In", a);
        s.SetTexture(BlurKernel, "Out", b);
        s.Dispatch(BlurKernel, g, g, 1);
        // The factor changes from pass to pass between 0.95 and 1.05: pass 0 gives 0.95 and pass 1
        // gives 0.99, as 37 % 11 is 4. A queued dispatch must therefore keep the value it was
        // issued with, not the latest one.
        s.SetFloat("Value", 0.95f + 0.01f * static_cast<float>((i * 37) % 11));
        s.SetTexture(ScaleKernel, "In", b);
        s.SetTexture(ScaleKernel, "Out", a);
        s.Dispatch(ScaleKernel, g, g, 1);
        // Passes 3, 10, 17 and so on. Flip cannot write the texture it reads, so it writes b, and
        // the copy brings the result back to a, where the next pass starts.
        if (i % 7 == 3) {
            s.SetVector("Offset", Vector4(0.001f * i, 0, 0, 0));
            s.SetTexture(FlipKernel, "In", a);
            s.SetTexture(FlipKernel, "Out", b);
            s.Dispatch(FlipKernel, g, g, 1);
            s.CopyTexture(b, a);
        }
        if (i % 11 == 5) {
            // Fill and Scale share Value, so this overwrites the scale factor. The next pass sets
            // the factor again before its own Scale.
            s.SetFloat("Value", static_cast<float>(i));
            s.SetTexture(FillKernel, "Out", small);
            s.Dispatch(FillKernel, Groups(small.Width()), Groups(small.Height()), 1);
        }
    }
}

TEST(ComputeShaderTest, QueuedChainMatchesOneDispatchAtATime) {
    // 37 rows: groups overhang the texture; 600 passes overflow the queue several times.
    for (int size : {37, 64}) {
        ThreadPool single(1);
        ThreadPool four(4);
        Shader reference(single);
        Shader parallel(four);
        Shader shared(ThreadPool::Shared());
        ComputeTexture a0(size, size, ComputeFormat::R32F), b0(size, size, ComputeFormat::R32F);
        ComputeTexture a1(size, size, ComputeFormat::R32F), b1(size, size, ComputeFormat::R32F);
        ComputeTexture a2(size, size, ComputeFormat::R32F), b2(size, size, ComputeFormat::R32F);
        ComputeTexture s0(5, 3, ComputeFormat::R32F), s1(5, 3, ComputeFormat::R32F),
            s2(5, 3, ComputeFormat::R32F);
        Randomise(a0, 1);
        // Only the a textures need equal contents at the start: each b is wholly written by the
        // first Blur before anything reads it.
        a1.CopyFrom(a0);
        a2.CopyFrom(a0);

        // The reference runs every dispatch on its own.
        const int passes = 300;
        for (int i = 0; i < passes; ++i) {
            RunChain(reference.shader, a0, b0, s0, i, 1);
            // Flushing after each pass keeps work from different passes out of the same batch,
            // while the two runs below let the queue build up.
            reference.shader.Flush();
        }
        RunChain(parallel.shader, a1, b1, s1, 0, passes);
        RunChain(shared.shader, a2, b2, s2, 0, passes);

        for (int y = 0; y < size; ++y)
            for (int x = 0; x < size; ++x) {
                // The comparison is exact, with no tolerance: threads and batching may change when
                // a texel is computed, but not the arithmetic or its inputs.
                ASSERT_EQ(a1.Get(x, y).x, a0.Get(x, y).x)
                    << "4 threads, size " << size << " at " << x << "," << y;
                ASSERT_EQ(a2.Get(x, y).x, a0.Get(x, y).x)
                    << "shared pool, size " << size << " at " << x << "," << y;
            }
        // The last pass that fills the small texture is 291 (5 + 26 * 11), so its far corner must
        // hold 291 in both runs.
        EXPECT_EQ(s1.Get(4, 2).x, s0.Get(4, 2).x);
        // The 300 passes issue 300 blurs, 300 scales, 43 flips and 27 fills, 670 dispatches in
        // each run.
        EXPECT_EQ(parallel.shader.DispatchCount(), reference.shader.DispatchCount());
    }
}

TEST(ComputeShaderTest, WorkWaitsInTheQueueUntilATextureIsRead) {
    ThreadPool pool(4);
    Shader s(pool);
    ComputeTexture t(16, 16, ComputeFormat::R32F);
    s.shader.SetFloat("Value", 2.5f);
    s.shader.SetTexture(FillKernel, "Out", t);
    s.shader.Dispatch(FillKernel, 2, 2, 1);
    EXPECT_EQ(s.Backend().Queued(), 1);
    EXPECT_TRUE(t.Pending());
    // Get has to run the queue before it reads. The last texel shows that both groups in each
    // direction were done.
    EXPECT_EQ(t.Get(15, 15).x, 2.5f);
    EXPECT_EQ(s.Backend().Queued(), 0);
    EXPECT_FALSE(t.Pending());
}

// A texture written by one shader's queue and read by another's sees the first one's results.
TEST(ComputeShaderTest, TwoShadersKeepTheirOrder) {
    ThreadPool pool(3);
    // The two share a pool, but each has a backend of its own, so the order between them has to be
    // kept across separate queues.
    Shader first(pool), second(pool);
    ComputeTexture a(24, 24, ComputeFormat::R32F), b(24, 24, ComputeFormat::R32F);
    first.shader.SetFloat("Value", 3.0f);
    first.shader.SetTexture(FillKernel, "Out", a);
    first.shader.Dispatch(FillKernel, 3, 3, 1);
    second.shader.SetFloat("Value", 2.0f);
    second.shader.SetTexture(ScaleKernel, "In", a);
    second.shader.SetTexture(ScaleKernel, "Out", b);
    second.shader.Dispatch(ScaleKernel, 3, 3, 1);
    first.shader.SetFloat("Value", -1.0f);
    first.shader.Dispatch(FillKernel, 3, 3, 1); // overwrites a after the scale has read it
    // 3 * 2 = 6 needs the fill to run before the scale and the second fill after it. Scaling too
    // early would give 0, and overwriting too early would give -2.
    EXPECT_EQ(b.Get(7, 20).x, 6.0f);
    EXPECT_EQ(a.Get(7, 20).x, -1.0f);
}

TEST(ComputeShaderTest, DispatchCoversTheGroupsClippedToTheTexture) {
    ThreadPool pool(2);
    Shader s(pool);
    ComputeTexture t(20, 12, ComputeFormat::R32F);
    s.shader.SetFloat("Value", 1.0f);
    s.shader.SetTexture(FillKernel, "Out", t);
    s.shader.Dispatch(FillKernel, 1, 1, 1);
    // One group covers texels 0 to 7 each way, so (7, 7) is the last one written and its
    // neighbours at 8 keep the zeros of a new texture.
    EXPECT_EQ(t.Get(7, 7).x, 1.0f);
    EXPECT_EQ(t.Get(8, 7).x, 0.0f);
    EXPECT_EQ(t.Get(7, 8).x, 0.0f);
    // The texture bound above stays bound, so only the value has to be set again.
    s.shader.SetFloat("Value", 4.0f);
    s.shader.Dispatch(FillKernel, 100, 100, 1); // far more threads than texels
    EXPECT_EQ(t.Get(19, 11).x, 4.0f);
    EXPECT_EQ(s.shader.DispatchCount(), 2);
}

TEST(ComputeShaderTest, EverySliceAlongZRuns) {
    ThreadPool pool(2);
    Shader s(pool);
    ComputeTexture t(8, 8, ComputeFormat::R32F);
    s.shader.SetTexture(CountKernel, "Out", t);
    // Three groups along z run the kernel three times over the same texels, giving 0 + 3 = 3, yet
    // they count as one dispatch.
    s.shader.Dispatch(CountKernel, 1, 1, 3);
    EXPECT_EQ(t.Get(3, 3).x, 3.0f);
    EXPECT_EQ(s.shader.DispatchCount(), 1);
}

TEST(ComputeShaderTest, WiderTextureWhereTheBindingAllowsIt) {
    ThreadPool pool(2);
    Shader s(pool);
    ComputeTexture rg(8, 8, ComputeFormat::RG32F), out(8, 8, ComputeFormat::R32F);
    // The 100 in the second channel is a marker: the result must be 3 * 2 = 6, so a wrong stride
    // or channel would show.
    rg.Set(2, 5, Vector4(3.0f, 100.0f, 0, 0));
    s.shader.SetFloat("Value", 2.0f);
    s.shader.SetTexture(ScaleKernel, "In", rg);
    s.shader.SetTexture(ScaleKernel, "Out", out);
    s.shader.Dispatch(ScaleKernel, 1, 1, 1);
    EXPECT_EQ(out.Get(2, 5).x, 6.0f);
}

// Each faulty binding logs a warning and its dispatch does nothing and is not counted.
TEST(ComputeShaderTest, FaultyBindingsSkipTheDispatch) {
    ThreadPool pool(2);
    Shader s(pool);
    ComputeTexture a(8, 8, ComputeFormat::R32F), other(16, 16, ComputeFormat::R32F);
    ComputeTexture rg(8, 8, ComputeFormat::RG32F);
    // The capture keeps its lines until Clear, so each check below looks for text that no earlier
    // step has logged.
    test::LogCapture log;

    s.shader.SetTexture(BlurKernel, "In", a);
    s.shader.Dispatch(BlurKernel, 1, 1, 1);
    EXPECT_TRUE(log.Contains("\"Out\" is not bound"));

    // The channel count is checked when the texture is bound, so the message is there before the
    // dispatch.
    s.shader.SetTexture(BlurKernel, "Out", rg); // a two-channel texture where one is wanted
    EXPECT_TRUE(log.Contains("needs 1 channel(s), got a RG32F texture"));
    s.shader.Dispatch(BlurKernel, 1, 1, 1);

    // In is still the 8 x 8 texture, so Out at 16 x 16 does not match it.
    s.shader.SetTexture(BlurKernel, "Out", other);
    s.shader.Dispatch(BlurKernel, 1, 1, 1);
    EXPECT_TRUE(log.Contains("differ in size"));

    s.shader.SetTexture(BlurKernel, "Out", a); // reading and writing the same texture
    s.shader.Dispatch(BlurKernel, 1, 1, 1);
    EXPECT_TRUE(log.Contains("while writing it"));

    {
        // The texture dies while bound. The binding has to go with it, or the next dispatch would
        // write through a dangling pointer.
        ComputeTexture gone(8, 8, ComputeFormat::R32F);
        s.shader.SetTexture(BlurKernel, "Out", gone);
    }
    // The same message was logged at the start of the test and would satisfy the check below by
    // itself.
    log.Clear();
    s.shader.Dispatch(BlurKernel, 1, 1, 1);
    EXPECT_TRUE(log.Contains("\"Out\" is not bound"));

    s.shader.SetTexture(BlurKernel, "Out", other);
    // In and Out are now the same texture, which is a fault too, but the empty group count must
    // still be reported.
    s.shader.SetTexture(BlurKernel, "In", other);
    s.shader.Dispatch(BlurKernel, 0, 1, 1);
    EXPECT_TRUE(log.Contains("0 x 1 x 1 groups"));
    s.shader.Dispatch(7, 1, 1, 1);
    EXPECT_TRUE(log.Contains("no kernel 7"));

    // None of the seven dispatches above may count.
    EXPECT_EQ(s.shader.DispatchCount(), 0);
}

TEST(ComputeShaderTest, UnknownNamesAreLogged) {
    ThreadPool pool(1);
    Shader s(pool);
    ComputeTexture t(8, 8, ComputeFormat::R32F);
    test::LogCapture log;
    EXPECT_EQ(s.shader.FindKernel("Flip"), FlipKernel);
    EXPECT_EQ(s.shader.FindKernel("Nope"), -1);
    s.shader.SetFloat("Valeu", 1.0f);
    s.shader.SetVector("Ofset", Vector4(1.0f));
    // Other kernels do have an "In", but texture names are looked up within the given kernel, and
    // Fill has only "Out".
    s.shader.SetTexture(FillKernel, "In", t);
    // One line for each of the four wrong names, and none for the lookup of "Flip" that succeeds.
    EXPECT_EQ(log.Lines().size(), 4u);
    EXPECT_TRUE(log.Contains("no kernel \"Nope\""));
    EXPECT_TRUE(log.Contains("no float \"Valeu\""));
    EXPECT_TRUE(log.Contains("no vector \"Ofset\""));
    EXPECT_TRUE(log.Contains("Test.Fill has no texture \"In\""));
}

TEST(ComputeShaderTest, ProgramWithoutCpuKernelDispatchesNothing) {
    ComputeProgram program = TestProgram();
    // One kernel without a function is enough to keep the whole program from loading, so even
    // Fill, which still has its function, does nothing below.
    program.kernels[BlurKernel].cpu = nullptr;
    test::LogCapture log;
    ThreadPool pool(1);
    ComputeShader s(program, std::make_unique<CpuComputeBackend>(pool));
    EXPECT_FALSE(s.Loaded());
    EXPECT_TRUE(log.Contains("Test.Blur has no CPU implementation"));
    ComputeTexture t(8, 8, ComputeFormat::R32F);
    s.SetTexture(FillKernel, "Out", t);
    s.Dispatch(FillKernel, 1, 1, 1);
    EXPECT_EQ(s.DispatchCount(), 0);
}

// A texture destroyed with work still queued on it runs that work first (no access after free).
TEST(ComputeShaderTest, DestroyingATextureFinishesItsQueuedWork) {
    ThreadPool pool(4);
    Shader s(pool);
    ComputeTexture kept(32, 32, ComputeFormat::R32F);
    // Held by pointer so that the test can destroy it while work is queued.
    auto temporary = std::make_unique<ComputeTexture>(32, 32, ComputeFormat::R32F);
    s.shader.SetFloat("Value", 5.0f);
    s.shader.SetTexture(FillKernel, "Out", *temporary);
    s.shader.Dispatch(FillKernel, 4, 4, 1);
    // Changing Value here must not reach the fill already queued, which keeps its 5.
    s.shader.SetFloat("Value", 1.0f);
    s.shader.SetTexture(ScaleKernel, "In", *temporary);
    s.shader.SetTexture(ScaleKernel, "Out", kept);
    s.shader.Dispatch(ScaleKernel, 4, 4, 1);
    // Both queued dispatches use this texture, one writing and one reading it, so both must finish
    // before its memory goes. The result in kept is then 5 * 1 = 5.
    temporary.reset();
    EXPECT_EQ(s.Backend().Queued(), 0);
    EXPECT_EQ(kept.Get(31, 0).x, 5.0f);
}

TEST(ComputeTextureTest, ShapeAndContents) {
    ComputeTexture rgba(3, 2, ComputeFormat::RGBA16F);
    EXPECT_EQ(rgba.Channels(), 4);
    // 3 * 2 texels of 4 channels make 24. The contents are held as floats on the CPU even though
    // the format is a 16-bit one.
    EXPECT_EQ(rgba.FloatCount(), 24u);
    EXPECT_EQ(rgba.Get(2, 1), Vector4(0.0f));
    rgba.Fill(Vector4(1, 2, 3, 4));
    rgba.Set(1, 1, Vector4(5, 6, 7, 8));
    EXPECT_EQ(rgba.Get(0, 0), Vector4(1, 2, 3, 4));
    EXPECT_EQ(rgba.Get(1, 1), Vector4(5, 6, 7, 8));
    EXPECT_EQ(rgba.Texel(1, 1)[3], 8.0f);

    ComputeTexture r(3, 2, ComputeFormat::R32F);
    r.Set(0, 1, Vector4(9, 9, 9, 9));
    // A one-channel texture stores only x of what is set, and the missing channels read back as 0.
    EXPECT_EQ(r.Get(0, 1), Vector4(9, 0, 0, 0));
}

TEST(ComputeTextureTest, BadSizesAndCopiesAreLogged) {
    test::LogCapture log;
    ComputeTexture empty(0, -3, ComputeFormat::R32F);
    // A side of zero or less becomes 1, so the texture still has a texel, while the message quotes
    // the size that was asked for.
    EXPECT_EQ(empty.Width(), 1);
    EXPECT_EQ(empty.Height(), 1);
    EXPECT_TRUE(log.Contains("texture size 0x-3"));

    ComputeTexture a(4, 4, ComputeFormat::R32F), b(4, 4, ComputeFormat::RG32F);
    a.Fill(Vector4(2.0f));
    // Equal sizes are not enough: the formats differ, so the copy is refused and b keeps its
    // zeros.
    b.CopyFrom(a);
    EXPECT_TRUE(log.Contains("cannot copy a 4x4 R32F texture into a 4x4 RG32F one"));
    EXPECT_EQ(b.Get(0, 0), Vector4(0.0f));
}

} // namespace
} // namespace jm
