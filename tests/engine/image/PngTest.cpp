/*
 * Checks the PNG functions in memory and on disk: pictures must survive encoding and decoding
 * unchanged, and unusable input must give an empty result and a log line. Pictures made here go
 * through EncodePng or SavePng and come back through DecodePng or LoadPng. Formats other than the
 * engine's own are built with libspng directly, so the decoder is also tested on input its own
 * encoder did not produce. Expected pixels are compared byte for byte, four bytes per pixel.
 */
#include "engine/image/Png.h"

#include "support/LogCapture.h"
#include "support/TempDir.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <gtest/gtest.h>
#include <random>
#include <spng.h>

namespace jm {
namespace {

namespace fs = std::filesystem;

// Fills every channel, alpha included, from the low eight bits of successive draws. Such data
// hardly compresses, and a swapped channel or shifted row shows up in the comparison. The standard
// fixes the output of mt19937, so a seed gives the same picture everywhere.
Image Noise(int width, int height, unsigned seed) {
    Image image(width, height);
    std::mt19937 rng(seed);
    for (std::uint8_t& byte : image.pixels)
        byte = static_cast<std::uint8_t>(rng());
    return image;
}

TEST(PngTest, RoundTripIsByteExact) {
    test::TempDir dir;
    // Tall pictures are compressed in several strips joined into one stream.
    for (const Image& image : {Noise(37, 23, 1), Noise(1, 1, 2), Noise(300, 2, 3), Image(16, 16),
                               Noise(41, 700, 4), Image(8, 1080)}) {
        std::vector<std::uint8_t> png = EncodePng(image);
        ASSERT_FALSE(png.empty());
        std::optional<Image> decoded = DecodePng(png);
        ASSERT_TRUE(decoded);
        EXPECT_EQ(*decoded, image);

        // Every picture is saved under the same name, so each save after the first replaces an
        // existing file. The count of one directory entry after the loop relies on this.
        const fs::path file = dir.Path() / "picture.png";
        ASSERT_TRUE(SavePng(file, image));
        std::optional<Image> loaded = LoadPng(file);
        ASSERT_TRUE(loaded);
        EXPECT_EQ(*loaded, image);

        // The same rows held bottom-up (as GL reads them back) encode to the same picture.
        const Image flipped = Image::FromBottomUp(image.width, image.height, image.pixels.data());
        std::optional<Image> fromView =
            DecodePng(EncodePng(ImageView::BottomUp(image.width, image.height, flipped.pixels.data())));
        ASSERT_TRUE(fromView);
        EXPECT_EQ(*fromView, image);
    }
    // The atomic write leaves only the picture behind.
    EXPECT_EQ(std::distance(fs::directory_iterator(dir.Path()), fs::directory_iterator()), 1);
}

// A PNG of any format, written with libspng directly.
std::vector<std::uint8_t> EncodeAs(int colorType, int bitDepth, int width,
                                   const std::vector<std::uint8_t>& data, const spng_plte* plte = nullptr,
                                   const spng_trns* trns = nullptr) {
    // Builds a picture one row high. Errors from the setters are not looked at here; a failed
    // encode returns an empty vector, which the caller has to check.
    spng_ctx* ctx = spng_ctx_new(SPNG_CTX_ENCODER);
    spng_ihdr ihdr{};
    ihdr.width = static_cast<std::uint32_t>(width);
    ihdr.height = 1;
    ihdr.bit_depth = static_cast<std::uint8_t>(bitDepth);
    ihdr.color_type = static_cast<std::uint8_t>(colorType);
    // Has to be set before encoding, so that libspng collects the output in memory for
    // spng_get_png_buffer.
    spng_set_option(ctx, SPNG_ENCODE_TO_BUFFER, 1);
    // The header goes in before the palette and the transparency, because libspng checks a
    // transparency chunk against the colour type.
    spng_set_ihdr(ctx, &ihdr);
    if (plte) spng_set_plte(ctx, const_cast<spng_plte*>(plte));
    if (trns) spng_set_trns(ctx, const_cast<spng_trns*>(trns));
    // SPNG_FMT_PNG means the data is already laid out as the header says, so its size must match
    // exactly: one byte for two 1-bit pixels, 16 bytes for two 16-bit RGBA pixels. Finalizing
    // writes the end chunk, without which there is no complete buffer to fetch.
    int error = spng_encode_image(ctx, data.data(), data.size(), SPNG_FMT_PNG, SPNG_ENCODE_FINALIZE);
    std::size_t length = 0;
    void* buffer = error ? nullptr : spng_get_png_buffer(ctx, &length, &error);
    std::vector<std::uint8_t> png;
    // libspng hands the buffer over to the caller, so it is copied and then released with free,
    // separately from the context.
    if (buffer) png.assign(static_cast<std::uint8_t*>(buffer), static_cast<std::uint8_t*>(buffer) + length);
    std::free(buffer);
    spng_ctx_free(ctx);
    return png;
}

TEST(PngTest, EveryFormatDecodesToRgba8) {
    spng_plte palette{};
    palette.n_entries = 2;
    palette.entries[0] = {9, 8, 7, 0};
    palette.entries[1] = {6, 5, 4, 0};
    spng_trns paletteAlpha{};
    // Only palette entry 0 gets an alpha value. Entry 1 lies beyond the table and so counts as
    // opaque, which is why the palette case expects 0x33 and then 0xFF.
    paletteAlpha.n_type3_entries = 1;
    paletteAlpha.type3_alpha[0] = 0x33;
    spng_trns greyKey{};
    // Grey pixels of exactly this value become transparent but keep their colour: 0x10 decodes to
    // 10 10 10 00, while 0xF0 stays opaque.
    greyKey.gray = 0x10;

    struct Case {
        const char* name;
        std::vector<std::uint8_t> png;
        std::vector<std::uint8_t> rgba; // two pixels
    };
    // Samples narrower than eight bits are scaled to the full range, with the leftmost pixel in
    // the top bit: 0x80 is the bits 1 and 0, so white and then black. Samples of 16 bits shrink to
    // eight, 0xABAB to 0xAB.
    const Case cases[] = {
        {"grey",
         EncodeAs(SPNG_COLOR_TYPE_GRAYSCALE, 8, 2, {0x10, 0xF0}),
         {0x10, 0x10, 0x10, 0xFF, 0xF0, 0xF0, 0xF0, 0xFF}},
        {"grey 1-bit",
         EncodeAs(SPNG_COLOR_TYPE_GRAYSCALE, 1, 2, {0x80}),
         {0xFF, 0xFF, 0xFF, 0xFF, 0, 0, 0, 0xFF}},
        {"grey with colour key",
         EncodeAs(SPNG_COLOR_TYPE_GRAYSCALE, 8, 2, {0x10, 0xF0}, nullptr, &greyKey),
         {0x10, 0x10, 0x10, 0x00, 0xF0, 0xF0, 0xF0, 0xFF}},
        {"grey alpha",
         EncodeAs(SPNG_COLOR_TYPE_GRAYSCALE_ALPHA, 8, 2, {0x20, 0x80, 0x40, 0x00}),
         {0x20, 0x20, 0x20, 0x80, 0x40, 0x40, 0x40, 0x00}},
        {"rgb",
         EncodeAs(SPNG_COLOR_TYPE_TRUECOLOR, 8, 2, {1, 2, 3, 4, 5, 6}),
         {1, 2, 3, 0xFF, 4, 5, 6, 0xFF}},
        {"palette",
         EncodeAs(SPNG_COLOR_TYPE_INDEXED, 8, 2, {0, 1}, &palette, &paletteAlpha),
         {9, 8, 7, 0x33, 6, 5, 4, 0xFF}},
        // Equal high and low bytes, so the sample reads the same in either byte order.
        {"rgba 16-bit",
         EncodeAs(SPNG_COLOR_TYPE_TRUECOLOR_ALPHA, 16, 2,
                  {0xAB, 0xAB, 0xCD, 0xCD, 0x12, 0x12, 0x80, 0x80, 0, 0, 0xFF, 0xFF, 0x01, 0x01, 0xFE, 0xFE}),
         {0xAB, 0xCD, 0x12, 0x80, 0, 0xFF, 0x01, 0xFE}},
    };
    for (const Case& c : cases) {
        // An empty vector means the fixture failed to encode, which should not be mistaken for a
        // decoder failure.
        ASSERT_FALSE(c.png.empty()) << c.name;
        std::optional<Image> image = DecodePng(c.png);
        ASSERT_TRUE(image) << c.name;
        EXPECT_EQ(image->width, 2) << c.name;
        EXPECT_EQ(image->height, 1) << c.name;
        EXPECT_EQ(image->pixels, c.rgba) << c.name;
    }
}

TEST(PngTest, CorruptOrMissingGivesNothing) {
    const std::vector<std::uint8_t> good = EncodePng(Noise(64, 64, 7));
    std::vector<std::uint8_t> flipped = good;
    const std::uint8_t idat[] = {'I', 'D', 'A', 'T'};
    auto at = std::search(flipped.begin(), flipped.end(), std::begin(idat), std::end(idat));
    ASSERT_NE(at, flipped.end());
    // The four letters of the chunk type come first, so index 8 is the fifth byte of the chunk's
    // data.
    at[8] ^= 0x5A; // inside the compressed data: the chunk's CRC no longer matches

    struct Case {
        const char* name;
        std::vector<std::uint8_t> bytes;
    };
    const Case cases[] = {
        {"empty", {}},
        {"not a png", {'h', 'e', 'l', 'l', 'o', ' ', 'w', 'o', 'r', 'l', 'd'}},
        {"signature only", std::vector<std::uint8_t>(good.begin(), good.begin() + 8)},
        {"truncated",
         std::vector<std::uint8_t>(good.begin(), good.begin() + static_cast<long>(good.size() / 2))},
        {"damaged data", flipped},
    };
    test::TempDir dir;
    for (const Case& c : cases) {
        // A fresh capture for each case, so a message from the previous one cannot satisfy the
        // check.
        test::LogCapture log;
        EXPECT_FALSE(DecodePng(c.bytes)) << c.name;
        EXPECT_TRUE(log.Contains("image: ")) << c.name;

        const fs::path file = dir.Path() / "bad.png";
        // The temporary stream closes at the end of this statement, so the bytes are on file
        // before LoadPng opens it. Opening it also truncates what the previous case wrote.
        std::ofstream(file, std::ios::binary)
            .write(reinterpret_cast<const char*>(c.bytes.data()),
                   static_cast<std::streamsize>(c.bytes.size()));
        // Drops the message from DecodePng, so the checks below see only what LoadPng logs, which
        // must name the file as well.
        log.Clear();
        EXPECT_FALSE(LoadPng(file)) << c.name;
        EXPECT_TRUE(log.Contains("image: ")) << c.name;
        EXPECT_TRUE(log.Contains("bad.png")) << c.name;
    }
    test::LogCapture log;
    EXPECT_FALSE(LoadPng(dir.Path() / "missing.png"));
    EXPECT_TRUE(log.Contains("image: cannot read"));
}

TEST(PngTest, InvalidImagesAreNotEncoded) {
    test::TempDir dir;
    test::LogCapture log;
    Image mismatched(4, 4);
    // A 4 by 4 picture needs 64 bytes; with 63 the pixels no longer agree with the width and
    // height.
    mismatched.pixels.pop_back();
    EXPECT_TRUE(EncodePng(Image()).empty());
    EXPECT_TRUE(EncodePng(mismatched).empty());
    EXPECT_FALSE(SavePng(dir.Path() / "bad.png", mismatched));
    EXPECT_FALSE(fs::exists(dir.Path() / "bad.png"));
    EXPECT_TRUE(log.Contains("image: cannot encode"));
}

} // namespace
} // namespace jm
