/*
 * Checks the plain data records without running a scene or a frame: the values a new parameter
 * record holds, which entry a storage lookup picks, how the dependency registry refers to lists,
 * and how the layer numbers are spread. The tests build what they need on the stack and compare
 * results directly. The lookups and the registry hand out pointers into lists owned elsewhere, so
 * the tests compare addresses or change the owner's list to prove that nothing was copied.
 */
#include "engine/core/GameObject.h"
#include "game/foundation/ColorsStorage.h"
#include "game/foundation/DependencyContainer.h"
#include "game/foundation/Enums.h"
#include "game/foundation/GameStorage.h"
#include "game/foundation/Layers.h"
#include "game/foundation/LevelStorage.h"
#include "game/level/SyringeController.h"

#include <gtest/gtest.h>
#include <set>

namespace jm {
namespace {

TEST(GameBaseParameters, NewRecordHasTheConstructionValues) {
    const GameBaseParameters p;
    EXPECT_FLOAT_EQ(p.TimeToInteractUI(), 0.3f);
    EXPECT_FLOAT_EQ(p.TimeToShowHiddenButton(), 3.0f);
    EXPECT_EQ(p.ReRateUsDelta(), 259200);
    EXPECT_EQ(p.PlayerLevelToRateUs(), 1);
    EXPECT_EQ(p.PlayerLevelToInterstitial(), 3);
    EXPECT_EQ(p.FormatingMoneyString(), "{0:c}");
    EXPECT_FLOAT_EQ(p.JellyIntensity(), 1.0f);
    EXPECT_FLOAT_EQ(p.JellyMass(), 1.0f);
    EXPECT_FLOAT_EQ(p.JellyDamping(), 1.0f);
    EXPECT_FLOAT_EQ(p.JellyStiffness(), 1100.0f);
    EXPECT_FLOAT_EQ(p.JellyAttenuation(), 15.0f);
    EXPECT_FLOAT_EQ(p.JellyForceOffset(), 5.0f);
    EXPECT_FLOAT_EQ(p.DeformSpringForce(), 20.0f);
    EXPECT_FLOAT_EQ(p.DeformDamping(), 20.0f);
    EXPECT_FLOAT_EQ(p.DeformSpeed(), 20.0f);
    for (const Vector3& v : {p.BaseCameraPosition(), p.BaseCameraRotation(), p.GameCameraPosition(),
                             p.GameCameraRotation(), p.PuzzleCameraPosition(), p.PuzzleCameraRotation()})
        EXPECT_EQ(v, Vector3(0.0f));
    EXPECT_EQ(p.PersentageError(), 1);
}

TEST(DataAssets, LookupsTakeTheFirstMatch) {
    LevelStorage levels;
    // The list is sized before any address is taken, since growing the vector later could move its
    // elements.
    levels.levelsList.resize(3);
    levels.levelsList[0].levelName = LevelNameType::Cat;
    levels.levelsList[1].levelName = LevelNameType::Cake;
    levels.levelsList[1].additionalColorsList = {ColorType::Mu};
    levels.levelsList[2].levelName = LevelNameType::Cake;
    // Comparing addresses tells the two Cake entries apart; comparing names could not, because
    // entries 1 and 2 have the same one.
    EXPECT_EQ(levels.FindLevel(LevelNameType::Cake), &levels.levelsList[1])
        << "the second Cake is never used";
    // A name that is not in the list gives null, so a caller has to check before using the result.
    EXPECT_EQ(levels.FindLevel(LevelNameType::Pear), nullptr);

    ColorsStorage colors;
    // Both entries are Rho, red first and green second, so the colour read back shows which one
    // was picked.
    colors.colors = {{ColorType::Rho, Color(1, 0, 0), Color(1, 0, 0)},
                     {ColorType::Rho, Color(0, 1, 0), Color(0, 1, 0)}};
    ASSERT_NE(colors.FindColor(ColorType::Rho), nullptr);
    EXPECT_EQ(colors.FindColor(ColorType::Rho)->color, Color(1, 0, 0));
    EXPECT_EQ(colors.FindColor(ColorType::Tau), nullptr);
}

TEST(DependencyContainer, StartsEmptyAndSharesTheOwnersLists) {
    DependencyContainer deps;
    EXPECT_FALSE(deps.syringeController);
    EXPECT_FALSE(deps.jellyesContainer);
    EXPECT_EQ(deps.currentLevelName, LevelNameType::Pear);
    EXPECT_EQ(deps.currentPieceType, PieceType::Alpha);
    EXPECT_EQ(deps.currentColorType, ColorType::Alpha);
    EXPECT_EQ(deps.currentLevelJellies, nullptr);
    EXPECT_EQ(deps.currentLevelDisplayers, nullptr);

    // The owner keeps clearing and refilling its own list; the registry sees it without being told.
    JellyPieceList ownersList(2);
    deps.currentLevelJellies = &ownersList;
    ownersList.clear();
    EXPECT_TRUE(deps.currentLevelJellies->empty());
    ownersList.resize(3);
    EXPECT_EQ(deps.currentLevelJellies->size(), 3u);
}

TEST(Layers, AreDistinctAndFitAMask) {
    // A set drops duplicates: two layers with the same number would leave fewer than seven
    // elements.
    const std::set<int> layers{Layers::Default, Layers::Table, Layers::Pieces, Layers::Places,
                               Layers::Syringe, Layers::UI,    Layers::Capture};
    EXPECT_EQ(layers.size(), 7u);
    EXPECT_EQ(*layers.begin(), 0);
    // The set is sorted, so its first and last elements bound every layer to 0..31, the bit
    // positions of a 32-bit mask.
    EXPECT_LT(*layers.rbegin(), 32);
    EXPECT_EQ(Layers::Mask(Layers::Pieces) & Layers::Mask(Layers::Places), 0u);
}

} // namespace
} // namespace jm
