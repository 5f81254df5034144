/*
 * Checks how a finished picture becomes a score: its pixels are compared with the example, the
 * counts become a raw percentage, that becomes the shown percentage, and that gives one to three
 * stars. The first tests call these steps directly with small inputs. The others go through the
 * level-end panel, which scores two textures and stores the stars in the player's record.
 */
#include "game/result/LevelScore.h"

#include "engine/core/GameObject.h"
#include "engine/core/Scene.h"
#include "engine/platform/Preferences.h"
#include "engine/render/Texture.h"
#include "game/foundation/DependencyContainer.h"
#include "game/foundation/GameStorage.h"
#include "game/foundation/LevelStorage.h"
#include "game/profile/PlayerStorage.h"
#include "game/result/UI_Panel_LevelEnd.h"
#include "support/LogCapture.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>
#include <random>

namespace jm {
namespace {

struct ScoreCase {
    int same, diff;
    int raw, shown, stars;
};

TEST(LevelScore, RawShownAndStarsFollowTheFloatSteps) {
    // With 3 same and 7 different, 30 percent plus the added 1 gives 31, and the jump of 40 makes
    // 71, worth 2 stars. 65 and 35 give 66, then 106, cut to 100. A raw 26 gets no jump.
    const ScoreCase cases[] = {
        {10, 0, 101, 100, 3}, // identical: 100 + persentageError
        {0, 10, 1, 1, 1},     // nothing matches
        {1, 3, 26, 26, 1},    // 3 of 4 differ
        {3, 7, 31, 71, 2},    // the +40 jump
        {4, 6, 40, 80, 3},    // 40.999996 truncates to 40
        {65, 35, 66, 100, 3}, // capped at 100
    };
    for (const ScoreCase& c : cases) {
        const int raw = score::RawScore(static_cast<float>(c.same), static_cast<float>(c.diff), 1);
        EXPECT_EQ(raw, c.raw) << c.same << "/" << c.diff;
        EXPECT_EQ(score::ShownPercent(raw), c.shown) << c.same << "/" << c.diff;
        EXPECT_EQ(score::StarsForPercent(score::ShownPercent(raw)), c.stars) << c.same << "/" << c.diff;
    }
    // These sit on both sides of each limit: 50 is the last value for one star and 75 the last for
    // two.
    EXPECT_EQ(score::StarsForPercent(50), 1);
    EXPECT_EQ(score::StarsForPercent(51), 2);
    EXPECT_EQ(score::StarsForPercent(75), 2);
    EXPECT_EQ(score::StarsForPercent(76), 3);
}

TEST(LevelScore, AlphaIsNotComparedAndTransparentExamplePixelsDoNotCount) {
    // Only the example's alpha decides: 1 still counts, 0 skips the pixel. The first two therefore
    // match, the third is ignored and the last differs by one in blue.
    const std::vector<Color32> example{{10, 20, 30, 255}, {10, 20, 30, 1}, {0, 0, 0, 0}, {5, 5, 5, 255}};
    const std::vector<Color32> result{{10, 20, 30, 0}, {10, 20, 30, 255}, {99, 99, 99, 255}, {5, 5, 6, 255}};
    const PixelCounts c = score::ComparePixels(result, example);
    EXPECT_EQ(c.same, 2u);
    EXPECT_EQ(c.diff, 1u);
}

TEST(LevelScore, FastCountEqualsTheBytewiseCount) {
    std::mt19937 rng(7);
    // 4099 is 4096 + 3, so counting in blocks of 4, 8 or 16 would leave a remainder to handle.
    std::vector<Color32> a(4099), b(4099);
    for (std::size_t i = 0; i < a.size(); ++i) {
        // Few values per channel, so matches, near misses and transparent pixels all occur.
        auto byte = [&] { return static_cast<unsigned char>(rng() % 3 * 127); };
        b[i] = {byte(), byte(), byte(), static_cast<unsigned char>(rng() % 3 == 0 ? 0 : rng() % 256)};
        // About half the pixels copy the example's colour but draw their own alpha, so matches
        // must be found whatever the alpha.
        a[i] = rng() % 2 ? Color32{b[i].r, b[i].g, b[i].b, byte()} : Color32{byte(), byte(), byte(), byte()};
    }
    const PixelCounts fast = score::ComparePixels(a, b), slow = score::ComparePixelsBytewise(a, b);
    EXPECT_EQ(fast.same, slow.same);
    EXPECT_EQ(fast.diff, slow.diff);
    EXPECT_GT(fast.same, 0u);
    EXPECT_GT(fast.diff, 0u);
}

// The panel's scoring with a player record holding the level's entry.
class LevelEndScoring : public ::testing::Test {
protected:
    // The store is set first because adding a screenshot saves at once. The entry must exist for
    // the current level, since setting stars does not create one.
    void SetUp() override {
        storage.SetStore(&prefs);
        storage.AddLevelScreenshot(LevelNameType::Star, nullptr);
        registry.currentLevelName = LevelNameType::Star;
        panel = scene.CreateGameObject("LevelEnd")->AddComponent<UI_Panel_LevelEnd>();
        panel->playerStorageSO = &storage;
        panel->dependencyContainerSO = &registry;
        panel->gameStorageSO = &game;
        panel->levelStorageSO = &levels;
    }
    int StoredStars() const { return storage.ConcretePlayer().LevelScreenshots().front().StarCount(); }
    static std::shared_ptr<Texture2D> Picture(int w, int h, Color32 c) {
        auto t = Texture2D::Create(w, h);
        t->Fill(c);
        return t;
    }

    // Later members are destroyed first, so the scene holding the panel goes before the storages
    // the panel points to.
    test::TempDir dir;
    Preferences prefs{dir.Path() / "prefs.json"};
    PlayerStorage storage;
    DependencyContainer registry;
    GameStorage game;
    LevelStorage levels;
    Scene scene;
    UI_Panel_LevelEnd* panel = nullptr;
};

TEST_F(LevelEndScoring, AWorseResultLowersTheStoredStars) {
    const auto example = Picture(4, 4, {200, 10, 10, 255});
    panel->CompareTexture(Picture(4, 4, {200, 10, 10, 255}).get(), example.get());
    EXPECT_EQ(panel->percent, 100);
    EXPECT_EQ(StoredStars(), 3);
    // All 16 pixels differ in red and blue, so only the added 1 remains of the score.
    panel->CompareTexture(Picture(4, 4, {10, 10, 200, 255}).get(), example.get());
    EXPECT_EQ(panel->percent, 1);
    EXPECT_EQ(StoredStars(), 1);
}

TEST_F(LevelEndScoring, UnscorablePicturesScoreZeroWithAMessage) {
    struct Case {
        std::shared_ptr<Texture2D> result, example;
        const char* message;
    };
    const Case cases[] = {
        {Picture(4, 4, {1, 2, 3, 255}), Picture(4, 4, {1, 2, 3, 0}), "no opaque pixel"},
        {Picture(4, 4, {1, 2, 3, 255}), Picture(8, 8, {1, 2, 3, 255}), "4x4 but the example is 8x8"},
        {nullptr, Picture(4, 4, {1, 2, 3, 255}), "no result picture"},
    };
    for (const Case& c : cases) {
        test::LogCapture log;
        // A value that is not the expected result, so the 0 below must come from this call.
        panel->percent = 55;
        panel->CompareTexture(c.result.get(), c.example.get());
        EXPECT_EQ(panel->percent, 0) << c.message;
        EXPECT_EQ(StoredStars(), 1) << c.message;
        EXPECT_TRUE(log.Contains(c.message)) << c.message;
    }
}

} // namespace
} // namespace jm
