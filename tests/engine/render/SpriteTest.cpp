/*
 * Small pictures are written to a temporary directory and loaded back as sprites, and sprites are
 * cut directly from a texture. Failures give a null sprite plus a log line rather than an
 * exception.
 */
#include "engine/render/Sprite.h"

#include "engine/image/Png.h"
#include "support/LogCapture.h"
#include "support/TempDir.h"

#include <fstream>
#include <gtest/gtest.h>

namespace jm {
namespace {

TEST(Sprite, LoadSpriteOfAMissingOrCorruptFileGivesNone) {
    test::TempDir dir;
    test::LogCapture log;
    EXPECT_EQ(LoadSprite(dir / "ScreenshotPreviewPear.png"), nullptr);
    EXPECT_TRUE(log.Contains("no sprite file"));
    EXPECT_EQ(LoadSprite(""), nullptr);

    struct Case {
        const char* name;
        std::string bytes;
    };
    Image image(4, 2);
    const std::vector<std::uint8_t> png = EncodePng(image);
    // Half of an empty encoding would only repeat the empty.png case.
    ASSERT_FALSE(png.empty());
    const Case cases[] = {
        {"empty.png", ""},
        {"text.png", "this is not a picture"},
        {"cut.png", std::string(png.begin(), png.begin() + static_cast<long>(png.size() / 2))},
    };
    for (const Case& c : cases) {
        // The stream is a temporary, destroyed at the end of this statement, so the file is
        // flushed and closed before LoadSprite opens it.
        std::ofstream(dir / c.name, std::ios::binary) << c.bytes;
        log.Clear();
        EXPECT_EQ(LoadSprite(dir / c.name), nullptr) << c.name;
        EXPECT_TRUE(log.Contains("does not hold a picture")) << c.name;
    }
}

TEST(Sprite, LoadSpriteCoversTheWholePictureWithACentrePivot) {
    test::TempDir dir;
    Image image(6, 3);
    // One marked corner makes a flipped or mirrored load visible.
    image.PixelAt(0, 0)[0] = 255; // top-left red
    image.PixelAt(0, 0)[3] = 255;
    ASSERT_TRUE(SavePng(dir / "p.png", image));
    auto sprite = LoadSprite(dir / "p.png");
    ASSERT_TRUE(sprite);
    EXPECT_EQ(sprite->TextureRect(), Rect(0, 0, 6, 3));
    EXPECT_EQ(sprite->Pivot(), Vector2(0.5f, 0.5f));
    EXPECT_FLOAT_EQ(sprite->PixelsPerUnit(), 100.0f);
    // Size is pixels over pixels per unit: 6 / 100 and 3 / 100.
    EXPECT_EQ(sprite->Size(), Vector2(0.06f, 0.03f));
    // Texture rows run bottom-up: the image's top-left pixel is texel (0, height - 1).
    auto* texture = dynamic_cast<Texture2D*>(sprite->GetTexture().get());
    ASSERT_TRUE(texture);
    EXPECT_EQ(texture->GetPixel(0, 2), (Color32{255, 0, 0, 255}));
    EXPECT_EQ(texture->ToImage(), image);
}

TEST(Sprite, CreateClipsTheRectAndRefusesAnEmptyOne) {
    auto texture = Texture2D::Create(10, 10);
    // The 10 by 10 rect starts at (5, 5) and is cut to the 5 by 5 that lies inside the texture;
    // zero pixels per unit selects the default.
    auto sprite = Sprite::Create(texture, Rect(5, 5, 10, 10), {0, 0}, 0);
    ASSERT_TRUE(sprite);
    EXPECT_EQ(sprite->TextureRect(), Rect(5, 5, 5, 5));
    EXPECT_FLOAT_EQ(sprite->PixelsPerUnit(), Sprite::DefaultPixelsPerUnit);
    EXPECT_EQ(sprite->UvRect(), Rect(0.5f, 0.5f, 0.5f, 0.5f));
    test::LogCapture log;
    EXPECT_EQ(Sprite::Create(texture, Rect(20, 20, 5, 5)), nullptr);
    EXPECT_EQ(Sprite::Create(nullptr), nullptr);
    // One line for the rect wholly outside the texture, one for the null texture.
    EXPECT_EQ(log.Lines().size(), 2u);
}

} // namespace
} // namespace jm
