// The GL compute backend with a small program of its own, held to the CPU backend's results: named
// floats, vectors and textures, several outputs, dispatch extents, copies, the GPU copies' lifetime,
// the kernel file format and the choice of backend.

#include "engine/compute/GlComputeBackend.h"

#include "engine/compute/ComputeShader.h"
#include "engine/compute/CpuComputeBackend.h"
#include "engine/compute/GlKernelSource.h"
#include "engine/render/GraphicsDevice.h"
#include "engine/render/Material.h"
#include "engine/render/RenderTexture.h"
#include "support/GLTest.h"
#include "support/LogCapture.h"

#include <cmath>
#include <gtest/gtest.h>
#include <memory>

namespace jm {
namespace {

using Binding = ComputeTextureBinding;
constexpr TextureAccess Read = TextureAccess::Read;
constexpr TextureAccess Write = TextureAccess::Write;

// Scale: Out = In * Gain + Offset.xy, sampled at the texel (x - 1, y) clamped (a neighbour read).
void ScaleRows(const ComputeKernelArgs& a, int y0, int y1) {
    for (int y = y0; y < y1; ++y)
        for (int x = 0; x < a.width; ++x) {
            // The factor 2 is the channel count of RG32F, so this kernel fits only two-channel
            // textures. Column 0 has no left neighbour and reads itself.
            const float* in = a.textures[0] + (y * a.textureWidth + std::max(x - 1, 0)) * 2;
            float* out = a.textures[1] + (y * a.textureWidth + x) * 2;
            out[0] = in[0] * a.floats[0] + a.vectors[0].x;
            out[1] = in[1] * a.floats[0] + a.vectors[0].y;
        }
}
// Split: X = In.x, Y = In.y * 2 (two outputs of one channel).
void SplitRows(const ComputeKernelArgs& a, int y0, int y1) {
    for (int y = y0; y < y1; ++y)
        for (int x = 0; x < a.width; ++x) {
            // In has two floats a texel, but X and Y have one, so their indexes are not doubled.
            // Slots 0, 1 and 2 follow the order of the bindings in TestProgram.
            const float* in = a.textures[0] + (y * a.textureWidth + x) * 2;
            a.textures[1][y * a.textureWidth + x] = in[0];
            a.textures[2][y * a.textureWidth + x] = in[1] * 2.0f;
        }
}

// The shaders use In, Out, X, Y, Gain and Offset without declaring them, so these names must match
// those in TestProgram. The @common text is shared by both kernels. Each main has to do the same
// arithmetic as its C++ counterpart above, since the results are compared.
const char* const Source = R"(// a test program
@compute Test
@common
ivec2 Texel() { return ivec2(gl_FragCoord.xy); }
@kernel Scale
void main() {
    ivec2 t = Texel();
    vec2 v = texelFetch(In, ivec2(max(t.x - 1, 0), t.y), 0).xy;
    Out = vec4(v * Gain + Offset.xy, 0.0, 0.0);
}
@kernel Split
void main() {
    vec2 v = texelFetch(In, Texel(), 0).xy;
    X = vec4(v.x);
    Y = vec4(v.y * 2.0);
}
)";

// Gives each kernel both a CPU function and GLSL, so that one program can run on either backend.
ComputeProgram TestProgram() {
    ComputeProgram p;
    p.name = "Test";
    p.floats = {"Gain"};
    p.vectors = {"Offset"};
    p.kernels.push_back({"Scale", {Binding{"In", Read, 2}, Binding{"Out", Write, 2}}, &ScaleRows, {}});
    p.kernels.push_back(
        {"Split", {Binding{"In", Read, 2}, Binding{"X", Write, 1}, Binding{"Y", Write, 1}}, &SplitRows, {}});
    // This must follow the kernels, because the text is matched to them by name. EXPECT is used
    // since ASSERT cannot stand in a function that returns a value.
    EXPECT_TRUE(LoadGlKernelSources(p, Source, "test"));
    return p;
}

// The values differ along x, along y and between the channels, so swapped axes or channels would
// show. They are multiples of 1/8, which floats hold exactly.
void FillPattern(ComputeTexture& t) {
    for (int y = 0; y < t.Height(); ++y)
        for (int x = 0; x < t.Width(); ++x)
            t.Set(x, y, Vector4(0.25f * x - y, 0.5f * y + 0.125f * x, 0, 0));
}

// Walks the CPU contents float by float, so both textures need the same size and format, and GPU
// results have to be downloaded first.
float MaxDifference(const ComputeTexture& a, const ComputeTexture& b) {
    float worst = 0;
    for (std::size_t i = 0; i < a.FloatCount(); ++i)
        worst = std::max(worst, std::fabs(a.Data()[i] - b.Data()[i]));
    return worst;
}

using GlComputeBackendTest = test::GLTest;

TEST_F(GlComputeBackendTest, KernelsMatchTheCpuBackend) {
    ComputeShader cpu(TestProgram(), std::make_unique<CpuComputeBackend>());
    ComputeShader gpu(TestProgram(), std::make_unique<GlComputeBackend>());
    ASSERT_TRUE(gpu.Loaded());
    auto& gl = static_cast<GlComputeBackend&>(gpu.Backend());

    // Each backend gets textures of its own, filled alike, so neither can pass by reading the
    // other's results.
    struct Set {
        ComputeTexture in{24, 16, ComputeFormat::RG32F}, out{24, 16, ComputeFormat::RG32F};
        ComputeTexture x{24, 16, ComputeFormat::R32F}, y{24, 16, ComputeFormat::R32F};
    } c, g;
    FillPattern(c.in);
    FillPattern(g.in);
    for (ComputeShader* s : {&cpu, &gpu}) {
        Set& t = s == &cpu ? c : g;
        s->SetFloat("Gain", 3.0f);
        s->SetVector("Offset", Vector4(0.5f, -2.0f, 0, 0));
        s->SetTexture(0, "In", t.in);
        s->SetTexture(0, "Out", t.out);
        // 3 x 2 groups of 8 cover the 24 x 16 texels exactly.
        s->Dispatch(0, 3, 2, 1);
        // Split reads what Scale has just written, with no download in between, so the result has
        // to pass from one kernel to the next on the GPU.
        s->SetTexture(1, "In", t.out);
        s->SetTexture(1, "X", t.x);
        s->SetTexture(1, "Y", t.y);
        s->Dispatch(1, 3, 2, 1);
        s->Flush();
    }
    for (ComputeTexture* t : {&g.out, &g.x, &g.y})
        ASSERT_TRUE(gl.Download(*t));
    EXPECT_LT(MaxDifference(c.out, g.out), 1e-5f);
    EXPECT_LT(MaxDifference(c.x, g.x), 1e-5f);
    EXPECT_LT(MaxDifference(c.y, g.y), 1e-5f);
    // Scale reads the left neighbour (4, 3), whose y is 1.5 + 0.5 = 2. Gain and offset make that 2
    // * 3 - 2 = 4, and Split doubles it to 8. This checks the GPU against a value worked out by
    // hand, not just against the CPU kernel.
    EXPECT_FLOAT_EQ(g.y.Get(5, 3).x, 2.0f * (0.5f * 3 + 0.125f * 4) * 3.0f - 4.0f);
}

TEST_F(GlComputeBackendTest, DispatchWritesOnlyItsGroupsAndCopiesWholeTextures) {
    ComputeShader gpu(TestProgram(), std::make_unique<GlComputeBackend>());
    auto& gl = static_cast<GlComputeBackend&>(gpu.Backend());
    ComputeTexture in(16, 16, ComputeFormat::RG32F), out(16, 16, ComputeFormat::RG32F);
    ComputeTexture copy(16, 16, ComputeFormat::RG32F);
    in.Fill(Vector4(1.0f, 2.0f, 0, 0));
    // The -7 marks texels that no dispatch has written.
    out.Fill(Vector4(-7.0f, -7.0f, 0, 0));
    gpu.SetFloat("Gain", 1.0f);
    gpu.SetTexture(0, "In", in);
    gpu.SetTexture(0, "Out", out);
    gpu.Dispatch(0, 1, 1, 1); // the lower-left 8 x 8 texels only
    gpu.CopyTexture(out, copy);
    ASSERT_TRUE(gl.Download(copy));
    // Offset is never set and counts as zero, so y is 2 * 1 + 0 = 2.
    EXPECT_FLOAT_EQ(copy.Get(7, 7).y, 2.0f);
    // Column 8 and row 15 lie outside the single group, so their -7 shows both that the dispatch
    // left them alone and that the copy took the whole texture.
    EXPECT_FLOAT_EQ(copy.Get(8, 7).x, -7.0f);
    EXPECT_FLOAT_EQ(copy.Get(0, 15).x, -7.0f);
    EXPECT_EQ(gpu.CopyCount(), 1);

    // Changed CPU contents go up with Upload.
    in.Fill(Vector4(5.0f, 0, 0, 0));
    ASSERT_TRUE(gl.Upload(in));
    // 2 x 2 groups now reach the far corner, where only the uploaded contents can give 5 * 1 = 5.
    gpu.Dispatch(0, 2, 2, 1);
    ASSERT_TRUE(gl.Download(out));
    EXPECT_FLOAT_EQ(out.Get(15, 15).x, 5.0f);
}

TEST_F(GlComputeBackendTest, GpuCopiesGoWithTheirTexturesUnlessAMaterialHoldsThem) {
    ComputeShader gpu(TestProgram(), std::make_unique<GlComputeBackend>());
    auto& gl = static_cast<GlComputeBackend&>(gpu.Backend());
    auto material = Material::Create(std::shared_ptr<Shader>());
    // Weak pointers let the test see when the GPU copies are freed without keeping them alive
    // itself.
    std::weak_ptr<RenderTexture> shown, dropped;
    {
        ComputeTexture a(8, 8, ComputeFormat::RG32F), b(8, 8, ComputeFormat::R32F);
        shown = gl.Target(a);
        dropped = gl.Target(b);
        // The material now shares ownership of the copy of a. Nothing but the backend holds on to
        // the copy of b.
        material->SetTexture("_VelocityField", gl.Target(a));
        EXPECT_EQ(gl.TargetCount(), 2);
        EXPECT_TRUE(gl.HasTarget(a));
    }
    // Both textures are gone by now, so the backend gives up both copies. The one for b is freed,
    // while the one for a lives on in the material.
    gl.Collect();
    EXPECT_EQ(gl.TargetCount(), 0);
    EXPECT_TRUE(dropped.expired());
    EXPECT_FALSE(shown.expired());
    // Clearing the slot drops the last owner.
    material->SetTexture("_VelocityField", nullptr);
    EXPECT_TRUE(shown.expired());

    // A new texture at a freed address gets a copy of its own, made from its own contents.
    for (int i = 0; i < 20; ++i) {
        ComputeTexture t(8, 8, ComputeFormat::R32F);
        t.Fill(Vector4(static_cast<float>(i)));
        // No dispatch runs here: asking for the target must itself send up the contents, and the
        // download reads them back. A copy left over from the previous turn would give i - 1.
        gl.Target(t);
        ASSERT_TRUE(gl.Download(t));
        EXPECT_FLOAT_EQ(t.Get(3, 3).x, static_cast<float>(i));
    }
    gl.Collect();
    EXPECT_EQ(gl.TargetCount(), 0);
}

TEST_F(GlComputeBackendTest, ProgramsThatCannotRunAreRefused) {
    test::LogCapture log;
    ComputeProgram noGlsl = TestProgram();
    // One kernel without GLSL is enough to refuse the whole program, though Scale still has its
    // own.
    noGlsl.kernels[1].glsl.clear();
    ComputeShader a(noGlsl, std::make_unique<GlComputeBackend>());
    EXPECT_FALSE(a.Loaded());
    EXPECT_TRUE(log.Contains("Test.Split has no GLSL"));

    ComputeProgram broken = TestProgram();
    // The name is undeclared, so the compiler rejects it, and this has to show when the shader is
    // made, before any dispatch.
    broken.kernels[0].glsl = "void main() { Out = undefinedThing; }\n";
    ComputeShader b(broken, std::make_unique<GlComputeBackend>());
    EXPECT_FALSE(b.Loaded());
    EXPECT_TRUE(log.Contains("Test.Scale does not compile"));
}

TEST(GlKernelSourceTest, TextThatDoesNotFitTheProgramIsRefused) {
    struct Case {
        const char* text;
        const char* message;
    };
    // Each text breaks one rule. The message with "test:2" also checks that the source's name and
    // the line of the fault are reported.
    const Case cases[] = {
        {"@kernel Scale\nx\n@kernel Split\ny\n", "no @compute line"},
        {"@compute Other\n@kernel Scale\n@kernel Split\n", "names \"Other\""},
        {"@compute Test\n@kernel Scale\nx\n", "no @kernel Split"},
        {"@compute Test\n@kernel Scale\n@kernel Split\n@kernel Blur\n", "\"Blur\" is no kernel of Test"},
        {"@compute Test\n@kernel Scale\n@kernel Scale\n", "comes twice"},
        {"@compute Test\nfloat stray;\n", "test:2: code outside"},
        {"@compute Test\n@pass Scale\n", "unknown directive @pass"},
    };
    for (const Case& c : cases) {
        ComputeProgram p;
        p.name = "Test";
        // The old text must survive a refused load, even where the fault comes after a valid Scale
        // section, so nothing may be stored until the whole text has passed.
        p.kernels.push_back({"Scale", {}, nullptr, "kept"});
        p.kernels.push_back({"Split", {}, nullptr, "kept"});
        test::LogCapture log;
        EXPECT_FALSE(LoadGlKernelSources(p, c.text, "test")) << c.text;
        EXPECT_TRUE(log.Contains(c.message)) << c.text;
        EXPECT_EQ(p.kernels[0].glsl, "kept");
    }

    ComputeProgram p;
    p.name = "Test";
    p.kernels.push_back({"Scale", {}, nullptr, {}});
    p.kernels.push_back({"Split", {}, nullptr, {}});
    ASSERT_TRUE(
        LoadGlKernelSources(p, "// c\n@compute Test\n@common\nA\n@kernel Split\nB\n@kernel Scale\nC\n"));
    EXPECT_EQ(p.kernels[0].glsl, "#line 4\nA\n#line 8\nC\n");
    EXPECT_EQ(p.kernels[1].glsl, "#line 4\nA\n#line 6\nB\n");
}

TEST(ComputeBackendChoiceTest, OptionsAndRenderers) {
    EXPECT_EQ(ParseComputeBackendChoice("cpu"), ComputeBackendChoice::Cpu);
    EXPECT_EQ(ParseComputeBackendChoice("gl"), ComputeBackendChoice::Gl);
    EXPECT_EQ(ParseComputeBackendChoice(""), ComputeBackendChoice::Auto);
    {
        test::LogCapture log;
        // An unknown name is logged and falls back to the automatic choice instead of failing.
        EXPECT_EQ(ParseComputeBackendChoice("vulkan"), ComputeBackendChoice::Auto);
        EXPECT_TRUE(log.Contains("unknown backend"));
    }
    struct Case {
        const char* renderer;
        bool software;
    };
    // The telling word may stand anywhere in the name, as in the ANGLE string, where it comes near
    // the end.
    for (const Case& c :
         {Case{"llvmpipe (LLVM 15.0.6, 256 bits)", true}, Case{"softpipe", true},
          Case{"Google SwiftShader", true}, Case{"ANGLE (Google, Vulkan 1.3.0 (SwiftShader Device))", true},
          Case{"Software Rasterizer (swrast)", true}, Case{"Mesa Intel(R) UHD Graphics 620 (KBL GT2)", false},
          Case{"NVIDIA GeForce RTX 3060/PCIe/SSE2", false}, Case{"Adreno (TM) 640", false}})
        EXPECT_EQ(IsSoftwareGLRenderer(c.renderer), c.software) << c.renderer;
}

TEST(ComputeBackendChoiceTest, WithoutAContextEverythingRunsOnTheCpu) {
    // The checks below mean something only while no context exists, so tests that open one must
    // also close it.
    ASSERT_FALSE(GraphicsDevice::Available());
    test::LogCapture log;
    EXPECT_EQ(ResolveComputeBackend(ComputeBackendChoice::Auto), ComputeBackendChoice::Cpu);
    // Even an explicit request for GL gives way to the CPU here, with a message.
    EXPECT_EQ(ResolveComputeBackend(ComputeBackendChoice::Gl), ComputeBackendChoice::Cpu);
    EXPECT_TRUE(log.Contains("needs a GL context"));
    // The factory falls back in the same way, so the caller still gets a working backend.
    EXPECT_STREQ(MakeComputeBackend(ComputeBackendChoice::Gl)->Name(), "cpu");
}

TEST_F(GlComputeBackendTest, TheDriverDecidesTheAutomaticChoice) {
    // The expected value follows the driver at hand, so the test holds on machines with and
    // without a real GPU.
    const bool software = IsSoftwareGLRenderer(GraphicsDevice::RendererName());
    EXPECT_EQ(ResolveComputeBackend(ComputeBackendChoice::Auto),
              software ? ComputeBackendChoice::Cpu : ComputeBackendChoice::Gl);
    // Only the automatic choice looks at the renderer: an explicit GL is kept even on a software
    // one.
    EXPECT_EQ(ResolveComputeBackend(ComputeBackendChoice::Gl), ComputeBackendChoice::Gl);
    EXPECT_EQ(ResolveComputeBackend(ComputeBackendChoice::Cpu), ComputeBackendChoice::Cpu);
    EXPECT_STREQ(MakeComputeBackend(ComputeBackendChoice::Gl)->Name(), "gl");
    EXPECT_STREQ(MakeComputeBackend(ComputeBackendChoice::Cpu)->Name(), "cpu");
}

} // namespace
} // namespace jm
