// Below full scale the canvas is kept in a layer of its own and drawn again only when it changes:
// the screen it gives must be the one the canvas drawn straight over the stretched scene gives
// (within the layer's 8-bit rounding), and a change of any kind must show.

#include "UiFixture.h"
#include "engine/platform/sdl/HeadlessGL.h"
#include "engine/render/Camera.h"
#include "engine/render/Graphics.h"
#include "engine/render/Material.h"
#include "engine/render/MeshFilter.h"
#include "engine/render/MeshRenderer.h"
#include "engine/render/Primitives.h"
#include "engine/render/RenderQuality.h"
#include "engine/render/RenderSystem.h"
#include "engine/render/RenderTexture.h"
#include "engine/render/Texture.h"
#include "engine/ui/Text.h"
#include "engine/ui/UiRenderer.h"

#include <algorithm>
#include <cstdlib>
#include <functional>
#include <memory>
#include <string>

namespace jm::test {
namespace {

// A 108 x 192 screen (one screen pixel is ten canvas units) showing a many-coloured picture, and
// over it a canvas of translucent and soft things: a panel with a drop shadow, a gradient band, a
// half-transparent sprite in a circle, an icon and text.
class InterfaceLayer : public UiFixture {
protected:
    void SetUp() override {
        gl = CreateHeadlessGLContext(108, 192);
        ASSERT_TRUE(gl) << "no headless GL context (see the platform: line in the log)";
        UseScreen(108, 192);
        RenderQuality::SetTier(RenderQualityTier::Low);

        GameObject* eye = scene.CreateGameObject("camera");
        eye->GetTransform().SetPosition({0, 0, -5});
        Camera* camera = eye->AddComponent<Camera>();
        camera->SetOrthographic(true);
        camera->SetOrthographicSize(1.2f);
        camera->SetBackgroundColor(Color(0.1f, 0.5f, 0.3f, 1));
        auto picture = Texture2D::Create(8, 8);
        for (int y = 0; y < 8; ++y)
            for (int x = 0; x < 8; ++x)
                picture->SetPixel(x, y,
                                  {static_cast<std::uint8_t>(37 * x + 11 * y),
                                   static_cast<std::uint8_t>(200 - 23 * y),
                                   static_cast<std::uint8_t>((x * y * 29) % 256), 255});
        picture->Apply();
        auto material = Material::Create("Unlit/Texture");
        material->SetMainTexture(picture);
        GameObject* quad = scene.CreateGameObject("picture");
        quad->AddComponent<MeshFilter>(Primitives::Quad());
        quad->AddComponent<MeshRenderer>()->SetSharedMaterial(material);
        quad->GetTransform().SetLocalScale({1.6f, 2.0f, 1});
        pictureQuad = &quad->GetTransform();

        UiImage* panel = Box("panel", {0.5f, 0.5f}, {800, 1200})->GetGameObject().GetComponent<UiImage>();
        panel->color = {1, 0.9f, 0.95f, 0.55f};
        panel->SetRoundedRect(80);
        panel->shadow = UiImageShadow{};
        band = Box("band", {0.5f, 0.3f}, {1000, 300})->GetGameObject().GetComponent<UiImage>();
        band->color = {0.2f, 0.6f, 1, 0.7f};
        band->bottomColor = Color(1, 0.3f, 0.1f, 0.25f);
        band->softness = 40;
        sprite = Texture2D::Create(4, 4);
        for (int y = 0; y < 4; ++y)
            for (int x = 0; x < 4; ++x)
                sprite->SetPixel(x, y,
                                 {static_cast<std::uint8_t>(60 * x), 90, static_cast<std::uint8_t>(60 * y),
                                  static_cast<std::uint8_t>(40 + 50 * ((x + y) % 4))});
        sprite->Apply();
        UiImage* photo = Box("photo", {0.3f, 0.7f}, {400, 400})->GetGameObject().GetComponent<UiImage>();
        photo->texture = sprite;
        photo->shape = ImageShape::Circle;
        UiImage* icon = Box("icon", {0.7f, 0.7f}, {300, 300})->GetGameObject().GetComponent<UiImage>();
        icon->SetIcon(IconType::Gear);
        icon->color = {0.1f, 0, 0.2f, 0.6f};
        RectTransform* label = CreateUiObject(scene, "label", root);
        label->Place({0.5f, 0.55f}, {900, 300});
        text = label->GetGameObject().AddComponent<Text>();
        text->SetText("Jelly");
        text->fontSize = 200;
        text->color = {1, 1, 1, 0.9f};

        kept = std::make_unique<RenderSystem>(scene);
        AddCanvasOverlay(*kept);
        straight = std::make_unique<RenderSystem>(scene);
        straight->AddOverlay(
            [this] { UiRenderer::Shared().RenderCanvases(scene, Screen::Width(), Screen::Height()); });
    }
    void TearDown() override {
        RenderQuality::SetTier(RenderQualityTier::High);
        kept.reset();
        straight.reset();
        UiFixture::TearDown();
        gl.reset();
    }

