#include "game/scene/WorldBuilder.h"

#include "engine/core/GameObject.h"
#include "engine/core/Scene.h"
#include "engine/physics/BoxCollider.h"
#include "engine/platform/sdl/HeadlessGL.h"
#include "engine/render/Camera.h"
#include "engine/render/Light.h"
#include "engine/render/MeshRenderer.h"
#include "engine/render/RenderSystem.h"
#include "engine/render/RenderTexture.h"
#include "engine/render/Screen.h"
#include "engine/render/Shader.h"
#include "engine/render/Texture.h"
#include "game/foundation/Layers.h"
#include "game/scene/GameScene.h"
#include "game/scene/LevelTemplates.h"
#include "game/services/CameraController.h"
#include "support/TestLoop.h"

#include <cstdlib>
#include <gtest/gtest.h>
#include <string>
#include <utility>
#include <vector>

namespace jm {
namespace {

// The shipped content (the authored camera views are what is under test).
std::unique_ptr<GameAssets> ShippedAssets() {
    const char* dir = std::getenv("JM_CONTENT_DIR");
    std::string error;
    auto assets = LoadGameAssets(dir ? dir : JM_SOURCE_CONTENT_DIR, error);
    EXPECT_TRUE(assets) << error;
    return assets;
}

// World-space bounds of the solid parts under `root` (not the soft shadows on the table).
Bounds BoundsOf(GameObject& root) {
    std::vector<MeshRenderer*> renderers;
    root.GetComponentsInChildren(renderers);
    Bounds all;
    bool first = true;
    for (MeshRenderer* r : renderers) {
        if (r->SharedMaterial()->GetShader()->Name() == "BlobShadow") continue;
        if (first)
            all = r->GetBounds();
        else
            all.Encapsulate(r->GetBounds());
        first = false;
    }
    return all;
}

class WorldBuilderTest : public ::testing::Test {
protected:
    void SetUp() override {
        assets = ShippedAssets();
        ASSERT_TRUE(assets);
    }
    void TearDown() override {
        scene.ApplicationQuit();
        Screen::SetSize(0, 0);
    }
    void Build(int screenWidth, int screenHeight) {
        Screen::SetSize(screenWidth, screenHeight);
        world = BuildWorld(scene, *assets);
    }

