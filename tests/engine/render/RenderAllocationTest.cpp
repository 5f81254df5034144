// A steady frame allocates nothing: the render system's per-frame lists keep their capacity and
// values are set without building strings. Counted with a replaced global operator new.

#include "RenderTestUtil.h"
#include "engine/render/Light.h"
#include "engine/render/Primitives.h"
#include "engine/render/RenderSystem.h"
#include "engine/render/RenderTexture.h"
#include "engine/render/Shader.h"
#include "support/GLTest.h"

#include <atomic>
#include <cstdlib>
#include <new>

// GCC sees malloc/free behind new/delete once they are inlined and warns of a mismatch that is not one.
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"

namespace {
std::atomic<bool> counting{false};
std::atomic<long> allocations{0};
} // namespace

void* operator new(std::size_t size) {
    if (counting) ++allocations;
    if (void* p = std::malloc(size ? size : 1)) return p;
    throw std::bad_alloc();
}
void operator delete(void* p) noexcept {
    std::free(p);
}
void operator delete(void* p, std::size_t) noexcept {
    std::free(p);
}

namespace jm {
namespace {

using RenderAllocation = test::GLTest;

TEST_F(RenderAllocation, ASteadyFrameAllocatesNothing) {
    Scene scene;
    RenderSystem system(scene);
    system.AddOverlay([] {});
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

    for (int i = 0; i < 3; ++i)
        system.RenderFrame(true); // warm up: programs, buffers, lists
    allocations = 0;
    counting = true;
    for (int i = 0; i < 5; ++i)
        system.RenderFrame(true);
    counting = false;
    EXPECT_EQ(allocations.load(), 0);
    EXPECT_EQ(system.CamerasRendered(), 2);
}

} // namespace
} // namespace jm
