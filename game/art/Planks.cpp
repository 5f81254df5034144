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
    const int cx = 64, cz = 80;
    const Vector3 up(0, 1, 0);
    auto at = [&](int i, int j) {
        return Vector2(-halfSize.x + 2.0f * halfSize.x * static_cast<float>(i) / cx,
                       -halfSize.y + 2.0f * halfSize.y * static_cast<float>(j) / cz);
    };
    auto light = [](const Vector2& p) {
        const float d = glm::length(Vector2(p.x / 4.6f, (p.y - 0.3f) / 7.5f));
        return 1.0f - 0.5f * glm::smoothstep(0.55f, 1.5f, d);
    };
    // The darkening is all in the middle: past its outer edge every vertex has the same colour,
    // and the texture coordinates follow x and z linearly, so a few large triangles there look
    // exactly as the grid's cells did. The grid stays only over the cells that touch a vertex of
    // another colour.
    const float far = light(at(0, 0));
    int i0 = cx, i1 = 0, j0 = cz, j1 = 0;
    for (int j = 0; j <= cz; ++j)
        for (int i = 0; i <= cx; ++i)
            if (light(at(i, j)) != far)
                i0 = std::min(i0, i), i1 = std::max(i1, i), j0 = std::min(j0, j), j1 = std::max(j1, j);
    if (i0 > i1) i0 = i1 = cx / 2, j0 = j1 = cz / 2; // evenly lit: one grid vertex in the middle
    i0 = std::max(i0 - 1, 0), i1 = std::min(i1 + 1, cx), j0 = std::max(j0 - 1, 0), j1 = std::min(j1 + 1, cz);

    MeshBuilder m;
    auto add = [&](const Vector2& p) {
        const float l = light(p);
        const Color c(l, l * 0.97f, l * 0.94f, 1.0f);
        const Vector2 uv(p.x / (PlankWidth * PlanksPerTile) + 0.5f, p.y / TileLength);
        return m.Add(Vector3(p.x, 0.0f, p.y), up, uv, c);
    };
    const int w = i1 - i0 + 1;
    for (int j = j0; j <= j1; ++j)
        for (int i = i0; i <= i1; ++i)
            add(at(i, j));
    for (int j = j0; j < j1; ++j)
        for (int i = i0; i < i1; ++i) {
            const auto a = static_cast<std::uint32_t>((j - j0) * w + (i - i0));
            const auto b = a + 1, c = a + static_cast<std::uint32_t>(w), d = c + 1;
            m.Triangle(a, c, d, up);
            m.Triangle(a, d, b, up);
        }

    // The rest in four strips round the grid (the left and right ones the table's whole depth),
    // each a fan from one of its outer corners. A strip's inner edge passes through every vertex
    // that lies on it, so no edge ends in the middle of another: no cracks.
    auto fan = [&](const std::vector<Vector2>& ring) {
        std::vector<std::uint32_t> v;
        for (const Vector2& p : ring)
            if (v.empty() || p != ring[&p - ring.data() - 1]) v.push_back(add(p));
        for (std::size_t k = 1; k + 1 < v.size(); ++k)
            m.Triangle(v[0], v[k], v[k + 1], up);
    };
    const Vector2 lo = at(0, 0), hi = at(cx, cz), gridLo = at(i0, j0), gridHi = at(i1, j1);
    std::vector<Vector2> ring;
    if (j0 > 0) { // near: as wide as the grid
        ring = {{gridLo.x, lo.y}, {gridHi.x, lo.y}};
        for (int i = i1; i >= i0; --i)
            ring.push_back(at(i, j0));
        fan(ring);
    }
    if (j1 < cz) { // far
        ring = {{gridHi.x, hi.y}, {gridLo.x, hi.y}};
        for (int i = i0; i <= i1; ++i)
            ring.push_back(at(i, j1));
        fan(ring);
    }
    if (i0 > 0) { // left: its inner edge runs past the near strip, the grid and the far strip
        ring = {{lo.x, lo.y}, {gridLo.x, lo.y}};
        for (int j = j0; j <= j1; ++j)
            ring.push_back(at(i0, j));
        ring.push_back({gridLo.x, hi.y});
        ring.push_back({lo.x, hi.y});
        fan(ring);
    }
    if (i1 < cx) { // right
        ring = {{hi.x, hi.y}, {gridHi.x, hi.y}};
        for (int j = j1; j >= j0; --j)
            ring.push_back(at(i1, j));
        ring.push_back({gridHi.x, lo.y});
        ring.push_back({hi.x, lo.y});
        fan(ring);
    }
    return m;
}

} // namespace jm
