// A steady frame of the physics and pointer systems allocates nothing: resting bodies in contact, a
// kinematic body moved by game code, a ray cast and a held drag every frame.

#include "PhysicsFixture.h"
#include "engine/physics/PointerDispatcher.h"
#include "support/AllocationCounter.h"

namespace jm::test {
namespace {

struct StaySink : Component {
    int contacts = 0, drags = 0;
    void OnCollisionStay(const Collision& c) override { contacts += c.ContactCount(); }
    void OnDrag(const PointerEventData&) override { ++drags; }
};

TEST_F(PhysicsTest, SteadyFramesAllocateNothing) {
    if (!AllocationCounter::Available())
        GTEST_SKIP() << "allocation counting is off under the address sanitizer";
    PointerDispatcher pointer(scene, world);
    pointer.SetScreenRay([](const Vector2& s, Ray& ray) {
        ray = Ray({s.x / 100.0f, 10.0f, s.y / 100.0f}, {0, -1, 0});
        return true;
    });
    MakeFloor();
    std::vector<StaySink*> sinks;
    for (int i = 0; i < 8; ++i) {
        GameObject* b =
            MakeBox("b" + std::to_string(i), {1.5f * static_cast<float>(i), 0.6f, 0}, {1, 1, 1}, true);
        b->GetComponent<Rigidbody>()->SetConstraints(RigidbodyConstraints::FreezeRotation);
        sinks.push_back(b->AddComponent<StaySink>());
    }
    GameObject* mover = MakeBox("mover", {0, 2, 3}, {1, 1, 1}, true);
    mover->GetComponent<Rigidbody>()->SetIsKinematic(true);
    auto frame = [&](int f) {
        mover->GetTransform().Translate({0.01f, 0, 0});
        RaycastHit hit;
        EXPECT_TRUE(Physics::Raycast({1.5f, 5, 0}, {0, -1, 0}, Physics::Infinity, Physics::AllLayers, hit));
        pointer.PointerMove(0, {static_cast<float>(f % 50), 0});
        scene.RunFrame(1.0f / 60.0f);
    };
    RunFor(scene, 2.0f);
    pointer.PointerDown(0, {0, 0});
    for (int f = 0; f < 60; ++f)
        frame(f); // warm-up: buffers reach their working sizes

    long allocations = 0;
    {
        AllocationCounter count;
        for (int f = 0; f < 300; ++f)
            frame(f);
        allocations = count.Count();
    }
    EXPECT_EQ(allocations, 0);
    EXPECT_GT(sinks[0]->contacts, 0);
    EXPECT_GT(sinks[0]->drags, 250);
}

} // namespace
} // namespace jm::test
