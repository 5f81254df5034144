// A steady frame allocates nothing: the render system's per-frame lists keep their capacity and
// values are set without building strings. Counted with a replaced global operator new.

#include "RenderTestUtil.h"
#include "engine/render/ForwardRenderer.h"
#include "engine/render/Light.h"
#include "engine/render/Primitives.h"
#include "engine/render/RenderQuality.h"
#include "engine/render/RenderSystem.h"
#include "engine/render/RenderTexture.h"
#include "engine/render/Shader.h"
#include "support/AllocationCounter.h"
#include "support/GLTest.h"

namespace jm {
namespace {

using RenderAllocation = test::GLTest;

TEST_F(RenderAllocation, ASteadyFrameAllocatesNothing) {
    Scene scene;
    RenderSystem system(scene);
    // An overlay whose picture changes every other frame: below full scale its layer is drawn
    // again, then kept.
    int asked = 0;
    system.AddOverlay([] {}, [&asked] { return static_cast<std::uint64_t>(asked++ / 2); });
    Camera* camera = test::AddCamera(scene);
    camera->GetTransform().SetPosition({0, 4, -6});
    camera->GetTransform().SetEulerAngles({35, 0, 0});
    GameObject* key = scene.CreateGameObject("key");
    key->GetTransform().SetEulerAngles({50, 20, 0});
    key->AddComponent<Light>()->SetShadows(LightShadows::Soft);
    scene.CreateGameObject("fill")->AddComponent<Light>()->SetIntensity(0.3f);
    test::AddRenderer(scene, "floor", Primitives::Plane(8, 8), Material::Create("Lit"));
    MeshRenderer* jelly =
        test::AddRenderer(scene, "jelly", Primitives::Sphere(), Material::Create("Standard"), {0, 1, 0});
    jelly->GetMaterial()->SetMainColor(Color(1, 0.3f, 0.3f, 1));
    camera->AddAfterRenderCallback([](Camera&) {});
    auto capture = test::AddCamera(scene, "capture");
    capture->SetTargetTexture(RenderTexture::Create(32, 32));
    capture->SetReplacementShader(Shader::Find("Unlit/Texture"));

    if (!test::AllocationCounter::Available())
        GTEST_SKIP() << "allocation counting is off under the address sanitizer";
    // High draws the screen whole; Low keeps its smaller picture and redraws where the jelly (and
    // its shadow) moves.
    for (const RenderQualityTier tier : {RenderQualityTier::High, RenderQualityTier::Low}) {
        SCOPED_TRACE(RenderQuality::TierName(tier));
        RenderQuality::SetTier(tier);
        int frame = 0;
        auto step = [&] {
            jelly->GetTransform().SetPosition({0.02f * static_cast<float>(frame++ % 10), 1, 0});
            system.RenderFrame(true);
        };
        for (int i = 0; i < 3; ++i)
            step(); // warm up: programs, buffers, lists
        long allocations = 0;
        {
            test::AllocationCounter count;
            for (int i = 0; i < 5; ++i)
                step();
            allocations = count.Count();
        }
        EXPECT_EQ(allocations, 0);
        EXPECT_EQ(system.CamerasRendered(), 2);
        EXPECT_EQ(system.LastOverlayLayer() != nullptr, tier == RenderQualityTier::Low);
    }
    EXPECT_GT(render::KeptScreenRedraws().partial, 0u);
    RenderQuality::SetTier(RenderQualityTier::High);
}

} // namespace
} // namespace jm
