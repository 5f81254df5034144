// No piece is ever lost: on the shipped world (table, box and mould colliders, puzzle camera) and
// through the pointer, every loose piece stays in sight, apart from the others and pickable, and a
// piece placed over a loose one pushes it out onto the table. Includes the Pear soft-lock (the stem
// left on the body's outline, then the body placed over it) and a random-drag soak over every level
// (`make soak-drags` runs it longer).

#include "LevelPlayFixture.h"
#include "engine/core/Random.h"
#include "engine/physics/PointerDispatcher.h"
#include "engine/render/Camera.h"
#include "engine/render/Mesh.h"
#include "engine/render/MeshFilter.h"
#include "engine/render/Screen.h"
#include "game/level/PieceSpace.h"
#include "game/scene/WorldBuilder.h"

#include <optional>
#include <sstream>

namespace jm::test::play {
namespace {

class ReachablePieces : public LevelPlayTest {
protected:
    ReachablePieces() {
        Screen::SetSize(518, 921);
        shipped = BuildWorld(scene, assets);
        camera = shipped.mainCamera;
        pointers.SetScreenRay([this](const Vector2& p, Ray& ray) {
            ray = camera->ScreenPointToRay(p);
            return true;
        });
    }
    ~ReachablePieces() override { Screen::SetSize(0, 0); }

    Vector2 ScreenOf(const Vector3& p) const {
        const Vector3 s = camera->WorldToScreenPoint(p);
        return {s.x, s.y};
    }

    // A screen point where the pointer's ray meets piece i first (top vertices of its jelly), if any.
    std::optional<Vector2> PickPoint(std::size_t i) {
        GameObject& go = Pieces()[i]->GetGameObject();
        const MeshFilter* filter = go.GetComponent<MeshFilter>();
        if (!filter || !filter->SharedMesh()) return std::nullopt;
        const Transform& t = go.GetTransform();
        const std::vector<Vector3>& vertices = filter->SharedMesh()->Vertices();
        const std::size_t stride = std::max<std::size_t>(1, vertices.size() / 60);
        for (std::size_t v = 0; v < vertices.size(); v += stride) {
            if (vertices[v].y < 0.2f) continue;
            const Vector3 p = t.TransformPoint(vertices[v] * Vector3(0.9f, 1.0f, 0.9f));
            const Vector2 s = ScreenOf(p);
            if (s.x < 1 || s.y < 1 || s.x > Screen::Width() - 1 || s.y > Screen::Height() - 1) continue;
            RaycastHit hit;
            if (Physics::Raycast(camera->ScreenPointToRay(s), Physics::Infinity, Physics::AllLayers, hit) &&
                hit.GetTransform() == &t)
                return s;
        }
        return std::nullopt;
    }

    // Drags piece i with the pointer towards `target` (world x, z), correcting the way a player does,
    // and releases it. False when the piece could not be picked.
    bool DragTo(std::size_t i, Vector3 target, int corrections = 6) {
        const std::optional<Vector2> press = PickPoint(i);
        if (!press) return false;
        DragAndDrop* drag = Pieces()[i]->DragAndDrop();
        pointers.PointerDown(0, *press);
        Frames(1);
        if (!drag->InDrag()) return false;
        Vector2 pointer = *press;
        const Vector3 lift(0.0f, DragAndDrop::liftHeight, 0.0f);
        for (int step = 0; step < corrections && drag->CanDrag(); ++step) {
            const Vector2 want = ScreenOf(Vector3(target.x, 0.0f, target.z) + lift);
            const Vector2 have = ScreenOf(drag->GetTransform().Position());
            pointer += (want - have) * 0.9f;
            pointers.PointerMove(0, pointer);
            Frames(1);
        }
        pointers.PointerUp(0, pointer);
        Frames(1);
        return true;
    }

