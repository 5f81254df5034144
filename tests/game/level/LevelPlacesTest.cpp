// Every shipped level as the game builds it: each piece, lifted over its own place, is taken there;
// the places do not overlap, and the placed picture lies inside the area the capture camera photographs.

#include "LevelPlayFixture.h"
#include "engine/physics/MeshCollider.h"
#include "engine/render/Mesh.h"
#include "engine/render/MeshFilter.h"
#include "game/level/ShapePath.h"
#include "game/result/CaptureCamera.h"

namespace jm::test::play {
namespace {

class EveryLevel : public LevelPlayTest, public ::testing::WithParamInterface<LevelNameType> {};

// The bottom ring of a place's trigger volume, in the container's frame (mould coordinates).
ShapePath Footprint(const JellyPlaceController& place) {
    const auto* volume = place.GetGameObject().GetComponent<MeshCollider>();
    EXPECT_TRUE(volume && volume->IsTrigger() && volume->SharedMesh());
    std::vector<Vector2> ring;
    if (!volume || !volume->SharedMesh()) return ShapePath(ring);
    const Vector3 at = place.GetTransform().LocalPosition();
    for (const Vector3& p : volume->SharedMesh()->positions)
        if (p.y == 0.0f) ring.emplace_back(at.x + p.x, at.z + p.z);
    return ShapePath(ring);
}

TEST_P(EveryLevel, EachPieceFitsItsOwnPlace) {
    Start(GetParam());
    const Level* level = assets.levelStorage.FindLevel(GetParam());
    ASSERT_TRUE(level);
    ASSERT_EQ(Pieces().size(), level->PiecesList().size());
    ASSERT_EQ(Places().size(), Pieces().size());
    Frames(10);
    const std::size_t n = Pieces().size();
    for (std::size_t i = 0; i < n; ++i) {
        SCOPED_TRACE(testing::Message() << "piece " << i);
        EXPECT_EQ(Pieces()[i]->PieceType(), level->PiecesList()[i].PieceType());
        EXPECT_EQ(Places()[i]->PieceType(), level->PiecesList()[i].PieceType());
        // Lifted over its own place: taken and snapped.
        Hold(i, Places()[i]->GetTransform().Position());
        Frames(2);
        Release(i);
        EXPECT_FALSE(Places()[i]->IsFree());
        EXPECT_EQ(Pieces()[i]->GetTransform().Position(), Places()[i]->GetTransform().Position());
        for (std::size_t j = i + 1; j < n; ++j)
            EXPECT_TRUE(Places()[j]->IsFree()) << "place " << j;
    }
    EXPECT_EQ(cameraMoves, 1) << "the syringe is sent once, after the last place";
}

TEST_P(EveryLevel, PlacesDoNotOverlapAndThePlacedPictureFitsThePhotograph) {
    Start(GetParam());
    const std::size_t n = Places().size();
    std::vector<ShapePath> footprints;
    for (std::size_t i = 0; i < n; ++i)
        footprints.push_back(Footprint(*Places()[i]));
    for (std::size_t i = 0; i < n; ++i)
        for (std::size_t j = i + 1; j < n; ++j)
            EXPECT_FALSE(footprints[i].Overlaps(footprints[j])) << "places " << i << " and " << j;

    // Where a place puts its piece, the jelly stays within the photographed square.
    const float half = capture::PictureHalfExtent + 1e-4f;
    for (std::size_t i = 0; i < n; ++i) {
        const Vector3 at = Places()[i]->GetTransform().LocalPosition();
        const auto* filter = Pieces()[i]->GetGameObject().GetComponent<MeshFilter>();
        ASSERT_TRUE(filter && filter->SharedMesh());
        for (const Vector3& v : filter->SharedMesh()->Vertices()) {
            ASSERT_LE(std::abs(at.x + v.x), half) << "piece " << i;
            ASSERT_LE(std::abs(at.z + v.z), half) << "piece " << i;
        }
    }
}

std::vector<LevelNameType> AllLevels() {
    std::vector<LevelNameType> levels;
    for (int i = 0; i < EnumCount<LevelNameType>(); ++i)
        levels.push_back(static_cast<LevelNameType>(i));
    return levels;
}

INSTANTIATE_TEST_SUITE_P(Levels, EveryLevel, ::testing::ValuesIn(AllLevels()),
                         [](const auto& info) { return ToString(info.param); });

} // namespace
} // namespace jm::test::play
