/*
 * Steps particle systems through known spans of time and compares the particles with figures
 * worked out from the settings. Most tests build a scene with AddSystem, call Play, advance the
 * system directly with Step or Simulate, and read back its count, state or particles. The
 * allocation and drawing tests run whole scene frames instead, and the drawing test also renders
 * to a small texture and reads its pixels. Lifetimes are chosen against the simulated time, so
 * that a count shows either emission alone or the deaths being tested.
 */
#include "engine/particles/ParticleSystem.h"

#include "engine/core/GameObject.h"
#include "engine/core/Scene.h"
#include "engine/core/Time.h"
#include "engine/render/Camera.h"
#include "engine/render/Graphics.h"
#include "engine/render/Material.h"
#include "engine/render/RenderTexture.h"
#include "support/AllocationCounter.h"
#include "support/GLTest.h"
#include "support/TestLoop.h"

#include <gtest/gtest.h>

namespace jm {
namespace {

// Sets the position before the component is added, and adds both between BeginLoading and
// EndLoading. The object is created by the scene, so callers use the returned pointer only while
// the scene exists and do not delete it.
ParticleSystem* AddSystem(Scene& scene, ParticleSettings settings, const Vector3& position = Vector3(0.0f)) {
    scene.BeginLoading();
    GameObject* go = scene.CreateGameObject("effect");
    go->GetTransform().SetPosition(position);
    auto* system = go->AddComponent<ParticleSystem>(std::move(settings));
    scene.EndLoading();
    return system;
}

void Step(ParticleSystem& system, float seconds, float dt = 1.0f / 60.0f) {
    // The small margin keeps rounding in the running sum from adding a step: 0.1 s at 1/60 s is
    // six steps, even if the sum then falls just short of 0.1. Steps are whole, so a span that is
    // not a multiple of dt is rounded up.
    for (float t = 0.0f; t < seconds - 1e-5f; t += dt)
        system.Simulate(dt);
}

TEST(ParticleSystemTest, EmitsTheBurstsAndTheRateItIsGiven) {
    struct Case {
        const char* name;
        float rate;
        std::vector<ParticleBurst> bursts;
        int maxParticles;
        float after;
        int expected;
    };
    // The third case fires 5 particles at 0, 0.2 and 0.4 s, making 15 by 0.5 s. A rate of 30 gives
    // 15 in half a second, but over a full second only 24, because emission ends with the duration
    // of 0.8 s. A burst of 50 into room for 20 leaves 20.
    const Case cases[] = {
        {"one burst", 0, {{0.0f, 12}}, 64, 0.1f, 12},
        {"burst later", 0, {{0.5f, 7}}, 64, 0.4f, 0},
        {"burst cycles", 0, {{0.0f, 5, 3, 0.2f}}, 64, 0.5f, 15},
        {"rate", 30, {}, 64, 0.5f, 15},
        {"rate stops with the cycle", 30, {}, 64, 1.0f, 24},
        {"capacity caps", 0, {{0.0f, 50}}, 20, 0.1f, 20},
    };
    for (const Case& c : cases) {
        Scene scene;
        ParticleSettings s;
        s.duration = 0.8f;
        // Longer than any case runs, so no particle dies and the count equals the number emitted.
        s.startLifetime = 10.0f;
        s.rateOverTime = c.rate;
        s.bursts = c.bursts;
        s.maxParticles = c.maxParticles;
        ParticleSystem* system = AddSystem(scene, s);
        system->Play();
        Step(*system, c.after);
        EXPECT_EQ(system->ParticleCount(), c.expected) << c.name;
    }
}

TEST(ParticleSystemTest, ParticlesDieAtTheEndOfTheirLivesAndThenTheSystemStops) {
    Scene scene;
    ParticleSettings s;
    s.duration = 0.2f;
    s.startLifetime = ParticleRange(0.3f, 0.5f);
    s.bursts = {{0.0f, 10}};
    ParticleSystem* system = AddSystem(scene, s);
    system->Play();
    // Past the duration of 0.2 s but short of the shortest life of 0.3 s, so all ten must still be
    // there.
    Step(*system, 0.25f);
    EXPECT_EQ(system->ParticleCount(), 10);
    EXPECT_TRUE(system->IsPlaying()); // emission is over, the particles still fly
    // Brings the total to 0.55 s, beyond the longest life of 0.5 s.
    Step(*system, 0.3f);
    EXPECT_EQ(system->ParticleCount(), 0);
    EXPECT_FALSE(system->IsPlaying());

    // A looping system fires its bursts again every cycle and keeps playing.
    system->Settings().looping = true;
    // Long lives let the particles of successive cycles add up: three bursts of 10 make 30.
    system->Settings().startLifetime = 10.0f;
    system->Play();
    Step(*system, 0.5f); // cycles at 0, 0.2, 0.4
    EXPECT_EQ(system->ParticleCount(), 30);
    EXPECT_TRUE(system->IsPlaying());
}

TEST(ParticleSystemTest, StopEndsEmissionAndClearRemovesTheParticles) {
    Scene scene;
    ParticleSettings s;
    s.startLifetime = 1.0f;
    s.rateOverTime = 60.0f;
    ParticleSystem* system = AddSystem(scene, s);
    system->Play();
    Step(*system, 0.25f);
    const int flying = system->ParticleCount();
    // About 15 are expected from 60 per second over 0.25 s; the lower bound leaves room for how
    // emission falls on the steps.
    EXPECT_GT(flying, 10);
    system->Stop();
    // Stop ends the playing state at once, with particles still in the air, whereas a system whose
    // emission runs out counts as playing until the last one dies.
    EXPECT_FALSE(system->IsPlaying());
    Step(*system, 0.25f);
    EXPECT_EQ(system->ParticleCount(), flying); // none added, none old enough to die
    system->Clear();
    EXPECT_EQ(system->ParticleCount(), 0);
    EXPECT_FALSE(system->IsAlive());
}

TEST(ParticleSystemTest, StartValuesAndForcesShapeTheMotion) {
    Scene scene;
    ParticleSettings s;
    s.startLifetime = 10.0f;
    s.startSpeed = 2.0f;
    s.shape = ParticleShape::Cone;
    // At 90 degrees the cone opens flat, so particles start and fly in the plane of the object's
    // own height.
    s.angle = 90.0f;
    s.radius = 0.5f;
    s.edge = true; // a flat ring
    s.startSize = ParticleRange(0.1f, 0.2f);
    s.startColors = {Color(1, 0, 0), Color(0, 0, 1)};
    s.pickColor = true;
    s.bursts = {{0.0f, 40}};
    ParticleSystem* system = AddSystem(scene, s, Vector3(1, 2, 3));
    system->Play();
    // The burst is emitted in this step but must not be moved by it yet: 0.01 s at speed 2 would
    // carry a particle 0.02 outward, far beyond the tolerance of the rim check below.
    system->Simulate(0.01f);
    ASSERT_EQ(system->ParticleCount(), 40);
    for (int i = 0; i < 40; ++i) {
        const auto& p = system->ParticleAt(i);
        // Particle positions are in world space, so the object's position is taken off first.
        const Vector3 out = p.position - Vector3(1, 2, 3);
        EXPECT_NEAR(out.y, 0.0f, 1e-4f);
        EXPECT_NEAR(glm::length(out), 0.5f, 1e-4f); // on the rim
        EXPECT_NEAR(glm::length(p.velocity), 2.0f, 1e-4f);
        EXPECT_GE(p.startSize, 0.1f);
        EXPECT_LE(p.startSize, 0.2f);
        // With pickColor each particle takes one of the listed colours whole; a blend of red and
        // blue would fail.
        EXPECT_TRUE(p.startColor == Color(1, 0, 0) || p.startColor == Color(0, 0, 1));
    }

    // Gravity pulls along world -y; drag slows.
    ParticleSettings g;
    g.startLifetime = 10.0f;
    g.startSpeed = 0.0f;
    g.gravity = 1.0f;
    g.bursts = {{0.0f, 1}};
    ParticleSystem* falling = AddSystem(scene, g);
    falling->Play();
    Step(*falling, 0.5f, 0.01f);
    // Gravity is a multiple of 9.81, so half a second gives about -4.9. The tolerance of 0.1 just
    // covers one step of 0.01 s, which adds 0.098, so the result may lag by a step.
    EXPECT_NEAR(falling->ParticleAt(0).velocity.y, -9.81f * 0.5f, 0.1f);
    EXPECT_NEAR(falling->ParticleAt(0).velocity.x, 0.0f, 1e-6f);
}

TEST(ParticleSystemTest, CurvesAndGradientsBlendBetweenTheirKeys) {
    // Times outside the keys take the nearest end value. Between keys the blend is linear: 0.25
    // lies halfway from 1 to 2 and gives 1.5, and 0.75 halfway from 2 to 0 gives 1. A curve
    // without keys gives 1.
    ParticleCurve curve{{{0.0f, 1.0f}, {0.5f, 2.0f}, {1.0f, 0.0f}}};
    EXPECT_FLOAT_EQ(curve.Evaluate(-1.0f), 1.0f);
    EXPECT_FLOAT_EQ(curve.Evaluate(0.25f), 1.5f);
    EXPECT_FLOAT_EQ(curve.Evaluate(0.75f), 1.0f);
    EXPECT_FLOAT_EQ(curve.Evaluate(2.0f), 0.0f);
    EXPECT_FLOAT_EQ(ParticleCurve{}.Evaluate(0.3f), 1.0f);
    ParticleGradient gradient{{{0.0f, Color(1, 1, 1, 1)}, {1.0f, Color(0, 0, 0, 0)}}};
    EXPECT_EQ(gradient.Evaluate(0.5f), Color(0.5f, 0.5f, 0.5f, 0.5f));
}

TEST(ParticleSystemTest, RunningEmittingAndDrawingAllocateNothing) {
    if (!test::AllocationCounter::Available()) GTEST_SKIP() << "allocation counting is off under ASan";
    Scene scene;
    ParticleSettings s;
    s.looping = true;
    s.duration = 0.5f;
    s.startLifetime = ParticleRange(0.2f, 0.6f);
    s.rateOverTime = 80.0f;
    s.bursts = {{0.1f, 10, 2, 0.1f}};
    s.colorOverLifetime.keys = {{0.0f, Color::White()}, {1.0f, Color::Clear()}};
    s.sizeOverLifetime.keys = {{0.0f, 0.5f}, {1.0f, 1.0f}};
    s.angularVelocity = ParticleRange(-90.0f, 90.0f);
    s.flipSpeed = 1.0f;
    s.gravity = 0.3f;
    ParticleSystem* system = AddSystem(scene, s);
    system->Play();
    test::RunFrames(scene, 60); // warm up: every list reaches its size
    // Created after the warm-up, so the growth of the lists is not counted.
    test::AllocationCounter count;
    test::RunFrames(scene, 120);
    // Restarting, stopping and clearing must reuse the storage already held, just as plain running
    // does.
    system->Play();
    system->Stop();
    system->Clear();
    system->Play();
    test::RunFrames(scene, 30);
    EXPECT_EQ(count.Count(), 0);
    // Guards against a count of zero that came only from having no particles to work on.
    EXPECT_GT(system->ParticleCount(), 0);
}

using ParticleDraw = test::GLTest;

TEST_F(ParticleDraw, EverySystemIsOneDrawCallOfCameraFacingQuads) {
    Scene scene;
    GameObject* eye = scene.CreateGameObject("camera");
    eye->GetTransform().SetPosition({0, 0, -5});
    Camera* camera = eye->AddComponent<Camera>();
    camera->SetBackgroundColor(Color::Clear());
    camera->SetTargetTexture(RenderTexture::Create(32, 32));

    ParticleSettings s;
    s.startLifetime = 10.0f;
    s.startSpeed = 0.0f;
    // With no speed, all five particles lie on top of each other at the origin, in the middle of
    // the 32 by 32 target, and are small enough to leave its corners free.
    s.startSize = 1.5f;
    s.look = ParticleLook::Circle;
    s.startColors = {Color(0, 1, 0)};
    s.bursts = {{0.0f, 5}};
    ParticleSystem* system = AddSystem(scene, s);
    system->Play();
    test::RunFrames(scene, 2);
    ASSERT_EQ(system->ParticleCount(), 5);

    // The counter is a running total, so only the difference across Render says what this camera
    // drew.
    const auto before = Graphics::DrawCallCount();
    camera->Render();
    EXPECT_EQ(Graphics::DrawCallCount() - before, 1u);
    const Image image = Graphics::ReadPixels(*camera->TargetTexture());
    const std::uint8_t* middle = image.PixelAt(16, 16);
    const std::uint8_t* corner = image.PixelAt(1, 1);
    EXPECT_EQ(middle[1], 255);
    EXPECT_EQ(middle[0], 0);
    EXPECT_EQ(corner[3], 0); // a round dot leaves the corners clear

    // Cleared: nothing is drawn.
    system->Clear();
    // Runs a frame after Clear and before the count is taken, so the comparison covers only the
    // explicit Render.
    test::RunFrames(scene, 1);
    const auto cleared = Graphics::DrawCallCount();
    camera->Render();
    EXPECT_EQ(Graphics::DrawCallCount(), cleared);
}

} // namespace
} // namespace jm