    // What is wrong with the loose pieces at rest: out of sight, unpickable, overlapping.
    std::string Problems() {
        std::ostringstream out;
        const JellyPieceList& pieces = Pieces();
        for (std::size_t i = 0; i < pieces.size(); ++i) {
            DragAndDrop* drag = pieces[i]->DragAndDrop();
            if (!drag->CanDrag()) continue;
            const Vector3 p = drag->GetTransform().Position();
            if (p.y < -0.05f || p.y > 0.1f) out << "piece " << i << " is not at rest (y " << p.y << "); ";
            const ShapePath footprint = PieceSpace::Footprint(*drag);
            for (const Vector2& q : footprint.Points()) {
                const Vector3 v = camera->WorldToViewportPoint({q.x, 0.0f, q.y});
                if (v.x < 0 || v.x > 1 || v.y < 0 || v.y > 1) {
                    out << "piece " << i << " reaches off screen; ";
                    break;
                }
            }
            if (!PickPoint(i)) out << "piece " << i << " cannot be picked; ";
            for (std::size_t j = 0; j < pieces.size(); ++j) {
                DragAndDrop* other = pieces[j]->DragAndDrop();
                if (j == i || (j < i && other->CanDrag())) continue;
                if (footprint.Overlaps(PieceSpace::Footprint(*other)))
                    out << "piece " << i << " overlaps " << (other->CanDrag() ? "loose" : "placed")
                        << " piece " << j << "; ";
            }
        }
        return out.str();
    }

    std::size_t Index(PieceType type) {
        for (std::size_t i = 0; i < Pieces().size(); ++i)
            if (Pieces()[i]->PieceType() == type) return i;
        ADD_FAILURE() << "no piece " << ToString(type);
        return 0;
    }

