#include "RenderTestUtil.h"
#include "engine/render/ForwardRenderer.h"
#include "engine/render/GL.h"
#include "engine/render/Graphics.h"
#include "engine/render/Light.h"
#include "engine/render/Primitives.h"
#include "engine/render/RenderQuality.h"
#include "engine/render/RenderSystem.h"
#include "engine/render/RenderTexture.h"
#include "engine/render/Shader.h"
#include "engine/render/ShadowCapsule.h"
#include "engine/render/Texture.h"
#include "support/GLTest.h"

#include <cmath>
#include <cstdlib>
#include <functional>
#include <string_view>

namespace jm {
namespace {

using CameraRender = test::GLTest;
using test::AddCamera;
using test::AddRenderer;
using test::MakeQuad;
using test::PixelAt;

std::shared_ptr<Material> FlatMaterial(Color32 color) {
    auto texture = Texture2D::Create(4, 4);
    texture->Fill(color);
    texture->Apply();
    auto material = Material::Create("Unlit/Texture");
    material->SetMainTexture(texture);
    return material;
}

// A key light at `euler` casting full-strength soft shadows.
Light* AddShadowingKeyLight(Scene& scene, const Vector3& euler) {
    GameObject* lightObject = scene.CreateGameObject("key");
    lightObject->GetTransform().SetEulerAngles(euler);
    auto* light = lightObject->AddComponent<Light>();
    light->SetShadows(LightShadows::Soft);
    light->SetShadowStrength(1.0f);
    return light;
}

// A lit floor in the y = 0 plane facing up, 2 x `halfSize` across, that casts no shadow.
MeshRenderer* AddLitFloor(Scene& scene, float halfSize) {
    MeshRenderer* floor = AddRenderer(scene, "floor", MakeQuad(), Material::Create("Lit"));
    floor->GetTransform().SetEulerAngles({90, 0, 0});
    floor->GetTransform().SetLocalScale({halfSize, halfSize, 1});
    floor->SetCastShadows(false);
    return floor;
}

// Straight down on the table from above, orthographic, into a 64 x 64 target.
Camera* AddTopDownCamera(Scene& scene) {
    Camera* camera = AddCamera(scene);
    camera->GetTransform().SetPosition({0, 6, 0});
    camera->GetTransform().SetEulerAngles({90, 0, 0});
    camera->SetOrthographic(true);
    camera->SetOrthographicSize(3);
    camera->SetTargetTexture(RenderTexture::Create(64, 64, RenderTextureFormat::RGBA8, true));
    return camera;
}

// Orthographic on the quad helper (which then covers the middle half) into a clear 32 x 32 target.
Camera* AddFlatCamera(Scene& scene) {
    Camera* camera = AddCamera(scene);
    camera->SetOrthographic(true);
    camera->SetOrthographicSize(2.0f);
    camera->SetBackgroundColor(Color::Clear());
    camera->SetTargetTexture(RenderTexture::Create(32, 32));
    return camera;
}

TEST_F(CameraRender, UnlitQuadOfAFlatColourGivesExactlyThoseBytes) {
    Scene scene;
    Camera* camera = AddFlatCamera(scene);
    const Color32 colour{201, 13, 77, 255};
    AddRenderer(scene, "piece", MakeQuad(), FlatMaterial(colour));

    camera->Render();
    const Image image = Graphics::ReadPixels(*camera->TargetTexture());
    // The quad covers the middle half; the rest stays transparent.
    EXPECT_EQ(PixelAt(image, 16, 16), colour);
    EXPECT_EQ(PixelAt(image, 9, 9), colour);
    EXPECT_EQ(PixelAt(image, 22, 22), colour);
    EXPECT_EQ(PixelAt(image, 2, 2), (Color32{0, 0, 0, 0}));
    EXPECT_EQ(PixelAt(image, 29, 16), (Color32{0, 0, 0, 0}));
}

TEST_F(CameraRender, LowDetailListsAreDrawnAtTheTiersThatAskForThem) {
    Scene scene;
    Camera* camera = AddFlatCamera(scene);
    // The quad's low-detail list is only one of its two triangles, so the picture shows which drew.
    auto quad = MakeQuad();
    const std::uint32_t half[] = {0, 1, 2};
    quad->SetLowDetailTriangles(half);
    AddRenderer(scene, "piece", quad, FlatMaterial({201, 13, 77, 255}));
    auto covered = [&](RenderQualityTier tier) {
        RenderQuality::SetTier(tier);
        camera->Render();
        const Image image = Graphics::ReadPixels(*camera->TargetTexture());
        int count = 0;
        for (std::size_t i = 3; i < image.pixels.size(); i += 4)
            count += image.pixels[i] > 0 ? 1 : 0;
        return count;
    };
    EXPECT_EQ(covered(RenderQualityTier::High), 16 * 16);
    EXPECT_EQ(covered(RenderQualityTier::Medium), 16 * 16);
    const int low = covered(RenderQualityTier::Low);
    EXPECT_GT(low, 16 * 16 * 2 / 5);
    EXPECT_LT(low, 16 * 16 * 3 / 5);
    // New triangles drop the low-detail list, which was made for the old ones.
    quad->SetTriangles(std::vector<std::uint32_t>(quad->Triangles()));
    EXPECT_FALSE(quad->HasLowDetail(0));
    EXPECT_EQ(covered(RenderQualityTier::Low), 16 * 16);
    RenderQuality::SetTier(RenderQualityTier::High);
}

TEST_F(CameraRender, CullingMaskSelectsLayersAndReplacementShaderUsesTheMaterialsValues) {
    Scene scene;
    Camera* camera = AddCamera(scene);
    camera->SetOrthographic(true);
    camera->SetOrthographicSize(2.0f);
    camera->SetBackgroundColor(Color::Black());
    camera->SetTargetTexture(RenderTexture::Create(16, 16, RenderTextureFormat::RGBA8, true));
    // Near quad on layer 3, far one on layer 5: the mask decides which one shows.
    MeshRenderer* near = AddRenderer(scene, "near", MakeQuad(), FlatMaterial({255, 0, 0, 255}), {0, 0, -1});
    MeshRenderer* far = AddRenderer(scene, "far", MakeQuad(), FlatMaterial({0, 0, 255, 255}), {0, 0, 1});
    near->GetGameObject().SetLayer(3);
    far->GetGameObject().SetLayer(5);

    struct Case {
        std::uint32_t mask;
        Color32 expected;
    };
    for (const Case c : {Case{Camera::AllLayers, {255, 0, 0, 255}}, Case{1u << 5, {0, 0, 255, 255}},
                         Case{1u << 3, {255, 0, 0, 255}}, Case{1u << 0, {0, 0, 0, 255}}}) {
        camera->SetCullingMask(c.mask);
        camera->Render();
        EXPECT_EQ(PixelAt(Graphics::ReadPixels(*camera->TargetTexture()), 8, 8), c.expected)
            << "mask " << c.mask;
    }

    // A lit material photographed through the unlit replacement shows its texture as it is.
    auto lit = Material::Create("Lit");
    auto texture = Texture2D::Create(1, 1);
    texture->Fill({12, 200, 99, 255});
    texture->Apply();
    lit->SetMainTexture(texture);
    lit->SetMainColor(Color(0.5f, 0.5f, 0.5f, 1));
    near->SetSharedMaterial(lit);
    camera->SetCullingMask(1u << 3);
    camera->SetReplacementShader(Shader::Find("Unlit/Texture"));
    camera->Render();
    EXPECT_EQ(PixelAt(Graphics::ReadPixels(*camera->TargetTexture()), 8, 8), (Color32{12, 200, 99, 255}));
}

TEST_F(CameraRender, SystemRendersCamerasByDepthWithTheirCallbacksThenOverlaysThenPresents) {
    Scene scene;
    RenderSystem system(scene);
    std::vector<std::string> order;
    system.SetPresent([&] { order.push_back("present"); });
    system.AddOverlay([&] { order.push_back("overlay"); });
    Camera* late = AddCamera(scene, "late");
    late->SetDepth(5);
    late->SetTargetTexture(RenderTexture::Create(4, 4));
    Camera* early = AddCamera(scene, "early");
    early->SetDepth(-1);
    early->SetTargetTexture(RenderTexture::Create(4, 4));
    Camera* off = AddCamera(scene, "off");
    off->SetEnabled(false);
    late->AddAfterRenderCallback([&](Camera&) { order.push_back("late"); });
    early->AddAfterRenderCallback([&](Camera&) { order.push_back("early"); });
    off->AddAfterRenderCallback([&](Camera&) { order.push_back("off"); });
    const int removed = early->AddAfterRenderCallback([&](Camera&) { order.push_back("removed"); });
    early->RemoveAfterRenderCallback(removed);

    scene.RunFrame(1.0f / 60.0f);
    EXPECT_EQ(order, (std::vector<std::string>{"early", "late", "overlay", "present"}));
    EXPECT_EQ(system.CamerasRendered(), 2);
}

TEST_F(CameraRender, LitShadersDrawAndKeyLightShadowsDarkenTheFloor) {
    Scene scene;
    RenderSystem system(scene);
    Camera* camera = AddCamera(scene);
    camera->GetTransform().SetPosition({0, 6, 0});
    camera->GetTransform().SetEulerAngles({90, 0, 0}); // straight down
    camera->SetOrthographic(true);
    camera->SetOrthographicSize(3);
    camera->SetTargetTexture(RenderTexture::Create(64, 64, RenderTextureFormat::RGBA8, true));
    GameObject* lightObject = scene.CreateGameObject("key");
    lightObject->GetTransform().SetEulerAngles({90, 0, 0}); // shining straight down
    auto* light = lightObject->AddComponent<Light>();
    light->SetShadows(LightShadows::Soft);
    light->SetShadowStrength(1.0f);
    light->SetShadowRadius(4);

    auto floorMaterial = Material::Create("Lit");
    MeshRenderer* floor = AddRenderer(scene, "floor", MakeQuad(), floorMaterial);
    floor->GetTransform().SetEulerAngles({90, 0, 0}); // facing up
    floor->GetTransform().SetLocalScale({3, 3, 1});
    MeshRenderer* blocker =
        AddRenderer(scene, "blocker", MakeQuad(), Material::Create("Standard"), {0, 2, 0});
    blocker->GetTransform().SetEulerAngles({90, 0, 0});
    blocker->GetTransform().SetLocalScale({0.5f, 0.5f, 1});
    blocker->GetGameObject().SetLayer(1);
    camera->SetCullingMask(1u << 0); // the camera sees the floor only; the blocker still casts

    scene.RunFrame(1.0f / 60.0f);
    const Image image = Graphics::ReadPixels(*camera->TargetTexture());
    const Color32 shadowed = PixelAt(image, 32, 32), lit = PixelAt(image, 4, 4);
    EXPECT_GT(lit.r, 150);
    EXPECT_LT(shadowed.r + 60, lit.r) << "the blocker's shadow should darken the middle of the floor";
}

// Each tier's soft shadow is built with that tier's tap count; a tier change builds the other
// program once and a change back uses the first again.
TEST_F(CameraRender, ShadowFilterTapsFollowTheTier) {
    auto material = Material::Create(Shader::FromSource(R"(@shader Test/ShadowTaps
@pass
@fragment
void main() { fragColor = vec4(float(JM_SHADOW_TAPS) / 12.0, 0.0, 0.0, 1.0); }
)",
                                                        "test"));
    auto target = RenderTexture::Create(4, 4, RenderTextureFormat::RGBA8);
    const auto tapsDrawn = [&](RenderQualityTier tier) {
        RenderQuality::SetTier(tier);
        Graphics::Blit(nullptr, target.get(), material.get());
        return std::lround(PixelAt(Graphics::ReadPixels(*target), 1, 1).r * 12.0 / 255.0);
    };
    for (RenderQualityTier tier : {RenderQualityTier::High, RenderQualityTier::Low, RenderQualityTier::Medium,
                                   RenderQualityTier::High})
        EXPECT_EQ(tapsDrawn(tier), RenderQuality::SettingsOf(tier).shadowTaps)
            << RenderQuality::TierName(tier);
    RenderQuality::SetTier(RenderQualityTier::High);
}

TEST_F(CameraRender, TheShadowMapIsRedrawnOnlyWhenACasterOrTheLightChanged) {
    Scene scene;
    RenderSystem system(scene);
    Camera* camera = AddTopDownCamera(scene);
    Light* light = AddShadowingKeyLight(scene, {90, 0, 0});
    light->SetShadowRadius(4);
    MeshRenderer* floor = AddLitFloor(scene, 3);
    std::shared_ptr<Mesh> blockerMesh = MakeQuad();
    MeshRenderer* blocker =
        AddRenderer(scene, "blocker", blockerMesh, Material::Create("Standard"), {0, 2, 0});
    blocker->GetTransform().SetEulerAngles({90, 0, 0});
    blocker->GetTransform().SetLocalScale({0.5f, 0.5f, 1});
    blocker->GetGameObject().SetLayer(1);
    camera->SetCullingMask(1u << 0);
    RenderQuality::SetTier(RenderQualityTier::High);

    auto redrawsAfterFrame = [&] {
        const std::uint64_t before = render::ShadowMapRenderCount();
        system.RenderFrame(false);
        return render::ShadowMapRenderCount() - before;
    };
    auto shadowedAt = [&](int x, int y) {
        const Image image = Graphics::ReadPixels(*camera->TargetTexture());
        return PixelAt(image, x, y).r + 60 < PixelAt(image, 4, 4).r;
    };
    ASSERT_EQ(redrawsAfterFrame(), 1u);
    ASSERT_TRUE(shadowedAt(32, 32));

    const std::vector<Vector3> rest = blockerMesh->Vertices();
    std::vector<Vector3> bent = rest;
    bent[0].z -= 0.2f;
    struct Step {
        const char* change;
        std::function<void()> make;
        std::uint64_t redraws;
    };
    const Step steps[] = {
        {"nothing", [] {}, 0},
        {"the camera moved",
         [&] {
             camera->GetTransform().SetPosition({0.1f, 6, 0});
         },
         0},
        {"a non-caster moved",
         [&] {
             floor->GetTransform().SetPosition({0, -0.01f, 0});
         },
         0},
        {"the caster's vertices rewritten as they were", [&] { blockerMesh->SetVertices(rest); }, 0},
        {"the caster bent", [&] { blockerMesh->SetVertices(bent); }, 1},
        {"the caster moved",
         [&] {
             blocker->GetTransform().SetPosition({1.2f, 2, 1.2f});
         },
         1},
        {"after it", [] {}, 0},
        {"the light turned",
         [&] {
             light->GetTransform().SetEulerAngles({88, 0, 0});
         },
         1},
        {"a cheaper tier", [] { RenderQuality::SetTier(RenderQualityTier::Low); }, 1},
        {"at that tier", [] {}, 0},
    };
    for (const Step& step : steps) {
        step.make();
        EXPECT_EQ(redrawsAfterFrame(), step.redraws) << step.change;
    }
    // The map followed the caster: the shadow lies under its new place, not under the old one.
    EXPECT_FALSE(shadowedAt(32, 32));
    EXPECT_TRUE(shadowedAt(32 + 13, 32 - 13) || shadowedAt(32 + 13, 32 + 13) ||
                shadowedAt(32 - 13, 32 - 13) || shadowedAt(32 - 13, 32 + 13));
    RenderQuality::SetTier(RenderQualityTier::High);
}

// Below full scale the screen's cameras draw into a smaller target stretched over the screen: the
// picture stays where it was (only edge pixels differ), cameras with a target of their own and the
// overlays keep the screen's resolution.
// Casters that keep still are drawn once into a layer of their own; while another caster moves,
// each redraw copies that layer and draws only the mover. The shadows are exactly those of a map
// drawn whole.
TEST_F(CameraRender, CastersThatKeepStillAreDrawnOnceUnderTheOnesThatMove) {
    struct Table {
        Scene scene;
        RenderSystem system{scene};
        Camera* camera = nullptr;
        MeshRenderer* mover = nullptr;
        Table() {
            camera = AddTopDownCamera(scene);
            AddShadowingKeyLight(scene, {80, 20, 0});
            AddLitFloor(scene, 5);
            // Two still blocks, one overlapping the mover's path, and the mover.
            AddRenderer(scene, "still", Primitives::Box(), Material::Create("Lit"), {-1.0f, 0.8f, 0.3f});
            AddRenderer(scene, "still too", Primitives::Sphere(0.4f), Material::Create("Lit"),
                        {0.6f, 1.2f, -0.8f});
            mover = AddRenderer(scene, "mover", Primitives::Box({0.6f, 0.3f, 0.6f}), Material::Create("Lit"));
        }
        // Slowly along x, then (the last frames) in jumps: where the mover was must lose its shadow.
        void Place(int frame) {
            const float x = frame < 40 ? -1.5f + 0.05f * static_cast<float>(frame)
                                       : 0.5f + 0.6f * static_cast<float>(frame - 39);
            mover->GetTransform().SetPosition({x, 1.6f, 0.2f});
        }
        Image Picture() { return Graphics::ReadPixels(*camera->TargetTexture()); }
    };
    RenderQuality::SetTier(RenderQualityTier::Low);
    Table moving;
    const std::uint64_t layersBefore = render::ShadowStillLayerRenderCount();
    const std::uint64_t mapsBefore = render::ShadowMapRenderCount();
    constexpr int Frames = 45;
    for (int frame = 0; frame < Frames; ++frame) {
        moving.Place(frame);
        moving.system.RenderFrame(false);
    }
    EXPECT_EQ(render::ShadowMapRenderCount() - mapsBefore, static_cast<std::uint64_t>(Frames));
    EXPECT_EQ(render::ShadowStillLayerRenderCount() - layersBefore, 1u) << "the still casters, drawn once";

    Table whole; // the same poses, its map drawn whole
    whole.Place(Frames - 1);
    whole.system.RenderFrame(false);
    const Image layered = moving.Picture(), drawnWhole = whole.Picture();
    EXPECT_EQ(render::ShadowStillLayerRenderCount() - layersBefore, 1u);
    EXPECT_EQ(layered.pixels, drawnWhole.pixels);
    int shaded = 0;
    for (int y = 0; y < 64; ++y)
        for (int x = 0; x < 64; ++x)
            shaded += PixelAt(drawnWhole, x, y).r + 40 < PixelAt(drawnWhole, 1, 1).r ? 1 : 0;
    EXPECT_GT(shaded, 40) << "there are shadows to compare";
    RenderQuality::SetTier(RenderQualityTier::High);
}

// At the tiers that ask for it, a capsule casts the shadow of what moves under it: the map is not
// drawn again for the move, and the shadow still follows; at the others the parts cast into the map.
TEST_F(CameraRender, ACapsuleCastsTheShadowOfWhatMovesUnderItAtTheTiersThatAskForIt) {
    Scene scene;
    RenderSystem system(scene);
    Camera* camera = AddTopDownCamera(scene);
    Light* light = AddShadowingKeyLight(scene, {90, 0, 0}); // straight down
    light->SetShadowRadius(4);
    AddLitFloor(scene, 3);
    // A tool: a capsule lying along x over a box that stands for its parts.
    GameObject* tool = scene.CreateGameObject("tool");
    tool->GetTransform().SetPosition({-1.2f, 1.5f, 0});
    tool->AddComponent<ShadowCapsule>()->Set({-0.3f, 0, 0}, {0.3f, 0, 0}, 0.25f);
    MeshRenderer* part =
        AddRenderer(scene, "part", Primitives::Box({0.8f, 0.4f, 0.4f}), Material::Create("Lit"));
    part->GetTransform().SetParent(&tool->GetTransform(), false);
    camera->SetCullingMask(1u << 0);
    part->GetGameObject().SetLayer(1); // the camera sees the floor only

    // Floor pixels straight under the tool's two places (the camera sees 6 x 6 units in 64 pixels).
    const auto shadowedAt = [&](float x) {
        const Image image = Graphics::ReadPixels(*camera->TargetTexture());
        const int px = static_cast<int>(std::lround(32.0f + x * 64.0f / 6.0f));
        return PixelAt(image, px, 32).r + 60 < PixelAt(image, 4, 4).r;
    };
    for (RenderQualityTier tier : {RenderQualityTier::Low, RenderQualityTier::High}) {
        const bool capsules = RenderQuality::SettingsOf(tier).capsuleShadows;
        RenderQuality::SetTier(tier);
        tool->GetTransform().SetPosition({-1.2f, 1.5f, 0});
        system.RenderFrame(false);
        EXPECT_TRUE(shadowedAt(-1.2f)) << RenderQuality::TierName(tier);
        EXPECT_FALSE(shadowedAt(1.2f)) << RenderQuality::TierName(tier);

        const std::uint64_t maps = render::ShadowMapRenderCount();
        tool->GetTransform().SetPosition({1.2f, 1.5f, 0});
        system.RenderFrame(false);
        EXPECT_EQ(render::ShadowMapRenderCount() - maps, capsules ? 0u : 1u) << RenderQuality::TierName(tier);
        EXPECT_FALSE(shadowedAt(-1.2f)) << RenderQuality::TierName(tier) << ": the shadow left its old place";
        EXPECT_TRUE(shadowedAt(1.2f)) << RenderQuality::TierName(tier) << ": and fell under the new one";
    }
    ASSERT_TRUE(RenderQuality::SettingsOf(RenderQualityTier::Low).capsuleShadows);
    RenderQuality::SetTier(RenderQualityTier::High);
}

TEST_F(CameraRender, ALowerSceneScaleKeepsThePictureInPlaceAndTheOverlaysSharp) {
    Scene scene;
    RenderSystem system(scene);
    Camera* camera = AddCamera(scene);
    camera->SetOrthographic(true);
    camera->SetOrthographicSize(2.0f);
    camera->SetBackgroundColor(Color(0, 0, 1, 1));
    camera->SetViewportRect(Rect(0.25f, 0.0f, 0.75f, 1.0f)); // the left quarter stays black
    AddRenderer(scene, "piece", MakeQuad(), FlatMaterial({255, 0, 0, 255}));
    Camera* photo = AddCamera(scene, "photo");
    photo->SetOrthographic(true);
    photo->SetOrthographicSize(2.0f);
    photo->SetTargetTexture(RenderTexture::Create(64, 64));
    // One column of the screen's pixels, drawn by an overlay.
    system.AddOverlay([] {
        glEnable(GL_SCISSOR_TEST);
        glScissor(7, 0, 1, 64);
        glClearColor(0, 1, 0, 1);
        glClear(GL_COLOR_BUFFER_BIT);
        glDisable(GL_SCISSOR_TEST);
    });

    auto frameAt = [&](RenderQualityTier tier) {
        RenderQuality::SetTier(tier);
        system.RenderFrame(false);
        return Graphics::ReadScreenPixels();
    };
    const Image full = frameAt(RenderQualityTier::High);
    EXPECT_EQ(system.LastSceneTarget(), nullptr);
    const Image photoFull = Graphics::ReadPixels(*photo->TargetTexture());
    const Image low = frameAt(RenderQualityTier::Low);
    // The screen's old contents are not cleared below full scale, only drawn over: none is left.
    gl::BindFramebuffer(0);
    glClearColor(1, 0, 1, 1);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    EXPECT_EQ(frameAt(RenderQualityTier::Low).pixels, low.pixels) << "a screen that showed something else";
    RenderQuality::SetTier(RenderQualityTier::High);
    const RenderTexture* target = system.LastSceneTarget();
    ASSERT_NE(target, nullptr);
    const float scale = RenderQuality::SettingsOf(RenderQualityTier::Low).sceneScale;
    EXPECT_EQ(target->Width(), static_cast<int>(std::lround(64 * scale)));
    EXPECT_EQ(target->Height(), static_cast<int>(std::lround(64 * scale)));
    EXPECT_EQ(Graphics::ReadPixels(*photo->TargetTexture()).pixels, photoFull.pixels)
        << "a camera with its own target is not scaled";

    ASSERT_EQ(low.width, full.width);
    ASSERT_EQ(low.height, full.height);
    int differing = 0;
    for (int y = 0; y < 64; ++y)
        for (int x = 0; x < 64; ++x) {
            const Color32 a = PixelAt(full, x, y), b = PixelAt(low, x, y);
            if (std::abs(a.r - b.r) + std::abs(a.g - b.g) + std::abs(a.b - b.b) > 24) ++differing;
        }
    // The edges of the viewport (x = 16) and of the quad (x = 24, 56; y = 16, 48), a pixel or two each.
    EXPECT_LT(differing, 64 * 2 * 2 + 32 * 4 * 2) << "the scaled picture moved";
    EXPECT_EQ(PixelAt(low, 3, 32), (Color32{0, 0, 0, 255})) << "outside the camera's viewport";
    EXPECT_EQ(PixelAt(low, 40, 32), (Color32{255, 0, 0, 255}));
    EXPECT_EQ(PixelAt(low, 60, 4), (Color32{0, 0, 255, 255}));
    for (int y : {0, 20, 63}) {
        EXPECT_EQ(PixelAt(low, 7, y), (Color32{0, 255, 0, 255})) << "the overlay's column, row " << y;
        EXPECT_EQ(PixelAt(low, 6, y), (Color32{0, 0, 0, 255})) << "beside the overlay's column, row " << y;
    }
}

// What a sleeping loop asks after each frame: did anything the cameras draw change?
// A second material layered over the same mesh (a jelly's painted layer over its body) reuses the
// depth its first layer's depth-only pass laid down and is drawn in the same draw as that layer: two
// draws in place of four, and the picture that two renderers drawing the layers at the same place
// give (the shader blends the layers in floats, the second draw's blend rounded to bytes first).
TEST_F(CameraRender, ALayeredMaterialReusesTheDepthAndTheDrawOfTheLayerUnderIt) {
    auto layer = [](Color colour, float opacity) {
        auto material = Material::Create("Standard");
        material->SetMainColor(colour);
        material->SetFloat("_Opacity", opacity);
        return material;
    };
    const auto body = layer(Color(0.3f, 0.4f, 0.8f, 1.0f), 0.3f);
    const auto painted = layer(Color(0.9f, 0.2f, 0.3f, 1.0f), 0.6f);
    // A closed mesh, its layers translucent: what shows depends on the depth each layer tests against.
    const std::shared_ptr<Mesh> mesh = Primitives::Sphere(1.0f);
    auto picture = [&](bool oneRenderer, std::uint64_t& draws) {
        Scene scene;
        Camera* camera = AddCamera(scene);
        camera->SetBackgroundColor(Color(0.1f, 0.1f, 0.1f, 1.0f));
        camera->SetTargetTexture(RenderTexture::Create(48, 48, RenderTextureFormat::RGBA8, true));
        scene.CreateGameObject("key")->AddComponent<Light>();
        if (oneRenderer) {
            AddRenderer(scene, "jelly", mesh, body)->SetSharedMaterials({body, painted});
        } else {
            AddRenderer(scene, "body", mesh, body);
            AddRenderer(scene, "painted", mesh, painted);
        }
        const std::uint64_t before = Graphics::DrawCallCount();
        camera->Render();
        draws = Graphics::DrawCallCount() - before;
        return Graphics::ReadPixels(*camera->TargetTexture());
    };
    std::uint64_t layeredDraws = 0, separateDraws = 0;
    const Image layered = picture(true, layeredDraws);
    const Image separate = picture(false, separateDraws);
    EXPECT_EQ(separateDraws, 4u) << "two layers of a depth pass and a forward pass";
    EXPECT_EQ(layeredDraws, 2u);
    EXPECT_NE(PixelAt(layered, 24, 24), PixelAt(layered, 1, 1)) << "the blob is drawn";
    ASSERT_EQ(layered.pixels.size(), separate.pixels.size());
    int worst = 0;
    for (std::size_t i = 0; i < layered.pixels.size(); ++i)
        worst = std::max(worst, std::abs(static_cast<int>(layered.pixels[i]) - separate.pixels[i]));
    EXPECT_LE(worst, 1) << "the layers blend as two draws blend them";
}

TEST_F(CameraRender, TheSceneReportsChangesToWhatItsCamerasDraw) {
    Scene scene;
    RenderSystem system(scene);
    Camera* camera = AddCamera(scene);
    GameObject* lightObject = scene.CreateGameObject("key");
    auto* light = lightObject->AddComponent<Light>();
    std::shared_ptr<Mesh> mesh = MakeQuad();
    MeshRenderer* piece = AddRenderer(scene, "piece", mesh, FlatMaterial({10, 20, 30, 255}));
    MeshRenderer* other = AddRenderer(scene, "other", MakeQuad(), FlatMaterial({10, 20, 30, 255}), {2, 0, 0});
    const std::shared_ptr<Material> own = piece->GetMaterial(); // the piece's own copy, changed below
    auto* capsule = scene.CreateGameObject("capsule")->AddComponent<ShadowCapsule>();
    EXPECT_TRUE(system.SceneChanged()) << "the first look";
    EXPECT_FALSE(system.SceneChanged()) << "nothing changed";

    const std::vector<Vector3> rest = mesh->Vertices();
    std::vector<Vector3> bent = rest;
    bent[2].z -= 0.1f;
    struct Step {
        const char* change;
        std::function<void()> make;
        bool changed;
    };
    const Step steps[] = {
        {"nothing", [] {}, false},
        {"the same vertices written again", [&] { mesh->SetVertices(rest); }, false},
        {"the mesh bent (a wobble, particles)", [&] { mesh->SetVertices(bent); }, true},
        {"a renderer moved",
         [&] {
             piece->GetTransform().SetPosition({0, 0.01f, 0});
         },
         true},
        {"a renderer disabled", [&] { other->SetEnabled(false); }, true},
        {"a material's colour", [&] { piece->GetMaterial()->SetMainColor(Color(0.5f, 0.5f, 0.5f, 1)); },
         true},
        {"a texture's pixels",
         [&] {
             auto t = std::dynamic_pointer_cast<Texture2D>(piece->GetMaterial()->MainTexture());
             t->Fill({200, 10, 10, 255});
             t->Apply();
         },
         true},
        {"a material swapped",
         [&] {
             piece->SetSharedMaterial(FlatMaterial({1, 2, 3, 255}));
         },
         true},
        {"the camera moved",
         [&] {
             camera->GetTransform().SetPosition({0, 0, -4});
         },
         true},
        {"the light dimmed", [&] { light->SetIntensity(0.5f); }, true},
        {"a shadow capsule moved",
         [&] {
             capsule->GetTransform().SetPosition({0, 1, 0});
         },
         true},
        {"after all that", [] {}, false},
    };
    for (const Step& step : steps) {
        step.make();
        EXPECT_EQ(system.SceneChanged(), step.changed) << step.change;
    }
}

// The one camera drawing into the renderer's own kept stand-in for the screen redraws only what
// changed; every frame's picture is the very one a whole redraw gives, through moves (and the
// moving shadow), material and texture changes, renderers appearing and going away.
TEST_F(CameraRender, AKeptScreenRedrawsOnlyWhatChangedAndGivesTheWholeRedrawsPicture) {
    gl.reset();
    gl = CreateHeadlessGLContext(160, 160);
    ASSERT_TRUE(gl);
    RenderQuality::SetTier(RenderQualityTier::Low); // the scene is drawn into a smaller kept target
    Scene scene;
    RenderSystem system(scene);
    Camera* camera = AddCamera(scene);
    camera->GetTransform().SetPosition({0, 6, -4});
    camera->GetTransform().SetEulerAngles({55, 0, 0});
    camera->SetBackgroundColor(Color(0.1f, 0.2f, 0.3f, 1));
    AddShadowingKeyLight(scene, {70, 30, 0});
    AddLitFloor(scene, 4);
    // A rug of many triangles under the rest: a part redraw draws only the runs of it that are there.
    // Its low-detail list (which this tier draws) is the grid over every other vertex.
    auto rug = Primitives::Plane(5, 5, 24);
    std::vector<std::uint32_t> coarse;
    for (std::uint32_t z = 0; z < 24; z += 2)
        for (std::uint32_t x = 0; x < 24; x += 2) {
            const std::uint32_t i = z * 25 + x;
            coarse.insert(coarse.end(), {i, i + 50, i + 52, i, i + 52, i + 2});
        }
    rug->SetLowDetailTriangles(coarse);
    rug->OrderTrianglesByPlace();
    AddRenderer(scene, "rug", rug, Material::Create("Lit"), {0, 0.02f, 0});
    AddRenderer(scene, "still", Primitives::Box(), Material::Create("Lit"), {-1.5f, 0.5f, 1.0f});
    MeshRenderer* mover = AddRenderer(scene, "mover", Primitives::Box({0.5f, 0.3f, 0.5f}),
                                      Material::Create("Lit"), {1.5f, 1.2f, 0});
    auto jellyMaterial = Material::Create("Standard");
    MeshRenderer* jelly =
        AddRenderer(scene, "jelly", Primitives::Sphere(0.5f), jellyMaterial, {0.5f, 0.5f, -1.0f});
    auto picture = Texture2D::Create(4, 4);
    picture->Fill({200, 40, 40, 255});
    picture->Apply();
    auto pictureMaterial = Material::Create("Unlit/Texture");
    pictureMaterial->SetMainTexture(picture);
    MeshRenderer* card = AddRenderer(scene, "card", MakeQuad(), pictureMaterial, {-1.2f, 0.05f, -1.5f});
    card->GetTransform().SetEulerAngles({90, 0, 0});
    card->GetTransform().SetLocalScale({0.4f, 0.4f, 1});
    GameObject* tool = scene.CreateGameObject("tool");
    tool->GetTransform().SetPosition({-1.0f, 1.4f, -0.5f});
    tool->AddComponent<ShadowCapsule>()->Set({0, -0.3f, 0}, {0, 0.3f, 0}, 0.2f);
    AddRenderer(scene, "tool part", Primitives::Box({0.3f, 0.8f, 0.3f}), Material::Create("Lit"))
        ->GetTransform()
        .SetParent(&tool->GetTransform(), false);
    MeshRenderer* late = nullptr;

    struct Step {
        const char* change;
        std::function<void()> make;
    };
    const Step steps[] = {
        {"the first frame", [] {}},
        {"nothing", [] {}},
        {"the mover moved (its shadow too)",
         [&] {
             mover->GetTransform().SetPosition({1.0f, 1.2f, 0.2f});
         }},
        {"again, over the jelly",
         [&] {
             mover->GetTransform().SetPosition({0.5f, 1.3f, -0.8f});
         }},
        {"the tool under a capsule moved (the capsule's shadow too)",
         [&] {
             tool->GetTransform().SetPosition({-0.4f, 1.4f, -0.9f});
         }},
        {"the jelly's colour", [&] { jellyMaterial->SetColor("_Color", Color(0.2f, 0.9f, 0.3f, 1)); }},
        {"the card's pixels",
         [&] {
             picture->Fill({30, 30, 220, 255}), picture->Apply();
         }},
        {"the card's vertex colours",
         [&] {
             const std::vector<Color> tint(4, Color(0.5f, 1.0f, 0.5f, 1.0f));
             card->GetMesh()->SetColors(tint);
         }},
        {"the jelly bent",
         [&] {
             std::vector<Vector3> v = jelly->GetMesh()->Vertices();
             for (Vector3& p : v)
                 p.y *= 1.4f;
             jelly->GetMesh()->SetVertices(v);
         }},
        {"the still box went away", [&] { scene.Find("still")->SetActive(false); }},
        {"a renderer appeared",
         [&] {
             late = AddRenderer(scene, "late", Primitives::Sphere(0.3f), Material::Create("Lit"),
                                {-0.5f, 0.3f, 0.5f});
         }},
        {"it moved out of sight",
         [&] {
             late->GetTransform().SetPosition({40, 0, 0});
         }},
        {"nothing again", [] {}},
        {"the camera moved",
         [&] {
             camera->GetTransform().SetPosition({0, 6.2f, -4});
         }},
    };
    const render::RedrawCounts before = render::KeptScreenRedraws();
    for (const Step& step : steps) {
        step.make();
        system.RenderFrame(false);
        ASSERT_NE(system.LastSceneTarget(), nullptr);
        const Image kept = Graphics::ReadPixels(*system.LastSceneTarget());
        const double fraction = render::KeptScreenRedraws().lastFraction;
        render::SetIncrementalRedraw(false);
        system.RenderFrame(false);
        render::SetIncrementalRedraw(true);
        const Image whole = Graphics::ReadPixels(*system.LastSceneTarget());
        EXPECT_EQ(kept.pixels, whole.pixels) << step.change << " (" << fraction << " of the picture redrawn)";
        if (std::string_view(step.change).starts_with("nothing")) {
            EXPECT_EQ(fraction, 0.0) << step.change;
        }
        if (std::string_view(step.change) == "the camera moved") {
            EXPECT_EQ(fraction, 1.0);
        }
        if (std::string_view(step.change) == "the jelly's colour") {
            // Only the jelly itself: its shadow stays as it was (a pixel of rounding each side).
            Vector2 min, max;
            ASSERT_TRUE(ProjectToNdc(jelly->GetBounds(),
                                     camera->ProjectionMatrix() * camera->WorldToCameraMatrix(), min, max));
            const double side = system.LastSceneTarget()->Width();
            const double own = ((max.x - min.x) * 0.5 * side + 6.0) * ((max.y - min.y) * 0.5 * side + 6.0);
            EXPECT_LE(fraction, own / (side * side));
        }
    }
    const render::RedrawCounts& after = render::KeptScreenRedraws();
    EXPECT_GE(after.partial - before.partial, 6u) << "most changes redraw a part of the picture";
    EXPECT_EQ(after.unchanged - before.unchanged, 2u);
    EXPECT_GT(after.trianglesLeftOut - before.trianglesLeftOut, 2u * coarse.size() / 3)
        << "the rug's runs away from the changes are left out";
    RenderQuality::SetTier(RenderQualityTier::High);
}

} // namespace
} // namespace jm
