/*
 * Checks that the thumbnail cache follows a picture file through its life and that shrinking keeps
 * colours clean at transparent edges. Request() looks at the file and reports a state, decoding
 * goes on in the background until WaitAll(), and Get() hands out the sprite. The first test
 * therefore repeats that order for a missing, new, rewritten, removed and unreadable file.
 */
#include "game/ui/ThumbnailCache.h"

#include "engine/core/Files.h"
#include "engine/image/Png.h"
#include "support/LogCapture.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>
#include <thread>

namespace jm {
namespace {

// Four bytes a pixel, red at 0 and alpha at 3; green and blue are left as Image creates them.
Image Filled(int w, int h, std::uint8_t r, std::uint8_t a = 255) {
    Image image(w, h);
    for (std::size_t i = 0; i < image.pixels.size(); i += 4) {
        image.pixels[i] = r;
        image.pixels[i + 3] = a;
    }
    return image;
}

TEST(ThumbnailCacheTest, DecodesSmallCopiesAndFollowsTheFile) {
    test::TempDir dir;
    const auto path = dir.Path() / "a.png";
    ThumbnailCache cache(16, 2);
    EXPECT_EQ(cache.Request(path), ThumbnailCache::State::NoFile);

    ASSERT_TRUE(SavePng(path, Filled(64, 32, 200)));
    EXPECT_EQ(cache.Request(path), ThumbnailCache::State::Pending);
    cache.WaitAll();
    EXPECT_EQ(cache.Request(path), ThumbnailCache::State::Ready) << "unchanged file: no new decode";
    auto first = cache.Get(path);
    ASSERT_TRUE(first);
    // 64 x 32 is scaled by 4 to fit a side of 16, giving 16 x 8.
    EXPECT_EQ(first->GetTexture()->Width(), 16);
    EXPECT_EQ(first->GetTexture()->Height(), 8);

    // Rewritten (a new result): decoded again, the old copy shown meanwhile.
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
    // The short pause above sets the two write times apart.
    ASSERT_TRUE(SavePng(path, Filled(64, 64, 10)));
    EXPECT_EQ(cache.Request(path), ThumbnailCache::State::Pending);
    EXPECT_EQ(cache.Get(path), first);
    cache.WaitAll();
    ASSERT_NE(cache.Get(path), first);
    EXPECT_EQ(cache.Get(path)->GetTexture()->Height(), 16);

    std::filesystem::remove(path);
    EXPECT_EQ(cache.Request(path), ThumbnailCache::State::NoFile);
    EXPECT_EQ(cache.Get(path), nullptr);

    test::LogCapture log;
    ASSERT_TRUE(AtomicWriteFile(path, "not a picture"));
    cache.Request(path);
    cache.WaitAll();
    EXPECT_EQ(cache.Request(path), ThumbnailCache::State::Failed);
    EXPECT_TRUE(log.Contains("thumbnails: "));
}

TEST(ThumbnailCacheTest, ShrinkingAveragesWithoutDarkFringes) {
    // Left half opaque red, right half transparent black: the edge stays red, half covered.
    Image image(4, 2);
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 2; ++x) {
            // Red fills columns 1 and 2, so each 2 x 2 block averages two opaque red pixels with
            // two clear ones. Alpha is 510 / 4 = 127.5, rounded to 128. Red stays 255 because
            // colours are weighted by alpha; a plain average would darken it to about 128.
            std::uint8_t* p = image.PixelAt(x + 1, y);
            p[0] = 255, p[3] = 255;
        }
    const Image small = ThumbnailCache::Shrink(image, 2);
    ASSERT_EQ(small.width, 2);
    ASSERT_EQ(small.height, 1);
    EXPECT_EQ(small.PixelAt(0, 0)[0], 255);
    EXPECT_EQ(small.PixelAt(0, 0)[3], 128);
    EXPECT_EQ(small.PixelAt(1, 0)[0], 255);
    EXPECT_EQ(ThumbnailCache::Shrink(image, 8), image) << "a picture that fits is kept";
}

} // namespace
} // namespace jm