    WorldObjects shipped;
    Camera* camera = nullptr;
    PointerDispatcher pointers{scene, world};
};

// Every level starts with its loose pieces apart, in sight and pickable.
TEST_F(ReachablePieces, EveryLevelStartsWithItsPiecesApartAndInReach) {
    for (const Level& level : assets.levelStorage.LevelsList()) {
        Start(level.LevelName());
        Frames(40);
        EXPECT_EQ(Problems(), "") << ToString(level.LevelName());
    }
}

// The Pear soft-lock: the stem left lying on the body's empty outline, then the body dragged into
// its place over it. The stem must come out onto the table and still go into its own place.
TEST_F(ReachablePieces, APiecePlacedOverALooseOnePushesItOutOntoTheTable) {
    // The body is Alpha on both; the stem is Beta on Pear, Gamma on Strawberry.
    for (const auto& [name, stem] : {std::pair{LevelNameType::Pear, PieceType::Beta},
                                     std::pair{LevelNameType::Strawberry, PieceType::Gamma}}) {
        SCOPED_TRACE(ToString(name));
        Start(name);
        Frames(30);
        const std::size_t body = Index(PieceType::Alpha), small = Index(stem);
        const Vector3 outline = Places()[body]->GetTransform().Position();
        ASSERT_TRUE(DragTo(small, outline));
        Frames(40);
        ASSERT_TRUE(Pieces()[small]->DragAndDrop()->CanDrag()) << "the wrong place took it";
        const Vector3 lying = Pieces()[small]->GetTransform().Position();
        EXPECT_LT(std::abs(lying.x - outline.x) + std::abs(lying.z - outline.z), 1.0f)
            << "the piece lies on the outline, as the player left it";
        EXPECT_EQ(Problems(), "");

        ASSERT_TRUE(DragTo(body, outline));
        Frames(40);
        EXPECT_FALSE(Pieces()[body]->DragAndDrop()->CanDrag()) << "the body is in its place";
        const Vector3 out = Pieces()[small]->GetTransform().Position();
        EXPECT_GE(std::abs(out.z), world::BoxHalfSize) << "pushed out onto the table";
        EXPECT_EQ(Problems(), "");

        for (std::size_t i = 0; i < Pieces().size(); ++i)
            if (Pieces()[i]->DragAndDrop()->CanDrag()) {
                ASSERT_TRUE(DragTo(i, Places()[i]->GetTransform().Position())) << "piece " << i;
                Frames(30);
            }
        for (const Ref<JellyPlaceController>& place : Places())
            EXPECT_FALSE(place->IsFree()) << "the level can be finished";
    }
}

// Released over the rim, beside the box or over another piece, a piece goes to the nearest spot
// where it may rest; released over the empty mould floor it lies there. A held piece passes over the
// loose ones without moving them.
TEST_F(ReachablePieces, ReleasedPiecesRestOnTheTableOrTheMouldFloorAndHeldOnesShoveNothing) {
    Start(LevelNameType::Star);
    Frames(30);
    const std::size_t tip = Index(PieceType::Alpha); // a small triangle
    struct Case {
        const char* where;
        Vector3 target;
    };
    const float rim = world::MouldHalfSize - 0.05f;
    for (const Case& c : {Case{"the rim", {0.0f, 0.0f, -rim}}, Case{"the box's side", {1.9f, 0.0f, 0.2f}},
                          Case{"another piece", Pieces()[Index(PieceType::Beta)]->GetTransform().Position()},
                          Case{"the mould floor", {-0.6f, 0.0f, 0.7f}}}) {
        SCOPED_TRACE(c.where);
        std::vector<Vector3> before;
        for (const auto& piece : Pieces())
            before.push_back(piece->GetTransform().Position());
        ASSERT_TRUE(DragTo(tip, c.target));
        Frames(40);
        EXPECT_EQ(Problems(), "");
        for (std::size_t i = 0; i < Pieces().size(); ++i)
            if (i != tip && Pieces()[i]->DragAndDrop()->CanDrag()) {
                EXPECT_LT(glm::distance(Pieces()[i]->GetTransform().Position(), before[i]), 0.01f)
                    << "piece " << i << " was shoved";
            }
    }
    const Vector3 p = Pieces()[tip]->GetTransform().Position();
    EXPECT_LT(glm::distance(Vector2(p.x, p.z), Vector2(-0.6f, 0.7f)), 0.3f) << "it lies on the mould floor";
    EXPECT_LT(p.y, 0.05f);
}

// Random drags over every level, a third of them aimed at the piece's own place, some beyond the
// table's borders: no loose piece is ever out of sight, unpickable or overlapping. `make soak-drags`
// (JM_LONG_SOAK=1) runs 2000 of them; the suite runs 160.
TEST_F(ReachablePieces, RandomDragsNeverLoseAPiece) {
    const char* soak = std::getenv("JM_LONG_SOAK");
    const int dragsPerLevel = soak && *soak == '1' ? 100 : 8;
    Random random(2024);
    int drags = 0, placed = 0;
    for (const Level& level : assets.levelStorage.LevelsList()) {
        Start(level.LevelName());
        Frames(30);
        for (int n = 0; n < dragsPerLevel; ++n) {
            std::vector<std::size_t> loose;
            for (std::size_t i = 0; i < Pieces().size(); ++i)
                if (Pieces()[i]->DragAndDrop()->CanDrag()) loose.push_back(i);
            if (loose.empty()) {
                Start(level.LevelName());
                Frames(30);
                continue;
            }
            const std::size_t i =
                loose[static_cast<std::size_t>(random.Range(0, static_cast<int>(loose.size())))];
            Vector3 target(random.Range(-2.4f, 2.4f), 0.0f, random.Range(-4.4f, 4.4f));
            if (random.Range(0.0f, 1.0f) < 0.33f) target = Places()[i]->GetTransform().Position();
            ASSERT_TRUE(DragTo(i, target, random.Range(1, 6)))
                << ToString(level.LevelName()) << ": piece " << i << " cannot be picked after " << n
                << " drags";
            Frames(25);
            ++drags;
            if (!Pieces()[i]->DragAndDrop()->CanDrag()) ++placed;
            const std::string problems = Problems();
            ASSERT_EQ(problems, "") << ToString(level.LevelName()) << " after drag " << n;
        }
    }
    std::printf("random drags: %d, of which %d placed a piece\n", drags, placed);
}

} // namespace
} // namespace jm::test::play
