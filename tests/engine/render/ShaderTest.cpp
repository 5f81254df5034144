/*
 * Shaders are looked up by name or parsed from source text, wrapped in a material and blitted into
 * a small render texture, and the results are judged by the pixels read back and the lines logged.
 * Parsing and GLSL compiling fail at different points: a parse error gives no shader, while bad
 * GLSL shows up at the first draw. Global values live in Shader and so are shared by the materials
 * drawn with it.
 */
#include "engine/render/Shader.h"

#include "RenderTestUtil.h"
#include "engine/render/Graphics.h"
#include "engine/render/RenderTexture.h"
#include "support/GLTest.h"
#include "support/LogCapture.h"

namespace jm {
namespace {

using ShaderTest = test::GLTest;

TEST_F(ShaderTest, EveryContentShaderCompiles) {
    for (const char* name : {"Standard", "Lit", "Unlit", "Unlit/Texture", "Unlit/Transparent", "BlobShadow",
                             "Hidden/Copy", "Hidden/ShadowCaster"}) {
        SCOPED_TRACE(name);
        auto shader = Shader::Find(name);
        ASSERT_TRUE(shader);
        EXPECT_EQ(shader->Name(), name);
        // Finding a shader does not prove that its GLSL compiles: T/Bad in the next test loads and
        // fails later, so Warmup must succeed too.
        EXPECT_TRUE(shader->Warmup());
    }
    EXPECT_EQ(Shader::Find("Standard")->RenderQueue(), RenderQueue::Transparent);
    EXPECT_EQ(Shader::Find("Lit")->RenderQueue(), RenderQueue::Geometry);
}

TEST_F(ShaderTest, BrokenShadersAreLoggedAndDrawNothing) {
    struct Case {
        const char* source;
        const char* message;
    };
    const Case parseErrors[] = {
        {"@pass\n@fragment\nvoid main() {}\n", "no @shader name"},
        {"@shader T/A\n@pass\n@blend Sideways One\n@fragment\nvoid main() {}\n",
         "malformed directive '@blend'"},
        {"@shader T/B\nvoid main() {}\n", "text outside"},
        {"@shader T/C\n@property _X colour 1\n@pass\n@fragment\nvoid main(){}\n", "bad @property"},
        {"@shader T/D\n@pass\n@vertex\nvoid main() {}\n", "has no @fragment"},
    };
    for (const Case& c : parseErrors) {
        // A fresh capture per case keeps an earlier message from satisfying this one.
        test::LogCapture log;
        EXPECT_FALSE(Shader::FromSource(c.source, "case.shader")) << c.message;
        EXPECT_TRUE(log.Contains(c.message)) << (log.Lines().empty() ? "(nothing logged)" : log.Lines()[0]);
    }

    test::LogCapture log;
    EXPECT_FALSE(Shader::Find("No/Such/Shader"));
    EXPECT_TRUE(log.Contains("no shader 'No/Such/Shader'"));

    // GLSL that does not compile: logged once, nothing drawn over the clear colour.
    auto bad =
        Shader::FromSource("@shader T/Bad\n@pass\n@fragment\nvoid main() { fragColor = undefinedThing; }\n");
    ASSERT_TRUE(bad);
    auto rt = RenderTexture::Create(4, 4);
    Graphics::Clear(rt.get(), Color(0, 1, 0, 1));
    auto material = Material::Create(bad);
    // Drops what was logged so far, so the count below covers the two blits alone.
    log.Clear();
    Graphics::Blit(nullptr, rt.get(), material.get(), 0);
    Graphics::Blit(nullptr, rt.get(), material.get(), 0);
    // Two blits but one line: the failure is remembered, not reported per draw.
    EXPECT_EQ(log.Lines().size(), 1u);
    EXPECT_TRUE(log.Contains("shader 'T/Bad' pass 0: fragment stage failed"));
    // Byte 1 is the first pixel's green, still 255 from the clear.
    EXPECT_EQ(Graphics::ReadPixels(*rt).pixels[1], 255);
}

TEST_F(ShaderTest, ValuesComeFromMaterialThenGlobalsThenDefaults) {
    auto shader = Shader::FromSource(R"(@shader T/Values
@property _A color 0.2 0.4 0.6 1
@property _B float 0.5
@pass
@fragment
uniform vec4 _A;
uniform float _B;
uniform float _C;
void main() { fragColor = vec4(_A.r, _A.g, _B, _C); }
)");
    ASSERT_TRUE(shader);
    auto material = Material::Create(shader);
    auto rt = RenderTexture::Create(1, 1);
    // Redraws with the current values; the shader puts _A.r, _A.g, _B and _C into red, green, blue
    // and alpha.
    auto read = [&] {
        Graphics::Blit(nullptr, rt.get(), material.get(), 0);
        const Image image = Graphics::ReadPixels(*rt);
        return Color32{image.pixels[0], image.pixels[1], image.pixels[2], image.pixels[3]};
    };
    EXPECT_EQ(read(), ToColor32(Color(0.2f, 0.4f, 0.5f, 0.0f))) << "defaults, unset is zero";
    Shader::SetGlobalFloat("_C", 1.0f);
    // A global set to zero still counts as set and beats the default of 0.5.
    Shader::SetGlobalFloat("_B", 0.0f);
    EXPECT_EQ(read(), ToColor32(Color(0.2f, 0.4f, 0.0f, 1.0f))) << "globals over defaults";
    material->SetFloat("_B", 1.0f);
    material->SetColor("_A", Color(1, 0, 0, 1));
    // _C has no material value, so alpha keeps the global 1.
    EXPECT_EQ(read(), ToColor32(Color(1, 0, 1, 1))) << "material over globals";
    EXPECT_FLOAT_EQ(material->GetFloat("_B"), 1.0f);
    EXPECT_EQ(material->Clone()->GetColor("_A"), Color(1, 0, 0, 1));
    Shader::SetGlobalFloat("_C", 0.0f);
}

TEST_F(ShaderTest, RendererMaterialCopiesAreTheirOwn) {
    Scene scene;
    auto shared = Material::Create("Unlit");
    MeshRenderer* a = test::AddRenderer(scene, "a", test::MakeQuad(), shared);
    MeshRenderer* b = test::AddRenderer(scene, "b", test::MakeQuad(), shared);
    auto own = a->GetMaterial();
    EXPECT_NE(own, shared);
    // The first GetMaterial call makes the copy and later calls return that same one.
    EXPECT_EQ(a->GetMaterial(), own);
    own->SetMainColor(Color(1, 0, 0, 1));
    EXPECT_EQ(b->SharedMaterial()->GetMainColor(), Color::White());
    EXPECT_EQ(a->GetMaterial(3), nullptr);
}

} // namespace
} // namespace jm