    std::unique_ptr<GameAssets> assets;
    Scene scene;
    WorldObjects world;
};

TEST_F(WorldBuilderTest, BuildsTheRigTheTableAndTheJellyContainer) {
    Build(1080, 1920);
    ASSERT_NE(world.mainCamera, nullptr);
    EXPECT_EQ(Camera::Main(scene), world.mainCamera);
    EXPECT_TRUE(world.cameraObject->CompareTag("MainCamera"));
    EXPECT_FALSE(world.mainCamera->Orthographic());
    ASSERT_NE(world.cameraController, nullptr);
    EXPECT_TRUE(world.cameraController->IsActiveAndEnabled()) << "subscribed to the camera requests";
    EXPECT_EQ(&world.cameraController->GetGameObject(), world.cameraObject);
    // The controller adapted the field of view to the screen once: 1920 / 1080 / 1.77.
    EXPECT_NEAR(world.mainCamera->FieldOfView(), world::FieldOfView * (1920.0f / 1080.0f / 1.77f), 1e-3f);

    const GameBaseParameters& views = assets->gameStorage.GameBaseParameters();
    EXPECT_LT(glm::distance(world.cameraObject->GetTransform().Position(), views.PuzzleCameraPosition()),
              1e-4f);
    EXPECT_LT(glm::distance(world.cameraObject->GetTransform().Forward(),
                            QuaternionFromEuler(views.PuzzleCameraRotation()) * Vector3(0, 0, 1)),
              1e-4f);

    EXPECT_EQ(assets->dependencyContainer.jellyesContainer.Get(), world.box);
    EXPECT_LT(glm::length(world.box->GetTransform().Position()), 1e-6f)
        << "the mould is centred at the origin";
    // A placed piece rests on the container's y = 0 and its place mark floats just above: the
    // mould's floor lies between the table and the mark.
    EXPECT_GT(world::MouldFloorY, 0.0f);
    EXPECT_LT(world::MouldFloorY, level_templates::PlaceMarkLift);

    ASSERT_NE(world.table, nullptr);
    EXPECT_TRUE(world.table->CompareTag("Table"));
    EXPECT_EQ(world.table->Layer(), Layers::Table);
    auto* collider = world.table->GetComponent<BoxCollider>();
    ASSERT_NE(collider, nullptr);
    EXPECT_NEAR(collider->Center().y + collider->Size().y * 0.5f, 0.0f, 1e-6f)
        << "the collider's top is y = 0";
    EXPECT_GE(collider->Size().x, 4.0f);
    EXPECT_GE(collider->Size().z, 8.0f);
    // The table is drawn after every other opaque part of the world (what stands on it hides it
    // from the depth test before it is shaded there), its contact shadows over it, all before the
    // jelly.
    const int tableQueue =
        world.table->GetComponent<MeshRenderer>()->SharedMaterials().at(0)->GetRenderQueue();
    EXPECT_LT(tableQueue, RenderQueue::Transparent);
    int contactShadows = 0;
    for (MeshRenderer* r : MeshRenderer::AllRenderers(scene))
        for (const auto& m : r->SharedMaterials()) {
            if (!m || &r->GetGameObject() == world.table) continue;
            if (m->GetShader()->Name() == "BlobShadow") {
                ++contactShadows;
                EXPECT_GT(m->GetRenderQueue(), tableQueue) << r->GetGameObject().Name();
            } else if (m->GetRenderQueue() < RenderQueue::Transparent) {
                EXPECT_LT(m->GetRenderQueue(), tableQueue) << r->GetGameObject().Name();
            }
        }
    EXPECT_GT(contactShadows, 0);

    ASSERT_NE(world.keyLight, nullptr);
    EXPECT_EQ(world.keyLight->Shadows(), LightShadows::Soft);
    EXPECT_LT(world.keyLight->Direction().y, -0.5f) << "the key light shines down onto the table";
    ASSERT_NE(world.fillLight, nullptr);
    EXPECT_LT(world.fillLight->Intensity(), world.keyLight->Intensity());

    test::RunFrames(scene, 3); // the world runs without a GL context
}

TEST_F(WorldBuilderTest, BoxAndLidStayClearOfThePieces) {
    Build(1080, 1920);
    // The loose pieces lie in bands from |z| = 1.7 and are dragged up to |z| = 4.
    const Bounds box = BoundsOf(*world.box);
    EXPECT_LT(box.Max().z, 1.7f);
    EXPECT_GT(box.Min().z, -1.7f);
    EXPECT_LT(box.Max().y, 0.3f) << "a lifted piece passes over the box";
    const Bounds lid = BoundsOf(*world.lid);
    EXPECT_GT(lid.Min().z, 4.0f);
    // The mould holds the picture area.
    const Bounds mould = BoundsOf(*world.mould);
    EXPECT_LT(mould.Min().x, -1.3f);
    EXPECT_GT(mould.Max().x, 1.3f);
    EXPECT_LT(mould.Min().z, -1.3f);
    EXPECT_GT(mould.Max().z, 1.3f);
}

// The corners of a box of half sizes (hx, hz) from y0 to y1, centred on the origin.
std::vector<Vector3> Corners(float hx, float hz, float y0, float y1) {
    std::vector<Vector3> out;
    for (float x : {-hx, hx})
        for (float z : {-hz, hz})
            for (float y : {y0, y1})
                out.emplace_back(x, y, z);
    return out;
}

struct ViewCase {
    const char* view;
    int width, height; // screen pixels
    std::vector<Vector3> mustSee;
};

void PrintTo(const ViewCase& c, std::ostream* os) {
    *os << c.view << " at " << c.width << "x" << c.height;
}

class WorldViewTest : public WorldBuilderTest, public ::testing::WithParamInterface<ViewCase> {};

TEST_P(WorldViewTest, SeesItsArea) {
    const ViewCase& c = GetParam();
    Build(c.width, c.height);
    const GameBaseParameters& p = assets->gameStorage.GameBaseParameters();
    const std::string view = c.view;
    const Vector3 position = view == "puzzle" ? p.PuzzleCameraPosition()
                             : view == "game" ? p.GameCameraPosition()
                                              : p.BaseCameraPosition();
    const Vector3 rotation = view == "puzzle" ? p.PuzzleCameraRotation()
                             : view == "game" ? p.GameCameraRotation()
                                              : p.BaseCameraRotation();
    CameraController::SetCameraPositionFromCoordinate.Raise(position, rotation, false, {});
    for (const Vector3& corner : c.mustSee) {
        const Vector3 v = world.mainCamera->WorldToViewportPoint(corner);
        EXPECT_GT(v.z, world.mainCamera->NearClipPlane())
            << c.view << " corner " << corner.x << ", " << corner.y << ", " << corner.z;
        EXPECT_TRUE(v.x > 0.0f && v.x < 1.0f && v.y > 0.0f && v.y < 1.0f)
            << c.view << " at " << c.width << "x" << c.height << ": corner (" << corner.x << ", " << corner.y
            << ", " << corner.z << ") lands at (" << v.x << ", " << v.y << ")";
    }
}

INSTANTIATE_TEST_SUITE_P(
    Views, WorldViewTest,
    ::testing::Values(
        // The whole drag rectangle, pieces (up to 0.35 high) included, and the table margin round it.
        ViewCase{"puzzle", 1080, 1920, Corners(2.0f, 4.0f, 0.0f, 0.35f)},
        ViewCase{"puzzle", 1080, 1920, Corners(world::ViewHalfWidth, world::ViewHalfDepth, 0.0f, 0.0f)},
        ViewCase{"puzzle", 1080, 2340, Corners(2.0f, 4.0f, 0.0f, 0.35f)}, // a taller phone
        ViewCase{"puzzle", 1080, 2520, Corners(2.0f, 4.0f, 0.0f, 0.35f)},
        ViewCase{"puzzle", 1920, 1080, Corners(2.0f, 4.0f, 0.0f, 0.35f)},
        ViewCase{"puzzle", 1536, 2048, Corners(2.0f, 4.0f, 0.0f, 0.35f)},
        ViewCase{"game", 1920, 1080,
                 Corners(world::MouldHalfSize, world::MouldHalfSize, 0.0f, world::MouldRimHeight)},
        ViewCase{"base", 1920, 1080, Corners(world::BoxHalfSize, world::BoxHalfSize, 0.0f, world::BoxHeight)},
        ViewCase{"base", 1080, 2520, Corners(world::BoxHalfSize, world::BoxHalfSize, 0.0f, world::BoxHeight)},
        // The whole mould, rim included; the whole box.
        ViewCase{"game", 1080, 1920,
                 Corners(world::MouldHalfSize, world::MouldHalfSize, 0.0f, world::MouldRimHeight)},
        ViewCase{"game", 1080, 2340,
                 Corners(world::MouldHalfSize, world::MouldHalfSize, 0.0f, world::MouldRimHeight)},
        ViewCase{"base", 1080, 1920,
                 Corners(world::BoxHalfSize, world::BoxHalfSize, 0.0f, world::BoxHeight)}),
    [](const ::testing::TestParamInfo<ViewCase>& info) {
        return std::string(info.param.view) + "_" + std::to_string(info.param.width) + "x" +
               std::to_string(info.param.height) + "_" + std::to_string(info.index);
    });

// The lid waits out of sight during the puzzle: no screen shape shows a cut-off piece of it.
TEST_F(WorldBuilderTest, TheLidIsOutOfThePuzzleView) {
    for (const auto& [w, h] : {std::pair{1080, 2520}, std::pair{1080, 1920}, std::pair{1920, 1080}}) {
        scene.ApplicationQuit();
        Build(w, h);
        const GameBaseParameters& p = assets->gameStorage.GameBaseParameters();
        CameraController::SetCameraPositionFromCoordinate.Raise(p.PuzzleCameraPosition(),
                                                                p.PuzzleCameraRotation(), false, {});
        const Bounds lid = BoundsOf(*world.lid);
        for (const Vector3& c : Corners(0.5f * lid.Size().x, 0.5f * lid.Size().z, lid.Min().y, lid.Max().y)) {
            const Vector3 v =
                world.mainCamera->WorldToViewportPoint(c + Vector3(lid.center.x, 0, lid.center.z));
            EXPECT_GT(v.y, 1.0f) << w << "x" << h << ": the lid shows at " << v.x << ", " << v.y;
        }
    }
}

// The game view leaves the bottom of the screen to the stick: the mould sits in the upper part.
TEST_F(WorldBuilderTest, GameViewLeavesRoomForTheStick) {
    Build(1080, 1920);
    const GameBaseParameters& p = assets->gameStorage.GameBaseParameters();
    CameraController::SetCameraPositionFromCoordinate.Raise(p.GameCameraPosition(), p.GameCameraRotation(),
                                                            false, {});
    for (const Vector3& corner :
         Corners(world::MouldHalfSize, world::MouldHalfSize, 0.0f, world::MouldRimHeight)) {
        const Vector3 v = world.mainCamera->WorldToViewportPoint(corner);
        EXPECT_GT(v.y, 0.25f);
        EXPECT_LT(v.y, 0.88f) << "room for the palette row";
    }
}

// Renders the puzzle view headless: every shader of the world compiles and the picture shows the
// mould's light floor in the middle and warm wood at the sides.
TEST(WorldBuilderRender, PuzzleViewShowsMouldOnWood) {
    auto gl = CreateHeadlessGLContext(90, 160);
    ASSERT_TRUE(gl) << "no headless GL context";
    for (const char* name : {"Standard", "Lit", "BlobShadow"}) {
        auto shader = Shader::Find(name);
        ASSERT_NE(shader, nullptr) << name;
        EXPECT_TRUE(shader->Warmup()) << name;
    }
    auto assets = ShippedAssets();
    ASSERT_TRUE(assets);
    {
        Scene scene;
        RenderSystem render(scene);
        WorldObjects world = BuildWorld(scene, *assets);
        auto target = RenderTexture::Create(90, 160, RenderTextureFormat::RGBA8, true);
        ASSERT_TRUE(target->Create());
        world.mainCamera->SetTargetTexture(target);
        test::RunFrames(scene, 1);
        auto pixels = Texture2D::Create(90, 160);
        ASSERT_TRUE(pixels->ReadPixels(*target, Rect(0, 0, 90, 160)));
        world.mainCamera->SetTargetTexture(nullptr);

        const Color32 middle = pixels->GetPixel(45, 80);
        EXPECT_GT(middle.r, 200);
        EXPECT_GT(middle.g, 190);
        EXPECT_GT(middle.b, 170) << "the mould's floor is light";
        const Color32 side = pixels->GetPixel(6, 40);
        EXPECT_GT(side.r, side.g);
        EXPECT_GT(side.g, side.b);
        EXPECT_GT(side.r, 120) << "warm wood";
        scene.ApplicationQuit();
    }
}

} // namespace
} // namespace jm
