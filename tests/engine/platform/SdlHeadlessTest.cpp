/*
 * Checks that a headless GL context is current and can be cleared and read back, and that
 * destroying it makes the device unavailable until a new context arrives with a higher generation
 * number.
 */
#include "engine/render/GraphicsDevice.h"
#include "support/GLTest.h"

#include <epoxy/gl.h>

namespace jm {
namespace {

using HeadlessContext = test::GLTest;

TEST_F(HeadlessContext, IsCurrentAndClearsTheDefaultFramebuffer) {
    EXPECT_TRUE(GraphicsDevice::Available());
    EXPECT_EQ(gl->Width(), 64);
    glClearColor(1, 0, 0, 1);
    glClear(GL_COLOR_BUFFER_BIT);
    unsigned char pixel[4] = {};
    glReadPixels(3, 3, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, pixel);
    EXPECT_EQ(pixel[0], 255);
    EXPECT_EQ(pixel[1], 0);
    EXPECT_EQ(pixel[3], 255);
}

TEST(HeadlessContextLifetime, EachContextIsANewGeneration) {
    std::uint32_t first = 0;
    {
        auto gl = CreateHeadlessGLContext();
        ASSERT_TRUE(gl);
        first = GraphicsDevice::Generation();
    }
    // Leaving the scope above destroyed the first context.
    EXPECT_FALSE(GraphicsDevice::Available());
    auto gl = CreateHeadlessGLContext();
    ASSERT_TRUE(gl);
    EXPECT_GT(GraphicsDevice::Generation(), first);
}

} // namespace
} // namespace jm
