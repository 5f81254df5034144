/*
 * Compares what goes into render textures with what comes back out. Targets are filled by a clear,
 * a shader pass, an upload of floats or a copy, then read back as bytes or floats and checked
 * against values worked out on the CPU. Further tests cover reads of a part, uploads put off until
 * the first use, and requests that must be refused without changing anything. The HalfFloat test
 * needs no GL: it pins the conversion whose limited precision explains the tolerances and the
 * exactly representable values used around it.
 */
#include "engine/render/RenderTexture.h"

#include "engine/render/Graphics.h"
#include "engine/render/HalfFloat.h"
#include "engine/render/Material.h"
#include "engine/render/Shader.h"
#include "support/GLTest.h"
#include "support/LogCapture.h"

#include <cmath>
#include <cstdint>
#include <limits>
#include <span>

namespace jm {
namespace {

using RenderTextureTest = test::GLTest;

TEST_F(RenderTextureTest, ReadBackGivesTheClearColour) {
    // With 4 samples the target has to be resolved before its texels can be read, and the result
    // must be the same as with 1.
    for (int antiAliasing : {1, 4}) {
        auto rt = RenderTexture::Create(16, 8, RenderTextureFormat::RGBA8, true, antiAliasing);
        // The channels are whole multiples of 1/255, so they come back as exactly 255, 128, 0 and
        // 64. Four different values also reveal swapped channels.
        Graphics::Clear(rt.get(), Color(1.0f, 128 / 255.0f, 0.0f, 64 / 255.0f));
        const Image image = Graphics::ReadPixels(*rt);
        ASSERT_EQ(image.width, 16);
        ASSERT_EQ(image.height, 8);
        for (int i = 0; i < 16 * 8; ++i) {
            const std::uint8_t* p = &image.pixels[static_cast<std::size_t>(i) * 4];
            ASSERT_EQ(p[0], 255) << "antiAliasing " << antiAliasing;
            ASSERT_EQ(p[1], 128);
            ASSERT_EQ(p[2], 0);
            ASSERT_EQ(p[3], 64);
        }
    }
}

// A pass that writes values outside 0..1, which only float targets keep.
constexpr const char* WriteValues = R"(@shader Test/WriteValues
@pass
@fragment
in vec2 v_UV;
uniform vec4 _Value;
void main() { fragColor = _Value + vec4(floor(v_UV.x * 4.0), 0.0, 0.0, 0.0); }
)";

TEST_F(RenderTextureTest, FloatTargetsHoldFloatValues) {
    auto shader = Shader::FromSource(WriteValues, "test");
    ASSERT_TRUE(shader);
    auto material = Material::Create(shader);
    material->SetVector("_Value", Vector4(-2.5f, 1234.5f, 0.125f, 3.0f));
    struct Case {
        RenderTextureFormat format;
        float tolerance;
    };
    // Between 1024 and 2048 half floats are 1 apart, so 1234.5 may come back off by 0.5. The
    // 32-bit formats hold these values exactly and get a tight tolerance.
    for (const Case c : {Case{RenderTextureFormat::RGBA16F, 0.5f}, Case{RenderTextureFormat::R32F, 1e-4f},
                         Case{RenderTextureFormat::RG32F, 1e-4f}}) {
        SCOPED_TRACE(RenderTextureFormatName(c.format));
        auto rt = RenderTexture::Create(4, 2, c.format);
        Graphics::Blit(nullptr, rt.get(), material.get(), 0);
        const std::vector<float> data = Graphics::ReadPixelsFloat(*rt);
        // R32F has one channel and RG32F two, so only that many of the four expected values are
        // compared.
        const int channels = rt->Channels();
        ASSERT_EQ(data.size(), static_cast<std::size_t>(4 * 2 * channels));
        const float expected[4] = {-2.5f, 1234.5f, 0.125f, 3.0f};
        for (int y = 0; y < 2; ++y)
            for (int x = 0; x < 4; ++x)
                for (int ch = 0; ch < channels; ++ch) {
                    // The centre of texel x lies at (x + 0.5) / 4, so the shader's floor gives x
                    // itself. Red therefore runs -2.5, -1.5, -0.5, 0.5 along a row, which shows
                    // columns out of order.
                    const float want = expected[ch] + (ch == 0 ? static_cast<float>(x) : 0.0f);
                    EXPECT_NEAR(data[static_cast<std::size_t>((y * 4 + x) * channels + ch)], want,
                                c.tolerance)
                        << "texel " << x << "," << y << " channel " << ch;
                }
    }
}

// A float texture larger than the read's band of rows: every row arrives once and in place, in a
// whole read, a block read into the middle of a wider picture, and as floats.
TEST_F(RenderTextureTest, LargeFloatReadsArriveRowByRow) {
    constexpr int W = 200, H = 300;
    auto rt = RenderTexture::Create(W, H, RenderTextureFormat::RGBA16F);
    std::vector<float> data;
    // Rows 0 and 256 agree in y % 256, but their fourth value is 255 in one and 199 in the other,
    // so a row that lands 256 rows away is still noticed. Each value needs at most 8 significant
    // bits and a half float has 11, so nothing is rounded.
    for (int y = 0; y < H; ++y)
        for (int x = 0; x < W; ++x)
            for (int byte : {x % 256, y % 256, (x + y) % 256, 255 - y % 200})
                data.push_back(static_cast<float>(byte) / 256.0f); // exact in half floats
    ASSERT_TRUE(rt->SetPixelData(data));
    // Converts the uploaded floats with ToColor32, so the byte reads have to round the same way as
    // that function.
    auto expected = [&](int x, int y) {
        const float* p = &data[(static_cast<std::size_t>(y) * W + x) * 4];
        return ToColor32(Color(p[0], p[1], p[2], p[3]));
    };

    std::vector<Color32> whole;
    ASSERT_TRUE(rt->ReadRGBA8(0, 0, W, H, whole));
    ASSERT_EQ(whole.size(), static_cast<std::size_t>(W) * H);
    for (int y = 0; y < H; ++y)
        for (int x = 0; x < W; ++x)
            ASSERT_EQ(whole[static_cast<std::size_t>(y) * W + x], expected(x, y)) << x << "," << y;

    // The block is 190 x 280 texels, read from (3, 5) into rows 207 wide. Columns 190 to 206 of
    // each row lie outside it and must keep their old colour.
    constexpr int Pitch = W + 7, BlockX = 3, BlockY = 5, BlockW = W - 10, BlockH = H - 20;
    const Color32 untouched{1, 2, 3, 4};
    std::vector<Color32> picture(static_cast<std::size_t>(Pitch) * BlockH, untouched);
    ASSERT_TRUE(rt->ReadRGBA8(BlockX, BlockY, BlockW, BlockH, picture.data(), Pitch));
    for (int y = 0; y < BlockH; ++y)
        for (int x = 0; x < Pitch; ++x)
            ASSERT_EQ(picture[static_cast<std::size_t>(y) * Pitch + x],
                      x < BlockW ? expected(BlockX + x, BlockY + y) : untouched)
                << x << "," << y;

    std::vector<float> floats;
    ASSERT_TRUE(rt->ReadFloats(0, 0, W, H, floats));
    // Exact equality is possible only because the uploaded values survive the trip through half
    // floats unchanged.
    EXPECT_EQ(floats, data);
}

TEST_F(RenderTextureTest, SetPixelDataRoundTripsAndCopiesAcrossFormats) {
    auto source = RenderTexture::Create(3, 2, RenderTextureFormat::RG32F);
    const std::vector<float> values = {0.5f, -1.0f, 2.0f,  3.0f,   1000.0f, -7.25f,
                                       0.0f, 1.0f,  42.0f, 0.001f, -0.5f,   9.0f};
    ASSERT_TRUE(source->SetPixelData(values));
    // A 32-bit format stores these floats as they are, so no tolerance is needed.
    EXPECT_EQ(Graphics::ReadPixelsFloat(*source), values);

    // Copy into RGBA16F: the two channels arrive (within half precision), the others read as 0 and 1.
    auto half = RenderTexture::Create(3, 2, RenderTextureFormat::RGBA16F);
    Graphics::CopyTexture(*source, *half);
    const std::vector<float> copied = Graphics::ReadPixelsFloat(*half);
    ASSERT_EQ(copied.size(), 3u * 2u * 4u);
    // Six texels, with two channels in the source and four in the copy, hence the different
    // strides. The tolerance grows with the value because half precision is relative; the fixed
    // 1e-3 is there for values at or near 0.
    for (std::size_t i = 0; i < 6; ++i) {
        EXPECT_NEAR(copied[i * 4], values[i * 2], std::fabs(values[i * 2]) * 1e-3f + 1e-3f);
        EXPECT_NEAR(copied[i * 4 + 1], values[i * 2 + 1], std::fabs(values[i * 2 + 1]) * 1e-3f + 1e-3f);
    }

    // A read of the whole texture into a caller's buffer gives what the row reads give; a buffer
    // of another size is refused and left alone.
    for (const RenderTexture* t : {source.get(), half.get()}) {
        std::vector<float> rows;
        ASSERT_TRUE(t->ReadFloats(0, 0, t->Width(), t->Height(), rows));
        // -9 is not among the values, so an element that the read leaves out would show.
        std::vector<float> whole(rows.size(), -9.0f);
        EXPECT_TRUE(t->ReadFloats(std::span<float>(whole)));
        EXPECT_EQ(whole, rows);
        // A single float too few is enough for a refusal, and the fill must then still be intact.
        std::vector<float> wrong(rows.size() - 1, -9.0f);
        EXPECT_FALSE(t->ReadFloats(std::span<float>(wrong)));
        EXPECT_EQ(wrong, std::vector<float>(rows.size() - 1, -9.0f));
    }

    test::LogCapture log;
    // 3 x 2 texels of two channels need 12 floats.
    EXPECT_FALSE(source->SetPixelData(std::vector<float>(5, 0.0f)));
    EXPECT_TRUE(log.Contains("SetPixelData got 5 floats"));
}

// The rows sit on either side of the rounding edges. The largest half is 65504 and the step there
// is 32, so 65519 rounds down to it while 65520, the halfway point, becomes infinity. At the small
// end 4.5e-8 is more than half the least subnormal and rounds up to it, while 1e-9 vanishes.
TEST(HalfFloat, ConvertsWithRoundingToEvenAndKeepsTheSpecialValues) {
    const float inf = std::numeric_limits<float>::infinity();
    const struct {
        float value;
        std::uint16_t half;
    } cases[] = {
        {0.0f, 0x0000},
        {-0.0f, 0x8000},
        {1.0f, 0x3c00},
        {-2.0f, 0xc000},
        {0.5f, 0x3800},
        {65504.0f, 0x7bff},
        {65519.0f, 0x7bff},
        {65520.0f, 0x7c00},
        {1e6f, 0x7c00},
        {-inf, 0xfc00},
        {6.103515625e-5f, 0x0400}, // the least normal
        {5.9604645e-8f, 0x0001},   // the least subnormal
        {2.9802322e-8f, 0x0000},   // half of it: a tie, to even (zero)
        {4.5e-8f, 0x0001},
        {1e-9f, 0x0000},
        {1.0f + 1.0f / 2048.0f, 0x3c00}, // a tie between 1 and the next half: to even
        {1.0f + 3.0f / 2048.0f, 0x3c02}, // a tie above an odd mantissa: up
        {2047.0f, 0x67ff},
        {2047.5f, 0x6800}, // a tie above the largest mantissa: a carry into the exponent
    };
    // Compares bits, not floats, because 0.0f == -0.0f would hide a lost sign.
    for (const auto& c : cases)
        EXPECT_EQ(HalfFromFloat(c.value), c.half) << c.value;
    const std::uint16_t nan = HalfFromFloat(std::numeric_limits<float>::quiet_NaN());
    // A NaN has all exponent bits set and a mantissa other than zero; with a zero mantissa it
    // would have turned into infinity. Which mantissa it gets is left open.
    EXPECT_EQ(nan & 0x7c00, 0x7c00);
    EXPECT_NE(nan & 0x03ff, 0);
}

TEST_F(RenderTextureTest, HalfFloatTargetsTakeFloatPixelData) {
    auto target = RenderTexture::Create(2, 1, RenderTextureFormat::RGBA16F);
    const std::vector<float> values = {0.25f, 1.0f, -3.5f, 1000.0f, 0.1f, 65504.0f, 0.0f, 1.0f / 3.0f};
    ASSERT_TRUE(target->SetPixelData(values));
    const std::vector<float> read = Graphics::ReadPixelsFloat(*target);
    ASSERT_EQ(read.size(), values.size());
    // Rounding to half is off by at most about 0.0005 of the value, half of what is allowed here.
    // For 0 the tolerance is 0, so it must come back exactly.
    for (std::size_t i = 0; i < values.size(); ++i)
        EXPECT_NEAR(read[i], values[i], std::fabs(values[i]) * 1e-3f) << i;
}

// Deferred data goes up on the first use (here a read, as a draw would) and counts as that use;
// a later upload replaces it, Release drops it, and a flush uploads without counting as a look.
TEST_F(RenderTextureTest, DeferredPixelDataGoesUpWhenTheTextureIsUsed) {
    auto target = RenderTexture::Create(2, 1, RenderTextureFormat::RGBA16F);
    // These values are exact in half floats, so the reads below can be compared without a
    // tolerance.
    std::vector<float> first = {0.25f, 1.0f, -3.5f, 2.0f, 0.5f, 8.0f, 0.0f, 1.0f};
    ASSERT_TRUE(target->SetPixelDataLater(first));
    EXPECT_FALSE(target->UsedSinceUpload());
    EXPECT_EQ(Graphics::ReadPixelsFloat(*target), first);
    EXPECT_TRUE(target->UsedSinceUpload());

    std::vector<float> second(8, 0.75f);
    ASSERT_TRUE(target->SetPixelDataLater(second));
    ASSERT_TRUE(target->SetPixelData(first)); // replaces the deferred data, which is never read
    // If the deferred upload were still waiting, the read below would give -1 or 0.75 instead of
    // the values in first.
    second.assign(8, -1.0f);
    EXPECT_EQ(Graphics::ReadPixelsFloat(*target), first);

    ASSERT_TRUE(target->SetPixelDataLater(second));
    target->FlushPixelData();
    // The reads above had set the flag, so false here means that the new data cleared it and the
    // flush did not set it again.
    EXPECT_FALSE(target->UsedSinceUpload());
    second.assign(8, 5.0f); // no longer looked at
    // The vector holds 5 by now, so reading -1 shows that the texture took its values when the
    // flush ran.
    EXPECT_EQ(Graphics::ReadPixelsFloat(*target), std::vector<float>(8, -1.0f));

    test::LogCapture log;
    // 2 x 1 texels of four channels need 8 floats. The size is checked at this call, not when the
    // data would go up.
    EXPECT_FALSE(target->SetPixelDataLater(std::vector<float>(3, 0.0f)));
    EXPECT_TRUE(log.Contains("SetPixelData got 3 floats"));
}

TEST_F(RenderTextureTest, BlitIntoItselfIsRefused) {
    auto rt = RenderTexture::Create(2, 2);
    Graphics::Clear(rt.get(), Color(0, 1, 0, 1));
    test::LogCapture log;
    // Sampling a texture while drawing into it has no defined result in GL, so the call has to be
    // turned down before anything is drawn.
    Graphics::Blit(rt.get(), rt.get());
    EXPECT_TRUE(log.Contains("into itself"));
    // Byte 1 is the green of the first texel: the clear colour is still there.
    EXPECT_EQ(Graphics::ReadPixels(*rt).pixels[1], 255);
}

TEST_F(RenderTextureTest, CopyIntoTexture2DIsReadableAfterReadPixels) {
    auto rt = RenderTexture::Create(4, 4);
    Graphics::Clear(rt.get(), Color(0.2f, 0.4f, 0.6f, 0.8f));
    auto texture = Texture2D::Create(4, 4);
    ASSERT_TRUE(texture->ReadPixels(*rt, Rect(0, 0, 4, 4)));
    EXPECT_EQ(texture->GetPixel(3, 3), ToColor32(Color(0.2f, 0.4f, 0.6f, 0.8f)));

    // GPU copy the other way: a texture drawn into a render texture.
    texture->Fill({10, 20, 30, 255});
    // Must come before the copy, which draws the texture on the GPU and needs the filled pixels
    // there.
    texture->Apply();
    // Smaller than the texture on purpose or not, the result is the same: with a single colour,
    // scaling cannot change a texel.
    auto back = RenderTexture::Create(2, 2);
    Graphics::CopyTexture(*texture, *back);
    const Image image = Graphics::ReadPixels(*back);
    EXPECT_EQ(image.pixels[0], 10);
    EXPECT_EQ(image.pixels[1], 20);
    EXPECT_EQ(image.pixels[2], 30);
}

TEST_F(RenderTextureTest, ReadPixelsPutsTheBlockInPlaceAndLeavesOutWhatLiesOutside) {
    constexpr Color32 Untouched{1, 2, 3, 4};
    struct Case {
        const char* what;
        Rect rect;
        int destX, destY;
        int copiedW, copiedH; // the block that arrives: source (rect.x, rect.y) at (destX, destY)
    };
    // The copied size is what is left after clipping. From (4, 2) a 6 x 4 source has only 2 x 2
    // texels to give, and at (8, 6) a 10 x 8 texture has only 2 x 2 texels of room.
    const Case cases[] = {
        {"inside, into the middle", Rect(2, 1, 3, 2), 4, 5, 3, 2},
        {"past the source's corner", Rect(4, 2, 10, 10), 0, 0, 2, 2},
        {"past this texture's edge", Rect(0, 0, 6, 4), 8, 6, 2, 2},
        {"the whole source", Rect(0, 0, 6, 4), 0, 0, 6, 4},
    };
    for (RenderTextureFormat format : {RenderTextureFormat::RGBA8, RenderTextureFormat::RGBA16F}) {
        auto source = RenderTexture::Create(6, 4, format);
        std::vector<float> data;
        // Red depends on x and green on y, so each of the 24 texels has its own colour and a
        // shifted block cannot pass.
        for (int y = 0; y < 4; ++y)
            for (int x = 0; x < 6; ++x)
                for (float byte : {x * 40.0f, y * 60.0f, 8.0f, 255.0f})
                    data.push_back(byte / 256.0f); // exact in half floats too
        ASSERT_TRUE(source->SetPixelData(data));
        auto expected = [&](int x, int y) {
            return ToColor32(Color(data[(y * 6 + x) * 4], data[(y * 6 + x) * 4 + 1],
                                   data[(y * 6 + x) * 4 + 2], data[(y * 6 + x) * 4 + 3]));
        };
        for (const Case& c : cases) {
            SCOPED_TRACE(testing::Message() << RenderTextureFormatName(format) << ", " << c.what);
            // A new texture for each case, so that texels copied by the one before cannot be
            // mistaken for this one's.
            auto texture = Texture2D::Create(10, 8);
            texture->Fill(Untouched);
            ASSERT_TRUE(texture->ReadPixels(*source, c.rect, c.destX, c.destY));
            for (int y = 0; y < 8; ++y)
                for (int x = 0; x < 10; ++x) {
                    // Maps a texel of the texture back into the block. In the first case (5, 6)
                    // gives (1, 1), inside the 3 x 2 block, and so must show source texel (3, 2).
                    const int sx = x - c.destX, sy = y - c.destY;
                    const bool copied = sx >= 0 && sy >= 0 && sx < c.copiedW && sy < c.copiedH;
                    ASSERT_EQ(texture->GetPixel(x, y), copied ? expected(static_cast<int>(c.rect.x) + sx,
                                                                         static_cast<int>(c.rect.y) + sy)
                                                              : Untouched)
                        << "texel " << x << "," << y;
                }
        }
    }

    // Nothing of the rectangle inside the source: nothing read.
    auto source = RenderTexture::Create(6, 4);
    auto texture = Texture2D::Create(4, 4);
    texture->Fill(Untouched);
    // x = 6 is one past the source's last column, so the rectangle only touches the edge.
    EXPECT_FALSE(texture->ReadPixels(*source, Rect(6, 0, 2, 2)));
    // Here the source has the pixels, but x = 4 is one past the texture's last column, so none has
    // a place to go.
    EXPECT_FALSE(texture->ReadPixels(*source, Rect(0, 0, 2, 2), 4, 0));
    EXPECT_EQ(texture->GetPixel(0, 0), Untouched);
}

} // namespace
} // namespace jm
