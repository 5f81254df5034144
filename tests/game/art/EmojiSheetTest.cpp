#include "game/art/EmojiSheet.h"

#include "engine/render/Texture.h"

#include <gtest/gtest.h>

namespace jm {
namespace {

// Texels of frame f (0 top left, 1 top right, 2 bottom left, 3 bottom right of the picture; the
// texture's rows run bottom-up) at (x, y) inside the frame, y up.
Color32 At(const Texture2D& sheet, int frame, int x, int y) {
    const int col = frame % 2, row = frame / 2;
    return sheet.GetPixel(col * 128 + x, (1 - row) * 128 + y);
}

TEST(EmojiSheetTest, FourUprightFacesInTheirFramesOnATransparentGround) {
    const auto sheet = EmojiSheetTexture();
    ASSERT_TRUE(sheet);
    EXPECT_EQ(sheet->Width(), 256);
    EXPECT_EQ(sheet->Height(), 256);
    EXPECT_TRUE(sheet->HasMipmaps());
    EXPECT_EQ(EmojiSheetTexture(), sheet); // made once

    int hearts[4] = {};
    for (int f = 0; f < 4; ++f) {
        SCOPED_TRACE(testing::Message() << "frame " << f);
        // The frame's corners are clear, in the face's own yellow so that filtering does not darken
        // its rim; the middle of the face is opaque.
        for (auto [x, y] : {std::pair{0, 0}, {127, 0}, {0, 127}, {127, 127}}) {
            const Color32 c = At(*sheet, f, x, y);
            EXPECT_EQ(c.a, 0);
            EXPECT_GT(c.r, 200);
            EXPECT_GT(c.g, 150);
        }
        EXPECT_EQ(At(*sheet, f, 64, 100).a, 255);
        // Upright: lit from the top left, deeper towards the chin.
        EXPECT_GT(At(*sheet, f, 40, 110).g, At(*sheet, f, 64, 12).g);
        for (int y = 0; y < 128; ++y)
            for (int x = 0; x < 128; ++x) {
                const Color32 c = At(*sheet, f, x, y);
                if (c.a > 200 && c.r > 200 && c.g < 70 && c.b > 40) ++hearts[f];
            }
    }
    // Only the third face has heart eyes.
    EXPECT_GT(hearts[2], 200);
    EXPECT_EQ(hearts[0] + hearts[1] + hearts[3], 0);
}

} // namespace
} // namespace jm
