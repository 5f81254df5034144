// The level generator over small hand-made templates: where pieces and places appear, the lists it
// publishes, and what a new level start removes.

#include "game/level/LevelGenerator.h"

#include "engine/core/GameObject.h"
#include "engine/core/Prefab.h"
#include "engine/core/Scene.h"
#include "game/foundation/GameManager.h"
#include "game/foundation/LevelStorage.h"
#include "game/level/JellyPieceController.h"
#include "game/level/JellyPlaceController.h"
#include "support/LogCapture.h"

#include <gtest/gtest.h>

namespace jm {
namespace {

// The lambda keeps the `name` pointer, not a copy of the text, so callers have to pass a string
// that outlives the template, such as a literal. Each run of the template creates a new object
// under the given parent.
Prefab<JellyPieceController> PieceTemplate(const char* name) {
    return Prefab<JellyPieceController>([name](Scene& scene, Transform* parent) {
        return scene.CreateGameObject(name, parent)->AddComponent<JellyPieceController>();
    });
}

// A place authored at `local` (position) with a turn of `yaw` degrees, relative to the container.
Prefab<JellyPlaceController> PlaceTemplate(const char* name, Vector3 local, float yaw) {
    // Everything is captured by value because the generator runs the template long after this
    // function has returned. The pose is set in local space, so the place follows wherever its
    // parent stands.
    return Prefab<JellyPlaceController>([=](Scene& scene, Transform* parent) {
        GameObject* go = scene.CreateGameObject(name, parent);
        go->GetTransform().SetLocalPosition(local);
        go->GetTransform().SetLocalEulerAngles({0.0f, yaw, 0.0f});
        return go->AddComponent<JellyPlaceController>();
    });
}

// The piece and its place share one name. The fixed 15 degree turn gives the places a rotation
// that neither the container nor a spawn point has, so a test can tell whose rotation a place
// ended up with.
Piece MakePiece(const char* name, PieceType type, Vector3 placeAt) {
    Piece p;
    p.pieceObject = PieceTemplate(name);
    p.piecePlace = PlaceTemplate(name, placeAt, 15.0f);
    p.pieceType = type;
    return p;
}

class LevelGeneratorTest : public ::testing::Test {
protected:
    // Star has three pieces, Cake has a record with no pieces, and Pear has no record at all; the
    // tests use these as the three cases of a level lookup.
    LevelGeneratorTest() {
        Level three;
        three.levelName = LevelNameType::Star;
        // The three types and the three positions all differ, so a piece or place built at the
        // wrong index fails the comparison.
        three.piecesList = {MakePiece("a", PieceType::Gamma, {0.5f, 0, 0}),
                            MakePiece("b", PieceType::Alpha, {0, 0, 0.5f}),
                            MakePiece("c", PieceType::Theta, {-0.5f, 0, 0})};
        Level none;
        none.levelName = LevelNameType::Cake;
        levels.levelsList = {three, none};

        // The generator's fields are assigned after AddComponent, yet it is expected in the
        // registry without any level start. The wiring therefore has to be finished before
        // EndLoading.
        scene.BeginLoading();
        container = scene.CreateGameObject("Box");
        // The container is both moved and turned so that local and world poses differ: a place at
        // local (0.5, 0, 0) is not at world (0.5, 0, 0).
        container->GetTransform().SetPosition({0.0f, 0.0f, 10.0f});
        container->GetTransform().SetEulerAngles({0.0f, 90.0f, 0.0f});
        registry.jellyesContainer = container;
        // One point more than Star has pieces, each with its own pose: index 2 stands at (3, 0,
        // -2) with a yaw of 30 degrees.
        for (int i = 0; i < 4; ++i) {
            GameObject* point = scene.CreateGameObject("spawn");
            point->GetTransform().SetPosition({1.0f + i, 0.0f, -2.0f});
            point->GetTransform().SetEulerAngles({0.0f, 10.0f * (i + 1), 0.0f});
            spawns.push_back(point);
        }
        generator = scene.CreateGameObject("LevelGenerator")->AddComponent<LevelGenerator>();
        generator->dependencyContainerSO = &registry;
        generator->levelStorageSO = &levels;
        for (GameObject* p : spawns)
            generator->jellySpawnPoints.emplace_back(p);
        scene.EndLoading();
    }
    ~LevelGeneratorTest() override { scene.ApplicationQuit(); }

