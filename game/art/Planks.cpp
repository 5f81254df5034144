#include "game/art/Planks.h"

#include "engine/render/Texture.h"
#include "game/art/ValueNoise.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

namespace jm {

using namespace planks;

std::shared_ptr<Texture2D> PlankTexture(int width, int height) {
    auto texture = Texture2D::Create(width, height, true);
    texture->SetName("Planks");
    std::vector<Color32> pixels(static_cast<std::size_t>(width) * static_cast<std::size_t>(height));
    const Vector3 light(0.88f, 0.63f, 0.41f), dark(0.70f, 0.45f, 0.27f), grain(0.52f, 0.30f, 0.16f);
    constexpr int BoardsPerTile = 2; // board ends along each plank per tile
    for (int y = 0; y < height; ++y) {
        const float v = (static_cast<float>(y) + 0.5f) / static_cast<float>(height);
        for (int x = 0; x < width; ++x) {
            const float u = (static_cast<float>(x) + 0.5f) / static_cast<float>(width) * PlanksPerTile;
            const int plank = std::min(static_cast<int>(u), PlanksPerTile - 1);
            const float across = u - static_cast<float>(plank); // 0..1 over the plank
            const float shift = noise::Hash01(plank, 7, 3);
            const float boardPos = v * BoardsPerTile + shift;
            const int board = static_cast<int>(std::floor(boardPos)) % BoardsPerTile;
            const float alongBoard = boardPos - std::floor(boardPos); // 0..1 over the board
            const int seed = plank * 31 + board * 7 + 1;

            const float tone = noise::Hash01(plank, board, 11);
            Vector3 c = glm::mix(dark, light, 0.35f + 0.55f * tone);
            // Grain: growth lines across the plank, bent by low-frequency noise along it.
            const float xw = across * PlankWidth; // world units across
            const float zw = v * TileLength;      // world units along
            const float bend =
                noise::Fbm(xw * 2.0f, zw * 0.55f, static_cast<int>(TileLength * 0.55f + 0.5f), seed) * 3.2f;
            const float rings = xw * 9.0f + bend + tone * 5.0f;
            const float ring = rings - std::floor(rings);
            const float line =
                glm::smoothstep(0.55f, 0.95f, ring) * (1.0f - glm::smoothstep(0.95f, 1.0f, ring));
            c = glm::mix(c, grain, 0.35f * line);
            // Fibres: fine streaks along the plank.
            const float fibre =
                noise::Noise(xw * 160.0f, zw * 5.0f, static_cast<int>(TileLength * 5.0f + 0.5f), seed + 5);
            c *= 0.93f + 0.12f * fibre;
            // Broad cloudiness.
            const float cloud =
                noise::Fbm(xw * 1.3f, zw * 0.8f, static_cast<int>(TileLength * 0.8f + 0.5f), seed + 9);
            c *= 0.92f + 0.14f * cloud;
            // The groove between planks, with a soft rounded edge on each board.
            const float edge = std::min(across, 1.0f - across) * PlankWidth; // world units to the groove
            const float groove = 1.0f - glm::smoothstep(0.004f, 0.012f, edge);
            const float bevel = glm::smoothstep(0.012f, 0.03f, edge);
            c *= glm::mix(0.82f, 1.0f, bevel);
            c = glm::mix(c, Vector3(0.30f, 0.17f, 0.09f), groove);
            // Board ends: a thin dark joint.
            const float endDistance = std::min(alongBoard, 1.0f - alongBoard) * TileLength / BoardsPerTile;
            const float joint = 1.0f - glm::smoothstep(0.003f, 0.009f, endDistance);
            c = glm::mix(c * glm::mix(0.86f, 1.0f, glm::smoothstep(0.009f, 0.03f, endDistance)),
                         Vector3(0.34f, 0.2f, 0.1f), joint);

            pixels[static_cast<std::size_t>(y) * static_cast<std::size_t>(width) +
                   static_cast<std::size_t>(x)] = ToColor32(Color(c.x, c.y, c.z, 1.0f));
        }
    }
    texture->SetPixels32(pixels);
    texture->SetWrapMode(WrapMode::Repeat);
    texture->SetFilterMode(FilterMode::Trilinear);
    texture->Apply();
    return texture;
}

MeshBuilder TableTop(const Vector2& halfSize) {
    MeshBuilder m;
    const int cx = 64, cz = 80;
    for (int j = 0; j <= cz; ++j)
        for (int i = 0; i <= cx; ++i) {
            const float x = -halfSize.x + 2.0f * halfSize.x * static_cast<float>(i) / cx;
            const float z = -halfSize.y + 2.0f * halfSize.y * static_cast<float>(j) / cz;
            const float d = glm::length(Vector2(x / 4.6f, (z - 0.3f) / 7.5f));
            const float light = 1.0f - 0.5f * glm::smoothstep(0.55f, 1.5f, d);
            const Color c(light, light * 0.97f, light * 0.94f, 1.0f);
            const Vector2 uv(x / (PlankWidth * PlanksPerTile) + 0.5f, z / TileLength);
            m.Add(Vector3(x, 0.0f, z), Vector3(0, 1, 0), uv, c);
        }
    for (int j = 0; j < cz; ++j)
        for (int i = 0; i < cx; ++i) {
            const auto a = static_cast<std::uint32_t>(j * (cx + 1) + i);
            const auto b = a + 1, c = a + cx + 1, d = c + 1;
            m.Triangle(a, c, d, Vector3(0, 1, 0));
            m.Triangle(a, d, b, Vector3(0, 1, 0));
        }
    return m;
}

} // namespace jm
