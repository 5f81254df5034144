/*
 * Checks text layout and the icon atlas by measuring their results instead of comparing pictures.
 * The text tests put a label on the fixture's canvas, call Layout with a scale and read the placed
 * glyphs back from a shared vector; glyph boxes are measured from the middle of the label's rect.
 * The icon test needs no canvas: it counts covered pixels in the atlas cell of one icon after
 * another, then samples the distance function of the gear.
 */
#include "UiFixture.h"
#include "engine/ui/IconAtlas.h"
#include "engine/ui/Text.h"

namespace jm::test {
namespace {

class TextTest : public UiFixture {
protected:
    Text* Label(const char* s, Vector2 size, TextAnchor align) {
        RectTransform* rt = CreateUiObject(scene, "label", root);
        rt->Place({0.5f, 0.5f}, size);
        auto* t = rt->GetGameObject().AddComponent<Text>();
        t->SetText(s);
        t->fontSize = 60;
        t->alignment = align;
        return t;
    }
    std::vector<Text::PlacedGlyph> glyphs;
};

TEST_F(TextTest, GlyphsAreRasterisedAtTheirScreenSize) {
    Text* t = Label("Mould", {800, 200}, TextAnchor::MiddleCenter);
    ASSERT_TRUE(t->font) << "fonts-comfortaa is not installed";
    ASSERT_TRUE(t->Layout(1.0f, glyphs));
    // Copied by value, because the second Layout call writes its glyphs into the same vector.
    const Text::PlacedGlyph small = glyphs[0];
    ASSERT_TRUE(t->Layout(2.5f, glyphs));
    const Text::PlacedGlyph large = glyphs[0];
    const GlyphAtlas& atlas = Font::Atlas();
    // Same size on the canvas, two and a half times the texels in the atlas: never a stretched bitmap.
    EXPECT_NEAR(large.box.height, small.box.height, 1.0f);
    // uv is a fraction of the atlas, so multiplying by the atlas height gives the glyph's height
    // in texels.
    EXPECT_NEAR(large.uv.height * atlas.Height(), 2.5f * small.uv.height * atlas.Height(), 2.0f);
}

TEST_F(TextTest, AlignmentAndWrapping) {
    Text* left = Label("Hi", {800, 200}, TextAnchor::UpperLeft);
    Text* right = Label("Hi", {800, 200}, TextAnchor::LowerRight);
    ASSERT_TRUE(left->font);
    left->Layout(1.0f, glyphs);
    // An 800 x 200 rect around its middle has its left and right edges at -400 and 400, its bottom
    // and top at -100 and 100.
    EXPECT_NEAR(glyphs.front().box.x, -400, 8) << "starts at the left edge";
    EXPECT_LE(glyphs.front().box.YMax(), 100.01f);
    EXPECT_GT(glyphs.front().box.YMax(), 60) << "hangs from the top";
    right->Layout(1.0f, glyphs);
    EXPECT_NEAR(glyphs.back().box.XMax(), 400, 8) << "ends at the right edge";
    EXPECT_LT(glyphs.back().box.y, -60) << "sits near the bottom";

    Text* para = Label("one two three four five six", {300, 800}, TextAnchor::UpperLeft);
    para->wrap = true;
    para->Layout(1.0f, glyphs);
    float lowest = 1e9f;
    for (const auto& g : glyphs) {
        EXPECT_LE(g.box.XMax(), 150.5f) << "wrapped within the width";
        lowest = std::min(lowest, g.box.y);
    }
    // The rect is 800 high, so its top is at 400; the text has to reach below 400 - 180 = 220,
    // more than three font sizes down.
    EXPECT_LT(lowest, 400 - 3 * 60) << "several lines";

    Text* fit = Label("a rather long label", {300, 100}, TextAnchor::MiddleCenter);
    fit->shrinkToFit = true;
    fit->Layout(1.0f, glyphs);
    EXPECT_GE(glyphs.front().box.x, -150.5f);
    EXPECT_LE(glyphs.back().box.XMax(), 150.5f) << "shrunk to fit";
}

TEST(IconAtlasTest, EveryIconIsDrawnWithinItsCell) {
    const IconAtlas& atlas = IconAtlas::Get();
    for (int i = 1; i < static_cast<int>(IconType::Count); ++i) {
        const UiRect uv = atlas.UvRect(static_cast<IconType>(i));
        // Adding 0.5 before the cast rounds to the nearest texel; a product of 63.9999 would
        // otherwise become 63 and shift the whole cell by one.
        const int x0 = static_cast<int>(uv.x * atlas.Width() + 0.5f),
                  y0 = static_cast<int>(uv.y * atlas.Height() + 0.5f);
        int inside = 0, borderInside = 0;
        for (int y = 0; y < IconAtlas::CellSize; ++y)
            for (int x = 0; x < IconAtlas::CellSize; ++x) {
                const int v = atlas.Pixels()[static_cast<std::size_t>(y0 + y) * atlas.Width() + x0 + x];
                const bool in = v > 127;
                inside += in;
                const bool border =
                    x == 0 || y == 0 || x == IconAtlas::CellSize - 1 || y == IconAtlas::CellSize - 1;
                // Stricter than the test for `in`: a border pixel with a value of 1 already
                // counts.
                if (border && v > 0) ++borderInside;
            }
        const float share = static_cast<float>(inside) / (IconAtlas::CellSize * IconAtlas::CellSize);
        EXPECT_GT(share, 0.08f) << "icon " << i << " is visible";
        EXPECT_LT(share, 0.7f) << "icon " << i << " is a shape, not a block";
        EXPECT_EQ(borderInside, 0) << "icon " << i << " (with its soft edge) stays inside its cell";
    }
    EXPECT_LT(IconAtlas::Distance(IconType::Gear, {0, 0}), 1.0f);
    EXPECT_GT(IconAtlas::Distance(IconType::Gear, {0, 0}), 0.0f) << "the gear has a hole";
    // Negative is inside the shape and positive outside it, so the middle of the gear is outside
    // and a point 0.4 to the right is in its body.
    EXPECT_LT(IconAtlas::Distance(IconType::Gear, {0.4f, 0}), 0.0f);
}

} // namespace
} // namespace jm::test