    // The level name goes into the registry first because neither action carries it. With
    // `prepare` false only LevelStartAction is raised, which must be enough to replace the old
    // level.
    void StartLevel(LevelNameType name, bool prepare = true) {
        registry.currentLevelName = name;
        if (prepare) GameManager::PrepereLevelAction.Raise();
        GameManager::LevelStartAction.Raise();
    }

    // The storage and the registry are declared before the scene and so are destroyed after it;
    // the generator in the scene points at both.
    LevelStorage levels;
    DependencyContainer registry;
    Scene scene;
    GameObject* container = nullptr;
    std::vector<GameObject*> spawns;
    LevelGenerator* generator = nullptr;
};

// Components are compared one by one, so Euler angles of 0 and 360 degrees would count as
// different.
void ExpectNear(const Vector3& a, const Vector3& b) {
    EXPECT_NEAR(a.x, b.x, 1e-5f);
    EXPECT_NEAR(a.y, b.y, 1e-5f);
    EXPECT_NEAR(a.z, b.z, 1e-5f);
}

TEST_F(LevelGeneratorTest, RegistersItselfWhenCreated) {
    EXPECT_EQ(registry.levelGenerator.Get(), generator);
    EXPECT_EQ(registry.currentLevelJellies, nullptr) << "nothing is published before the first level";
}

TEST_F(LevelGeneratorTest, PieceIGoesToSpawnPointIAndEveryPlaceToItsSpotInTheContainer) {
    StartLevel(LevelNameType::Star);

    // Addresses are compared, not contents: the registry must point at the generator's own lists
    // rather than at copies.
    ASSERT_EQ(registry.currentLevelJellies, &generator->CurrentLevelJellies());
    ASSERT_EQ(registry.currentLevelJelliesPlaces, &generator->CurrentLevelJelliesPlaces());
    const JellyPieceList& pieces = *registry.currentLevelJellies;
    const JellyPlaceList& places = *registry.currentLevelJelliesPlaces;
    ASSERT_EQ(pieces.size(), 3u);
    ASSERT_EQ(places.size(), 3u);
    const PieceType types[] = {PieceType::Gamma, PieceType::Alpha, PieceType::Theta};
    const Vector3 placeAt[] = {{0.5f, 0, 0}, {0, 0, 0.5f}, {-0.5f, 0, 0}};
    for (std::size_t i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        const Transform& piece = pieces[i]->GetTransform();
        // A piece is checked in world space although its parent is the container, so parenting
        // must not shift it off its spawn point. Places are checked in local space below.
        ExpectNear(piece.Position(), spawns[i]->GetTransform().Position());
        ExpectNear(piece.EulerAngles(), spawns[i]->GetTransform().EulerAngles());
        EXPECT_EQ(piece.Parent(), &container->GetTransform());
        EXPECT_EQ(pieces[i]->PieceType(), types[i]);

        const Transform& place = places[i]->GetTransform();
        EXPECT_EQ(place.Parent(), &container->GetTransform());
        EXPECT_EQ(place.LocalPosition(), placeAt[i]);
        ExpectNear(place.LocalEulerAngles(), {0.0f, 15.0f, 0.0f});
        EXPECT_EQ(places[i]->PieceType(), types[i]);
        EXPECT_TRUE(places[i]->IsFree());
        EXPECT_TRUE(pieces[i]->IsActiveAndEnabled());
    }
    // The count covers all listeners of a static action, so pieces left over from another test
    // would show up here too.
    EXPECT_EQ(JellyPieceController::ChangeColorAction.Count(), 3u) << "each new piece listens at once";
}

TEST_F(LevelGeneratorTest, ARestartReplacesTheObjectsButKeepsTheListObjects) {
    StartLevel(LevelNameType::Star);
    const JellyPieceList* piecesList = registry.currentLevelJellies;
    const JellyPlaceList* placesList = registry.currentLevelJelliesPlaces;
    // A Ref tests false once its object is destroyed, which lets the test ask about old pieces and
    // places without touching freed memory.
    const Ref<JellyPieceController> firstPiece = (*piecesList)[0];
    const Ref<JellyPlaceController> firstPlace = (*placesList)[0];
    firstPlace->GetGameObject().SetActive(false); // its piece has arrived

    // The first pass raises both actions, the second LevelStartAction alone, so clearing the old
    // level cannot depend on the prepare step.
    for (bool prepare : {true, false}) {
        SCOPED_TRACE(prepare ? "after PrepereLevelAction" : "LevelStartAction alone");
        const Ref<JellyPieceController> before = (*piecesList)[1];
        StartLevel(LevelNameType::Star, prepare);
        // Destruction is deferred, so the old piece is only checked after the flush.
        scene.FlushDestroyed();
        EXPECT_FALSE(before) << "the previous pieces are destroyed";
        EXPECT_EQ(registry.currentLevelJellies, piecesList);
        EXPECT_EQ(registry.currentLevelJelliesPlaces, placesList);
        ASSERT_EQ(piecesList->size(), 3u);
        ASSERT_EQ(placesList->size(), 3u);
        EXPECT_TRUE((*piecesList)[1]);
    }
    EXPECT_FALSE(firstPiece);
    EXPECT_FALSE(firstPlace) << "a taken (inactive) place goes with its level";
    // Three levels of three pieces were built by now; without the removal the count would be 9.
    EXPECT_EQ(JellyPieceController::ChangeColorAction.Count(), 3u) << "destroyed pieces stopped listening";
}

TEST_F(LevelGeneratorTest, TheRegistryLetsGoOfTheListsWhenTheGeneratorGoes) {
    StartLevel(LevelNameType::Star);
    ASSERT_NE(registry.currentLevelJellies, nullptr);
    // The registry outlives the generator, so pointers left in it would refer to lists that no
    // longer exist.
    Destroy(&generator->GetGameObject());
    scene.FlushDestroyed();
    EXPECT_EQ(registry.currentLevelJellies, nullptr);
    EXPECT_EQ(registry.currentLevelJelliesPlaces, nullptr);
}

TEST_F(LevelGeneratorTest, ALevelWithoutPiecesOrWithoutARecordBuildsNothing) {
    // Star is built first so that the lists hold something; empty lists after Cake then prove that
    // the old level was cleared, not just that nothing was added.
    StartLevel(LevelNameType::Star);
    StartLevel(LevelNameType::Cake);
    EXPECT_TRUE(generator->CurrentLevelJellies().empty());
    EXPECT_TRUE(generator->CurrentLevelJelliesPlaces().empty());

    StartLevel(LevelNameType::Star);
    test::LogCapture log;
    StartLevel(LevelNameType::Pear); // no record in these levels
    EXPECT_TRUE(generator->CurrentLevelJellies().empty());
    EXPECT_TRUE(log.Contains("no level record for Pear"));
}

TEST_F(LevelGeneratorTest, PiecesBeyondTheSpawnPointsAreLeftOutAndLogged) {
    // With two points left for three pieces, the third piece is dropped together with its place. A
    // place left without its piece could never be filled.
    generator->jellySpawnPoints.resize(2);
    test::LogCapture log;
    StartLevel(LevelNameType::Star);
    EXPECT_EQ(generator->CurrentLevelJellies().size(), 2u);
    EXPECT_EQ(generator->CurrentLevelJelliesPlaces().size(), 2u);
    EXPECT_TRUE(log.Contains("only 2 spawn points"));
}

} // namespace
} // namespace jm
