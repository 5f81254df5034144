// What the player sees of the table: a piece is in sight only wholly on the screen, a margin from its
// edges and from the interface's rectangles, and never behind the camera; the nearest free spot of
// the table search honours that check.

#include "game/level/PieceSpace.h"

#include <gtest/gtest.h>

namespace jm {
namespace {

// A camera 10 units above the table looking straight down, with a 90-degree square lens, onto a
// 400 x 400 pixel screen: the table within 10 of the origin fills the screen, 20 pixels a unit, +z up.
ScreenView TopDown() {
    const Matrix4x4 projection = glm::perspective(glm::radians(90.0f), 1.0f, 0.1f, 100.0f);
    const Matrix4x4 view = glm::lookAt(Vector3(0, 10, 0), Vector3(0), Vector3(0, 0, 1));
    ScreenView v;
    v.worldToClip = projection * view;
    v.screen = {0, 0, 400, 400};
    v.margin = 4.0f;
    return v;
}

Bounds Box(float x, float z, float half) {
    return Bounds::FromMinMax({x - half, 0.0f, z - half}, {x + half, 0.0f, z + half});
}

TEST(ScreenView, APieceIsInSightWhollyOnScreenAndClearOfTheInterface) {
    ScreenView v = TopDown();
    v.covered = {{0, 360, 400, 40}}; // a bar along the top, 40 pixels high
    EXPECT_NEAR(v.Project(Box(0, 0, 1)).x, 180.0f, 1e-3f);
    const struct {
        Bounds piece;
        bool inSight;
        const char* what;
    } cases[] = {
        {Box(0, 0, 1), true, "in the middle"},
        {Box(9.5f, 0, 1), false, "past the right edge"},
        {Box(0, -9.5f, 1), false, "past the bottom edge"},
        {Box(0, 7.2f, 1), false, "under the bar"},
        {Box(0, 6.9f, 1), false, "within the margin of the bar"},
        {Box(0, 5.5f, 1), true, "just below the bar"},
        {Bounds::FromMinMax({-1, 9, -1}, {1, 11, 1}), false, "reaching behind the camera"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(v.InSight(c.piece), c.inSight) << c.what;
}

TEST(ScreenView, TheNearestFreeSpotIsOneTheCheckAccepts) {
    TableLayout layout;
    layout.viewHalf = {2.0f, 4.0f};
    layout.boxBandHalf = 1.0f;
    const PieceSpace space(layout, {0.0f, 0.0f});
    const ShapePath square({{-0.2f, 2.8f}, {0.2f, 2.8f}, {0.2f, 3.2f}, {-0.2f, 3.2f}});
    // Free where it lies; a check that wants it two units lower or more moves it to the nearest such
    // spot the table allows: just below the box's band (z = -1 - 0.2).
    EXPECT_EQ(space.NearestFree(square, {0, 3}, {}, false), Vector2(0, 3));
    const std::optional<Vector2> spot =
        space.NearestFree(square, {0, 3}, {}, false, [](Vector2 shift) { return shift.y <= -2.0f; });
    ASSERT_TRUE(spot);
    EXPECT_NEAR(spot->x, 0.0f, 1e-3f);
    EXPECT_NEAR(spot->y, -1.2f, 1e-3f);
    EXPECT_FALSE(space.NearestFree(square, {0, 3}, {}, false, [](Vector2) { return false; }));
}

} // namespace
} // namespace jm
