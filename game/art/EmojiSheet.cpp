/*
 * Paints four faces into one in-memory canvas and turns it into a texture on the first call; later
 * calls return the same texture. Each part of a face is a pair of functions of a point in face
 * units: a distance that says where the part lies and a paint that gives its colour. Canvas::Draw
 * runs the pair over the pixels of one frame and blends the result over what is already there. The
 * order of calls is therefore the order of layers: DrawFace lays down the face, highlight and
 * cheeks, and the eyes and mouths follow on top.
 */
#include "game/art/EmojiSheet.h"

#include "engine/math/Math.h"
#include "engine/render/Texture.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace jm {
namespace {

constexpr int Frame = 128;
constexpr int Sheet = 2 * Frame;

// Signed distances in face units (the face is the unit disc, y up); negative inside.
float Circle(Vector2 p, Vector2 c, float r) {
    return glm::length(p - c) - r;
}
// Exact only along the shorter axis; along the longer one it comes out too small, which softens
// the edge there. With radii 0.2 and 0.12, a point 0.02 past the long end gives (1.1 - 1) * 0.12 =
// 0.012.
float Ellipse(Vector2 p, Vector2 c, Vector2 r) {
    const Vector2 q = (p - c) / r;
    return (glm::length(q) - 1.0f) * std::min(r.x, r.y);
}
// A band of `width` along the lower part of a circle (a smile or a closed eye).
float Arc(Vector2 p, Vector2 c, float r, float width, float spread, bool down) {
    Vector2 q = p - c;
    if (!down) q.y = -q.y;
    const float angle = std::atan2(-q.y, std::abs(q.x)); // 0 at the side, pi/2 straight down
    // Beyond the end of the band the distance is taken to the end point, which gives a round cap.
    // For r 0.5 and spread 1 the ends lie at x = 0.42 on both sides and 0.27 below the centre.
    if (angle < Pi / 2 - spread) {
        const Vector2 end(std::sin(spread) * r, -std::cos(spread) * r);
        return glm::length(Vector2(std::abs(q.x), q.y) - end) - width;
    }
    return std::abs(glm::length(q) - r) - width;
}
float Heart(Vector2 p, Vector2 c, float size) {
    // Works in units of `size` on one mirrored half; multiplying by `size` at the end returns to
    // face units, which Draw needs for its edge one pixel wide.
    Vector2 q = (p - c) / size;
    q.x = std::abs(q.x);
    q.y = -q.y + 0.3f;
    // Two round lobes over a point, by a cheap union.
    const float lobe = glm::length(q - Vector2(0.45f, -0.1f)) - 0.5f;
    const float point = (q.x * 0.85f + q.y * 0.6f - 0.62f);
    return std::max(std::min(lobe, point), -q.y - 0.75f) * size;
}

struct Canvas {
    // Transparent, yet coloured like the face: filtering and smaller mip levels mix in the colour
    // of uncovered pixels at the rim, and black there would show as a dark fringe. Draw weights
    // the old colour by its alpha, so this one never tints a painted pixel.
    std::vector<Color> pixels = std::vector<Color>(Sheet * Sheet, Color(0.96f, 0.7f, 0.2f, 0.0f));

    // Covers frame (col, row) where `distance` is inside, with `paint` at each point.
    template <typename D, typename P> void Draw(int col, int row, D distance, P paint) {
        // The size of a pixel in face units. The face's diameter of 2 takes 92 % of the frame,
        // about 118 of 128 pixels, which leaves some 5 pixels clear on each side between
        // neighbouring frames.
        const float pixel = 2.0f / (Frame * 0.92f);
        for (int y = 0; y < Frame; ++y)
            for (int x = 0; x < Frame; ++x) {
                const Vector2 p((x + 0.5f - Frame / 2.0f) * pixel, (y + 0.5f - Frame / 2.0f) * pixel);
                // A ramp one pixel wide smooths the edge: half a pixel inside gives 1, on the edge
                // 0.5, half a pixel outside 0.
                const float cover = std::clamp(0.5f - distance(p) / pixel, 0.0f, 1.0f);
                if (cover <= 0.0f) continue;
                // Frame rows count from the top of the sheet; texture rows from the bottom.
                Color& dst = pixels[static_cast<std::size_t>(
                    (Sheet - 1 - (row * Frame + (Frame - 1 - y))) * Sheet + col * Frame + x)];
                const Color src = paint(p);
                const float a = src.a * cover;
                // Source over destination with colours not multiplied by alpha, hence the division
                // by outA in mix. A cheek of alpha 0.35 on the opaque face gives 35 % cheek and 65
                // % face, and alpha stays 1.
                const float outA = a + dst.a * (1.0f - a);
                if (outA <= 0.0f) continue;
                auto mix = [&](float s, float d) { return (s * a + d * dst.a * (1.0f - a)) / outA; };
                // The new colour is complete before it is assigned, so each mix still reads the
                // old dst.
                dst = Color(mix(src.r, dst.r), mix(src.g, dst.g), mix(src.b, dst.b), outA);
            }
    }
};

const Color Ink(0.36f, 0.2f, 0.1f, 1.0f);
const Color Mouth(0.55f, 0.18f, 0.12f, 1.0f);
const Color Tongue(0.98f, 0.45f, 0.45f, 1.0f);
const Color HeartRed(0.93f, 0.16f, 0.27f, 1.0f);

void DrawFace(Canvas& canvas, int col, int row) {
    // The face: warm yellow, lighter at the top left, deeper towards the chin, a soft highlight.
    canvas.Draw(
        col, row,
        [](Vector2 p) {
            return Circle(p, {0, 0}, 1.0f);
        },
        [](Vector2 p) {
            // 0.1 at the top of the face and 0.9 at the chin; the small share of x tilts the
            // gradient.
            const float t = std::clamp(0.5f - 0.5f * (p.y * 0.8f - p.x * 0.2f), 0.0f, 1.0f);
            Color c = Lerp(Color(1.0f, 0.9f, 0.33f), Color(0.98f, 0.62f, 0.12f), t);
            // Starts at radius 0.82 and is 1 at the rim, where the darker orange makes up 60 %.
            const float edge = std::clamp((glm::length(p) - 0.82f) / 0.18f, 0.0f, 1.0f);
            c = Lerp(c, Color(0.9f, 0.5f, 0.08f), edge * 0.6f);
            return c;
        });
    canvas.Draw(
        col, row,
        [](Vector2 p) {
            return Ellipse(p, {-0.35f, 0.55f}, {0.28f, 0.16f});
        },
        [](Vector2) { return Color(1, 1, 0.95f, 0.45f); });
    // Rosy cheeks.
    for (float side : {-1.0f, 1.0f})
        canvas.Draw(
            col, row,
            [side](Vector2 p) {
                return Ellipse(p, {0.55f * side, -0.2f}, {0.2f, 0.12f});
            },
            [](Vector2) { return Color(1.0f, 0.45f, 0.4f, 0.35f); });
}

} // namespace

