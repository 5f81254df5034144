// The device-level calls that the canvas and GL compute draw with: programs of their own, dynamic
// geometry, one-channel textures, and the state cache they share with the renderer.

#include "engine/render/DynamicGeometry.h"
#include "engine/render/GpuProgram.h"
#include "engine/render/Graphics.h"
#include "engine/render/R8Texture.h"
#include "engine/render/RenderTexture.h"
#include "engine/render/Shader.h"
#include "support/GLTest.h"
#include "support/LogCapture.h"

#include <cstdint>
#include <vector>

namespace jm {
namespace {

using DeviceCallsTest = test::GLTest;

// The red channel of every pixel, rows top-down.
std::vector<int> Reds(const RenderTexture& target) {
    const Image image = Graphics::ReadPixels(target);
    std::vector<int> reds;
    for (int y = 0; y < image.height; ++y)
        for (int x = 0; x < image.width; ++x)
            reds.push_back(image.PixelAt(x, y)[0]);
    return reds;
}

TEST_F(DeviceCallsTest, R8TexturesUploadOddRowsBottomUpAndFollowChanges) {
    // Three bytes a row: a wrong unpack alignment shears the picture.
    const std::uint8_t bytes[] = {10, 20, 30, 40, 50, 60};
    auto texture = R8Texture::Create(3, 2);
    texture->SetPixels(3, 2, bytes);
    auto target = RenderTexture::Create(3, 2);
    Graphics::Blit(texture.get(), target.get());
    EXPECT_EQ(Reds(*target), (std::vector<int>{40, 50, 60, 10, 20, 30})); // row 0 is the bottom one
    const Image image = Graphics::ReadPixels(*target);
    EXPECT_EQ(image.PixelAt(0, 0)[1], 0);
    EXPECT_EQ(image.PixelAt(0, 0)[3], 255);

    // The same size again (updated in place), then a new size.
    const std::uint8_t changed[] = {1, 2, 3, 4, 5, 6};
    texture->SetPixels(3, 2, changed);
    Graphics::Blit(texture.get(), target.get());
    EXPECT_EQ(Reds(*target), (std::vector<int>{4, 5, 6, 1, 2, 3}));
    const std::uint8_t wide[] = {70, 80, 90, 100, 110};
    texture->SetPixels(5, 1, wide);
    auto wideTarget = RenderTexture::Create(5, 1);
    Graphics::Blit(texture.get(), wideTarget.get());
    EXPECT_EQ(Reds(*wideTarget), (std::vector<int>{70, 80, 90, 100, 110}));

    // A count that does not match the size changes nothing.
    test::LogCapture log;
    texture->SetPixels(4, 1, wide);
    EXPECT_TRUE(log.Contains("got 5 bytes for 4x1"));
    EXPECT_EQ(texture->Width(), 5);
    EXPECT_EQ(texture->Pixels()[4], 110);
}

struct Vertex {
    float x, y;
    std::uint8_t color[4];
};

const char* const VertexStage = R"(
out vec4 v_Color;
void main() {
    v_Color = a_Color;
    gl_Position = vec4(a_Position.xy, 0.0, 1.0);
}
)";

const char* const FragmentStage = R"(
in vec4 v_Color;
uniform float u_Scale;
void main() { fragColor = v_Color * u_Scale; }
)";

// Two triangles over x in [x0, x1] of clip space, all of y.
void AddQuad(std::vector<Vertex>& vertices, std::vector<std::uint32_t>& indices, float x0, float x1,
             std::uint8_t red) {
    const auto first = static_cast<std::uint32_t>(vertices.size());
    for (const auto& [x, y] : {std::pair{x0, -1.0f}, {x0, 1.0f}, {x1, 1.0f}, {x1, -1.0f}})
        vertices.push_back({x, y, {red, 0, 0, 255}});
    for (std::uint32_t i : {0u, 1u, 2u, 0u, 2u, 3u})
        indices.push_back(first + i);
}

TEST_F(DeviceCallsTest, DynamicGeometryDrawsWhatWasLastUploadedAndGrowsOnlyWhenItMust) {
    GpuProgram program;
    std::string log;
    const char* step = "";
    ASSERT_TRUE(
        program.Build(ShaderHeader(true) + VertexStage, ShaderHeader(false) + FragmentStage, log, step))
        << step << ": " << log;
    program.SetFloat(program.Location("u_Scale"), 1.0f);
    EXPECT_EQ(program.Location("u_Missing"), -1);

    // Colours as normalised bytes after two floats.
    DynamicGeometry geometry;
    const VertexAttribute layout[] = {
        {0, 2, VertexAttributeType::Float, offsetof(Vertex, x)},
        {3, 4, VertexAttributeType::UnsignedByteNormalized, offsetof(Vertex, color)}};
    geometry.SetLayout(layout, sizeof(Vertex));
    auto target = RenderTexture::Create(4, 1);
    static const RenderState state = [] {
        RenderState s;
        s.zWrite = false;
        s.zTest = CompareFunction::Always;
        s.cull = CullMode::Off;
        return s;
    }();

    auto draw = [&](const std::vector<Vertex>& vertices, const std::vector<std::uint32_t>& indices) {
        Graphics::Clear(target.get(), Color(0, 0, 0, 1));
        ASSERT_TRUE(target->BindForDrawing());
        ApplyRenderState(state);
        program.Use();
        ASSERT_TRUE(geometry.Upload(vertices.data(), vertices.size() * sizeof(Vertex), indices));
        for (std::uint32_t first = 0; first < indices.size(); first += 6)
            geometry.DrawTriangles(first, 6);
        gl::UnbindVertexArray();
    };

    std::vector<Vertex> vertices;
    std::vector<std::uint32_t> indices;
    AddQuad(vertices, indices, -1.0f, 1.0f, 255);
    draw(vertices, indices);
    EXPECT_EQ(Reds(*target), (std::vector<int>{255, 255, 255, 255}));
    const std::size_t small = geometry.VertexCapacity();

    vertices.clear();
    indices.clear();
    AddQuad(vertices, indices, -1.0f, 0.0f, 51);
    AddQuad(vertices, indices, 0.0f, 1.0f, 102);
    draw(vertices, indices);
    EXPECT_EQ(Reds(*target), (std::vector<int>{51, 51, 102, 102}));
    EXPECT_GT(geometry.VertexCapacity(), small);

    // A steady size reallocates nothing.
    const std::size_t grown = geometry.VertexCapacity(), grownIndices = geometry.IndexCapacity();
    draw(vertices, indices);
    EXPECT_EQ(geometry.VertexCapacity(), grown);
    EXPECT_EQ(geometry.IndexCapacity(), grownIndices);
}

} // namespace
} // namespace jm