    static Image Frame(RenderSystem& system) {
        system.RenderFrame(false);
        return Graphics::ReadScreenPixels();
    }
    struct Difference {
        int largest = 0;         // of any channel of any pixel
        std::size_t overOne = 0; // channels more than 1 apart
        std::size_t channels = 0;
    };
    static Difference Compare(const Image& a, const Image& b) {
        Difference d;
        if (a.width != b.width || a.height != b.height) return {256, 1, 0};
        d.channels = a.pixels.size();
        for (std::size_t i = 0; i < a.pixels.size(); ++i) {
            const int apart = std::abs(static_cast<int>(a.pixels[i]) - static_cast<int>(b.pixels[i]));
            d.largest = std::max(d.largest, apart);
            d.overOne += apart > 1 ? 1 : 0;
        }
        return d;
    }
    // The kept system's frame; expects it to match the straight one's. Each blend rounds to 8 bits:
    // straight over the screen, the scene is in every one of them; in the layer, the elements'
    // colours and coverage are rounded apart from it and it comes in once. Where translucent
    // things overlap the two roundings can fall 2 apart; anything wrong (a lost premultiply, a
    // stale layer, a moved one) is tens apart over many pixels.
    void ExpectTheStraightPicture(const std::string& when) {
        const Image layered = Frame(*kept);
        ASSERT_NE(kept->LastOverlayLayer(), nullptr) << when;
        const Image reference = Frame(*straight);
        ASSERT_EQ(straight->LastOverlayLayer(), nullptr) << when;
        const Difference d = Compare(layered, reference);
        EXPECT_LE(d.largest, 2) << when;
        EXPECT_LE(d.overOne * 1000, d.channels) << when << ": " << d.overOne << " channels more than 1 apart";
    }

    std::unique_ptr<HeadlessGLContext> gl;
    std::unique_ptr<RenderSystem> kept, straight;
    Transform* pictureQuad = nullptr;
    UiImage* band = nullptr;
    std::shared_ptr<Texture2D> sprite;
    Text* text = nullptr;
};

TEST_F(InterfaceLayer, TheKeptInterfaceLooksAsIfDrawnOverTheScreen) {
    ASSERT_TRUE(text->font) << "fonts-comfortaa is not installed";
    ExpectTheStraightPicture("first frame");
    const Image bare = [&] {
        RenderSystem none(scene);
        return Frame(none);
    }();
    EXPECT_GT(Compare(Frame(*kept), bare).largest, 100) << "the interface shows";
    // The scene changes under a layer that is kept.
    pictureQuad->SetPosition({0.13f, -0.07f, 0});
    ExpectTheStraightPicture("the picture moved");
    Screen::SetSize(90, 160);
    ExpectTheStraightPicture("a smaller screen");
}

TEST_F(InterfaceLayer, OnlyAChangedInterfaceIsDrawnAgain) {
    ASSERT_TRUE(text->font) << "fonts-comfortaa is not installed";
    struct Case {
        const char* what;
        std::function<void()> change;
        bool redraws;
    };
    const Case cases[] = {
        {"nothing", [] {}, false},
        {"the scene",
         [&] {
             pictureQuad->SetPosition({0.2f, 0.1f, 0});
         },
         false},
        {"a colour",
         [&] {
             band->color = {1, 0.2f, 0.2f, 0.7f};
         },
         true},
        {"a sprite's pixels",
         [&] {
             sprite->SetPixel(1, 1, {255, 255, 0, 255});
             sprite->Apply();
         },
         true},
        {"a text", [&] { text->SetText("Mould"); }, true},
        {"the screen's size", [] { Screen::SetSize(96, 170); }, true},
        {"nothing again", [] {}, false},
    };
    Frame(*kept);
    for (const Case& c : cases) {
        c.change();
        const std::uint64_t before = kept->OverlayDraws();
        ExpectTheStraightPicture(c.what);
        EXPECT_EQ(kept->OverlayDraws() - before, c.redraws ? 1u : 0u) << c.what;
    }
    EXPECT_EQ(kept->LastOverlayLayer()->Width(), 96);
    EXPECT_EQ(kept->LastOverlayLayer()->Height(), 170);

    // A new context holds no layer: it is drawn again there.
    kept->RenderFrame(false);
    gl.reset();
    gl = CreateHeadlessGLContext(108, 192);
    ASSERT_TRUE(gl);
    const std::uint64_t before = kept->OverlayDraws();
    ExpectTheStraightPicture("a new context");
    EXPECT_EQ(kept->OverlayDraws() - before, 1u);

    // At full scale, or with an overlay that cannot say what it draws, every frame draws them all
    // straight into the screen; the layer comes back with the smaller scene.
    RenderQuality::SetTier(RenderQualityTier::High);
    for (int i = 0; i < 2; ++i)
        kept->RenderFrame(false);
    EXPECT_EQ(kept->LastOverlayLayer(), nullptr);
    EXPECT_EQ(kept->OverlayDraws() - before, 3u);
    RenderQuality::SetTier(RenderQualityTier::Low);
    int unsignedDraws = 0;
    const int unsignedOverlay = kept->AddOverlay([&] { ++unsignedDraws; });
    for (int i = 0; i < 2; ++i)
        kept->RenderFrame(false);
    EXPECT_EQ(kept->LastOverlayLayer(), nullptr);
    EXPECT_EQ(unsignedDraws, 2);
    kept->RemoveOverlay(unsignedOverlay);
    ExpectTheStraightPicture("the overlay without a signature gone");
}

} // namespace
} // namespace jm::test
