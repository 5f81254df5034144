/*
 * Checks that a render target's pixels come back unchanged, whether through a pixel-pack buffer or
 * by a synchronous read. A shader is drawn into a target, ReadRGBA8 supplies the expected pixels,
 * and a PixelReadback is started and its pixels are taken or mapped for comparison. A read is
 * pending from Start until Take or Release ends it, after which the same object can start another.
 * Whether buffers are allowed is a setting shared by the readbacks, so tests that turn it off turn
 * it on again at their end.
 */
#include "engine/render/PixelReadback.h"

#include "engine/render/Graphics.h"
#include "engine/render/Material.h"
#include "engine/render/RenderTexture.h"
#include "engine/render/Shader.h"
#include "support/GLTest.h"
#include "support/LogCapture.h"

#include <algorithm>
#include <chrono>
#include <thread>

namespace jm {
namespace {

using PixelReadbackTest = test::GLTest;

// Every texel a colour of its own, so a flipped, shifted or partial read shows.
constexpr const char* Gradient = R"(@shader Test/Gradient
@pass
@fragment
in vec2 v_UV;
void main() { fragColor = vec4(v_UV.x, v_UV.y, 0.25, 1.0); }
)";

constexpr const char* Flat = R"(@shader Test/Flat
@pass
@fragment
in vec2 v_UV;
void main() { fragColor = vec4(0.5, 0.1, 0.9, 1.0); }
)";

// Draws with no source picture, so the shader alone decides each texel. The material is gone on
// return, but the drawn pixels stay in the target.
std::shared_ptr<RenderTexture> Target(const char* source, int width, int height) {
    auto material = Material::Create(Shader::FromSource(source, "test"));
    auto target = RenderTexture::Create(width, height);
    Graphics::Blit(nullptr, target.get(), material.get());
    return target;
}
std::shared_ptr<RenderTexture> GradientTarget(int width, int height) {
    return Target(Gradient, width, height);
}

TEST_F(PixelReadbackTest, BothPathsGiveWhatWasDrawnInRowsBottomUp) {
    for (const bool buffers : {true, false}) {
        SCOPED_TRACE(buffers ? "pixel-pack buffer" : "synchronous");
        PixelReadback::SetBuffersAllowed(buffers);
        // The sides differ and neither is a round number, so swapped sides or padded rows would
        // not match.
        std::shared_ptr<RenderTexture> target = GradientTarget(37, 19);
        std::vector<Color32> expected;
        ASSERT_TRUE(target->ReadRGBA8(0, 0, 37, 19, expected));
        // Guards the test itself: in a picture of one colour, misplaced pixels would compare
        // equal.
        ASSERT_NE(expected.front(), expected.back());

        PixelReadback readback;
        ASSERT_TRUE(readback.Start(target));
        // Both paths are used the same way; only Asynchronous tells them apart.
        EXPECT_EQ(readback.Asynchronous(), buffers);
        EXPECT_TRUE(readback.Pending());
        target.reset(); // the readback keeps it until the pixels are taken
        std::vector<Color32> pixels;
        ASSERT_TRUE(readback.Take(pixels));
        EXPECT_EQ(pixels, expected);
        EXPECT_EQ(readback.Width(), 37);
        EXPECT_EQ(readback.Height(), 19);
        EXPECT_FALSE(readback.Pending());
        EXPECT_FALSE(readback.Take(pixels)) << "taken once";
    }
    PixelReadback::SetBuffersAllowed(true);
}

TEST_F(PixelReadbackTest, MappedPixelsAreReadableFromAnotherThreadUntilReleased) {
    std::shared_ptr<RenderTexture> target = GradientTarget(37, 19);
    std::vector<Color32> expected;
    ASSERT_TRUE(target->ReadRGBA8(0, 0, 37, 19, expected));
    PixelReadback readback;
    readback.Reserve(37, 19); // the buffer made beforehand is the one read into
    ASSERT_TRUE(readback.Start(target));
    readback.Reserve(64, 64); // not while a read is pending
    const Color32* mapped = readback.Map();
    ASSERT_NE(mapped, nullptr);
    EXPECT_EQ(readback.Map(), mapped) << "mapped once";
    std::vector<Color32> copied;
    // The thread only copies memory and makes no GL call. Joining it at once ensures that the copy
    // is complete before the comparison.
    std::thread([&] { copied.assign(mapped, mapped + expected.size()); }).join();
    EXPECT_EQ(copied, expected);
    EXPECT_TRUE(readback.Pending()) << "still the owner's until released";
    readback.Map()[0] = Color32{1, 2, 3, 4}; // mapped for writing as well
    readback.Release();
    EXPECT_FALSE(readback.Pending());
    EXPECT_EQ(readback.Map(), nullptr);

    // The next read of the same size goes into the same buffer: it holds that read's pixels only.
    const std::shared_ptr<RenderTexture> flat = Target(Flat, 37, 19);
    std::vector<Color32> flatPixels;
    ASSERT_TRUE(flat->ReadRGBA8(0, 0, 37, 19, flatPixels));
    ASSERT_TRUE(readback.Start(flat));
    ASSERT_NE(readback.Map(), nullptr);
    // Texel 0 was set to {1, 2, 3, 4} through the earlier mapping, so leftovers in the reused
    // buffer would show here.
    EXPECT_TRUE(std::equal(flatPixels.begin(), flatPixels.end(), readback.Map()));
    readback.Release();

    // A mapped read can still be taken, and without buffers there is nothing to map.
    ASSERT_TRUE(readback.Start(GradientTarget(37, 19)));
    ASSERT_NE(readback.Map(), nullptr);
    ASSERT_TRUE(readback.Take(copied));
    EXPECT_EQ(copied, expected);
    PixelReadback::SetBuffersAllowed(false);
    ASSERT_TRUE(readback.Start(GradientTarget(37, 19)));
    // A null from Map does not end the read: it is still pending, and Take delivers the pixels.
    EXPECT_EQ(readback.Map(), nullptr);
    ASSERT_TRUE(readback.Take(copied));
    EXPECT_EQ(copied, expected);
    PixelReadback::SetBuffersAllowed(true);
}

TEST_F(PixelReadbackTest, ReadyComesWithoutBeingAskedToWaitAndALostContextFailsCleanly) {
    PixelReadback readback;
    EXPECT_TRUE(readback.Ready()) << "nothing pending";
    ASSERT_TRUE(readback.Start(GradientTarget(64, 64)));
    bool ready = false;
    // Polls for at least two seconds before giving up, since when the GPU finishes is not fixed.
    // Nothing here takes or maps the pixels, which could wait for them.
    for (int i = 0; i < 2000 && !ready; ++i) {
        ready = readback.Ready();
        if (!ready) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    EXPECT_TRUE(ready) << "the GPU finishes the copy by itself";

    test::LogCapture log;
    PixelReadback lost;
    ASSERT_TRUE(lost.Start(GradientTarget(8, 8)));
    // The GL context goes while the read is pending, so Take has nothing left to fetch from and
    // must return false.
    gl.reset();
    std::vector<Color32> pixels;
    EXPECT_FALSE(lost.Take(pixels));
    EXPECT_TRUE(log.Contains("context went"));
    EXPECT_FALSE(PixelReadback().Start(nullptr));
}

} // namespace
} // namespace jm
