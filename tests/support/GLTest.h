#pragma once
// A test fixture with a current headless GL context (SDL's offscreen driver, Mesa's software GL).
// Only for test folders that link engine_platform_sdl (render, ui, compute, ... and the game's).

#include "engine/platform/sdl/HeadlessGL.h"

#include <gtest/gtest.h>
#include <memory>

namespace jm::test {

class GLTest : public ::testing::Test {
protected:
    void SetUp() override {
        gl = CreateHeadlessGLContext(64, 64);
        ASSERT_TRUE(gl) << "no headless GL context (see the platform: line in the log)";
    }
    void TearDown() override { gl.reset(); }

    std::unique_ptr<HeadlessGLContext> gl;
};

} // namespace jm::test