std::shared_ptr<Texture2D> EmojiSheetTexture() {
    static std::shared_ptr<Texture2D> sheet = [] {
        Canvas canvas;
        auto ink = [](Vector2) { return Ink; };
        // Frames count along the rows: f = 2 is column 0, row 1.
        for (int f = 0; f < 4; ++f)
            DrawFace(canvas, f % 2, f / 2);

        // 0: smiling, round eyes and a smile.
        for (float side : {-1.0f, 1.0f})
            canvas.Draw(
                0, 0,
                [side](Vector2 p) {
                    return Ellipse(p, {0.33f * side, 0.25f}, {0.1f, 0.16f});
                },
                ink);
        canvas.Draw(
            0, 0,
            [](Vector2 p) {
                return Arc(p, {0, 0.05f}, 0.5f, 0.06f, 1.0f, true);
            },
            ink);

        // 1: grinning, an open mouth with a tongue.
        for (float side : {-1.0f, 1.0f})
            canvas.Draw(
                1, 0,
                [side](Vector2 p) {
                    return Ellipse(p, {0.33f * side, 0.3f}, {0.1f, 0.15f});
                },
                ink);
        // max keeps what lies inside both shapes: the disc below y = -0.02, a half moon with a
        // flat top.
        auto grin = [](Vector2 p) { return std::max(Circle(p, {0, 0.0f}, 0.55f), p.y + 0.02f); };
        canvas.Draw(1, 0, grin, [](Vector2) { return Mouth; });
        canvas.Draw(
            1, 0,
            [grin](Vector2 p) {
                // Cut with the mouth's own shape, so the tongue cannot spill over the lip. Its top
                // is at -0.62 + 0.32 = -0.3.
                return std::max(grin(p), Circle(p, {0, -0.62f}, 0.32f));
            },
            [](Vector2) { return Tongue; });

        // 2: heart eyes and a smile.
        for (float side : {-1.0f, 1.0f})
            canvas.Draw(
                0, 1,
                [side](Vector2 p) {
                    return Heart(p, {0.35f * side, 0.28f}, 0.26f);
                },
                [](Vector2) { return HeartRed; });
        canvas.Draw(
            0, 1,
            [](Vector2 p) {
                return Arc(p, {0, 0.0f}, 0.45f, 0.06f, 1.05f, true);
            },
            ink);

        // 3: laughing, closed eyes and a wide open smile.
        for (float side : {-1.0f, 1.0f})
            canvas.Draw(
                1, 1,
                [side](Vector2 p) {
                    return Arc(p, {0.33f * side, 0.2f}, 0.15f, 0.05f, 1.2f, false);
                },
                ink);
        auto laugh = [](Vector2 p) { return std::max(Ellipse(p, {0, -0.05f}, {0.58f, 0.5f}), p.y + 0.08f); };
        canvas.Draw(1, 1, laugh, [](Vector2) { return Mouth; });
        canvas.Draw(
            1, 1,
            [laugh](Vector2 p) {
                return std::max(laugh(p), Circle(p, {0, -0.6f}, 0.28f));
            },
            [](Vector2) { return Tongue; });

        auto texture = Texture2D::Create(Sheet, Sheet, true);
        std::vector<Color32> bytes(canvas.pixels.size());
        // The canvas already has the texture's row order, bottom row first, so pixels convert one
        // to one.
        std::transform(canvas.pixels.begin(), canvas.pixels.end(), bytes.begin(), ToColor32);
        texture->SetPixels32(bytes);
        texture->SetFilterMode(FilterMode::Trilinear);
        texture->SetName("EmojiSheet");
        texture->Apply();
        return texture;
    }();
    return sheet;
}

} // namespace jm
