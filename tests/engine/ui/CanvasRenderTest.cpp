// Read-back tests of the canvas renderer on a headless GL context.

#include "UiFixture.h"
#include "engine/platform/sdl/HeadlessGL.h"
#include "engine/ui/RectMask2D.h"
#include "engine/ui/Text.h"
#include "engine/ui/UiRenderer.h"

#include <epoxy/gl.h>
#include <vector>

namespace jm::test {
namespace {

// A 108 x 192 screen: one screen pixel is ten canvas units.
class CanvasRender : public UiFixture {
protected:
    void SetUp() override {
        gl = CreateHeadlessGLContext(108, 192);
        ASSERT_TRUE(gl) << "no headless GL context (see the platform: line in the log)";
        UseScreen(108, 192);
        ASSERT_FLOAT_EQ(canvas->ScaleFactor(), 0.1f);
    }
    void TearDown() override {
        UiFixture::TearDown();
        gl.reset();
    }

    void Render() {
        glBindFramebuffer(GL_FRAMEBUFFER, 0);
        glViewport(0, 0, 108, 192);
        glClearColor(0, 0, 0, 0);
        glClear(GL_COLOR_BUFFER_BIT);
        UiRenderer::Shared().RenderCanvases(scene, 108, 192);
        pixels.assign(108 * 192 * 4, 0);
        glPixelStorei(GL_PACK_ALIGNMENT, 1);
        glReadPixels(0, 0, 108, 192, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
    }
    // Pixel at (x, y) from the lower left.
    Color32 At(int x, int y) const {
        const unsigned char* p = &pixels[(static_cast<std::size_t>(y) * 108 + x) * 4];
        return {p[0], p[1], p[2], p[3]};
    }

    std::unique_ptr<HeadlessGLContext> gl;
    std::vector<unsigned char> pixels;
};

TEST_F(CanvasRender, ScrollViewportClipsItsContent) {
    RectTransform* view = Box("view", {0.5f, 0.5f}, {400, 600}); // 40 x 60 px in the middle
    view->GetGameObject().GetComponent<UiImage>()->color = Color::Clear();
    view->GetGameObject().AddComponent<RectMask2D>();
    RectTransform* content = Box("content", {0.5f, 0.5f}, {3000, 3000}, {0, 0}, view);
    content->GetGameObject().GetComponent<UiImage>()->color = {1, 0, 0, 1};
    RectTransform* outside = Box("outside", {0, 0}, {200, 200}); // an unclipped sibling, lower left
    outside->GetGameObject().GetComponent<UiImage>()->color = {0, 0, 1, 1};
    Render();
    // The view spans x 34..74, y 66..126.
    EXPECT_EQ(At(54, 96), (Color32{255, 0, 0, 255})) << "inside the viewport";
    EXPECT_EQ(At(35, 67), (Color32{255, 0, 0, 255}));
    for (auto [x, y] : {std::pair{32, 96}, {76, 96}, {54, 64}, {54, 128}, {5, 180}})
        EXPECT_EQ(At(x, y).a, 0) << "clipped at " << x << ", " << y;
    EXPECT_EQ(At(10, 10), (Color32{0, 0, 255, 255})) << "what is not under the mask is not clipped";

    // Nested masks clip to their overlap.
    RectTransform* inner =
        Box("inner", {0, 0}, {200, 2000}, {0, 0}, view); // x 34..54 px, taller than the view
    inner->GetGameObject().AddComponent<RectMask2D>();
    inner->GetGameObject().GetComponent<UiImage>()->color = Color::Clear();
    RectTransform* bar = Box("bar", {0.5f, 0.5f}, {2000, 4000}, {0, 0}, inner);
    bar->GetGameObject().GetComponent<UiImage>()->color = {0, 1, 0, 1};
    Render();
    EXPECT_EQ(At(40, 96), (Color32{0, 255, 0, 255}));
    EXPECT_EQ(At(60, 96), (Color32{255, 0, 0, 255})) << "outside the inner mask";
    EXPECT_EQ(At(40, 130).a, 0) << "outside the outer mask";
}

TEST_F(CanvasRender, ShapesHaveSoftEdgesAndOutlines) {
    RectTransform* rt =
        Box("circle", {0.5f, 0.5f}, {800, 800}, {2.5f, 0}); // 80 px circle, centre (54.25, 96)
    UiImage* img = rt->GetGameObject().GetComponent<UiImage>();
    img->shape = ImageShape::Circle;
    img->color = {1, 1, 1, 1};
    img->outlineWidth = 50; // 5 px ring of blue inside the edge
    img->outlineColor = {0, 0, 1, 1};
    Render();
    EXPECT_EQ(At(54, 96), (Color32{255, 255, 255, 255})) << "fill in the middle";
    EXPECT_EQ(At(54 + 37, 96).b, 255);
    EXPECT_LT(At(54 + 37, 96).r, 40) << "outline near the edge";
    EXPECT_EQ(At(15, 58).a, 0) << "the rectangle's corner is outside the circle";
    // Anti-aliasing: along a row through the edge, coverage falls off over about a pixel.
    int partial = 0;
    for (int x = 90; x < 98; ++x) {
        const int a = At(x, 96).a;
        if (a > 10 && a < 245) ++partial;
    }
    EXPECT_GE(partial, 1) << "a soft edge, not a hard step";
    EXPECT_LE(partial, 2);
}

TEST_F(CanvasRender, TextDrawsInsideItsRectangle) {
    RectTransform* rt = CreateUiObject(scene, "label", root);
    rt->Place({0.5f, 0.5f}, {900, 300});
    auto* t = rt->GetGameObject().AddComponent<Text>();
    ASSERT_TRUE(t->font) << "fonts-comfortaa is not installed";
    t->SetText("Jelly");
    t->fontSize = 200; // 20 px on screen
    t->color = Color::White();
    Render();
    int lit = 0, outside = 0;
    for (int y = 0; y < 192; ++y)
        for (int x = 0; x < 108; ++x) {
            const bool in = x >= 9 && x < 99 && y >= 81 && y < 111;
            if (At(x, y).a > 128) (in ? lit : outside)++;
        }
    EXPECT_GT(lit, 40);
    EXPECT_EQ(outside, 0);
}

// Plain-colour panels and textured elements in turn (a panel, text on it, a panel over part of the
// text): each is drawn in its order with its own program, the text read from its atlas.
TEST_F(CanvasRender, PlainPanelsAndTextInTurnKeepTheirOrder) {
    RectTransform* under = Box("under", {0.5f, 0.5f}, {1000, 400}); // x 4..104, y 76..116
    UiImage* panel = under->GetGameObject().GetComponent<UiImage>();
    panel->color = Color::Clear(); // not there at first
    RectTransform* rt = CreateUiObject(scene, "label", root);
    rt->Place({0.5f, 0.5f}, {900, 300}); // x 9..99, y 81..111
    auto* t = rt->GetGameObject().AddComponent<Text>();
    ASSERT_TRUE(t->font) << "fonts-comfortaa is not installed";
    t->SetText("Jelly");
    t->fontSize = 200;
    t->color = Color::White();
    // The right half of the text's pixels more than half covered: alone, and over a panel.
    auto letters = [&](bool overPanel) {
        int n = 0;
        for (int y = 81; y < 111; ++y)
            for (int x = 54; x < 99; ++x)
                n += (overPanel ? At(x, y).r : At(x, y).a) > 128;
        return n;
    };
    Render();
    const int alone = letters(false);
    ASSERT_GT(alone, 10);
    EXPECT_LT(alone, 45 * 30 / 5) << "letters from the glyph atlas, not blocks";

    panel->color = {0, 0, 1, 1};
    RectTransform* over = Box("over", {0, 0.5f}, {540, 400}); // over the left half of the text
    over->GetGameObject().GetComponent<UiImage>()->color = {1, 0, 0, 1};
    Render();
    for (int y = 76; y < 116; ++y)
        for (int x = 0; x < 54; ++x)
            ASSERT_EQ(At(x, y), (Color32{255, 0, 0, 255}))
                << "the last panel covers the text at " << x << ", " << y;
    EXPECT_EQ(letters(true), alone) << "the same letters over the first panel";
    EXPECT_EQ(At(100, 80), (Color32{0, 0, 255, 255})) << "the first panel beside the text";
}

} // namespace
} // namespace jm::test
