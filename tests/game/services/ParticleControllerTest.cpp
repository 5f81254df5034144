/*
 * Checks the pool of particle effects through the controller's static actions, and the parser of
 * the effects file through its error messages. The pool starts with one object per type. A
 * worldspace request restarts the busy object of its type, whereas a plain request takes a free
 * one or adds another. Effects emit and run out only while frames run, so tests step the scene
 * between a request and a check, or leave the frames out to show that something happens at once.
 */
#include "game/services/ParticleController.h"

#include "engine/core/GameObject.h"
#include "engine/core/Scene.h"
#include "engine/core/Time.h"
#include "game/foundation/GameManager.h"
#include "game/scene/GameScene.h"
#include "game/scene/ParticlesBuilder.h"
#include "game/services/ParticleEffects.h"
#include "game/services/ParticleObject.h"
#include "support/TestLoop.h"

#include <gtest/gtest.h>

namespace jm {
namespace {

class ParticlePool : public ::testing::Test {
protected:
    // The effects are loaded first because the pool is built from them. The check is an EXPECT
    // since gtest's ASSERT macros return from the function and cannot be used in a constructor.
    ParticlePool() {
        std::string error;
        EXPECT_TRUE(content::LoadParticleEffects(JM_SOURCE_CONTENT_DIR, assets.particleEffects, error))
            << error;
        pool = BuildParticlePool(scene, assets);
    }
    // Runs before the members are destroyed, so the scene is shut down while its objects and the
    // assets still exist.
    ~ParticlePool() override { scene.ApplicationQuit(); }

    int CountOf(ParticleType type) const {
        int n = 0;
        for (const auto& o : pool->ParticleObjectsList())
            n += o->ParticleType() == type;
        return n;
    }
    // Sums the live particles over the whole pool, free objects included, so 0 means that nothing
    // is left on screen.
    int Flying() const {
        int n = 0;
        for (const auto& o : pool->ParticleObjectsList())
            n += o->CurrentParticle()->ParticleCount();
        return n;
    }

    // Declared before the scene and therefore destroyed after it.
    GameAssets assets;
    Scene scene;
    ParticleController* pool = nullptr;
};

TEST_F(ParticlePool, StartsWithOneObjectPerTypeInEnumOrderEachHoldingItsEffect) {
    const auto& list = pool->ParticleObjectsList();
    ASSERT_EQ(list.size(), 5u);
    for (int i = 0; i < 5; ++i) {
        const ParticleObject* o = list[static_cast<std::size_t>(i)].Get();
        // An object's index equals its type's enum value at the start; objects added later go to
        // the end, so these indices stay valid in the tests below.
        EXPECT_EQ(o->ParticleType(), static_cast<ParticleType>(i));
        EXPECT_FALSE(o->GetBusyStatus());
        ASSERT_TRUE(o->CurrentParticle());
        EXPECT_EQ(o->CurrentParticle()->GetGameObject().Name(), ToString(static_cast<ParticleType>(i)));
        // The effect is a child of its pool object.
        EXPECT_EQ(&o->CurrentParticle()->GetTransform().Parent()->GetGameObject(), &o->GetGameObject());
        EXPECT_EQ(o->CurrentParticle()->Settings().maxParticles,
                  assets.particleEffects.Of(static_cast<ParticleType>(i)).maxParticles);
    }
}

TEST_F(ParticlePool, TwoWorldspaceRequestsRestartOneEffectAtTheSecondPlace) {
    ParticleController::PlayWorldspaceParticleAction.Raise(ParticleType::RightPiece, {1, 0, 1}, {0, 30, 0});
    // Moves the effect's clock off zero; without these frames the check for time 0 below would
    // hold even with no restart.
    test::RunFrames(scene, 3);
    ParticleController::PlayWorldspaceParticleAction.Raise(ParticleType::RightPiece, {-1, 0, 2}, {0, 0, 0});
    EXPECT_EQ(CountOf(ParticleType::RightPiece), 1);
    ParticleSystem* sparkle = pool->GetBusyParticleObject(ParticleType::RightPiece)->CurrentParticle();
    EXPECT_EQ(sparkle->GetTransform().Position(), Vector3(-1, 0, 2));
    // Compared exactly, as no frame has run since the second request.
    EXPECT_EQ(sparkle->Time(), 0.0f); // restarted
    EXPECT_TRUE(sparkle->IsPlaying());
    EXPECT_EQ(pool->ParticleObjectsList().size(), 5u);
}

TEST_F(ParticlePool, OverlappingRequestsGrowThePoolAndFinishedOnesAreFreeAgain) {
    ParticleController::PlayParticleAction.Raise(ParticleType::Confetti, {0, 0, 0}, {0, 0, 0});
    test::RunFrames(scene, 2);
    // The first effect is still busy after two frames, so this request cannot reuse it and a sixth
    // object is appended at index 5.
    ParticleController::PlayParticleAction.Raise(ParticleType::Confetti, {1, 0, 0}, {0, 0, 0});
    EXPECT_EQ(CountOf(ParticleType::Confetti), 2);
    ASSERT_EQ(pool->ParticleObjectsList().size(), 6u);
    EXPECT_EQ(pool->ParticleObjectsList()[5]->ParticleType(), ParticleType::Confetti);
    EXPECT_TRUE(pool->ParticleObjectsList()[5]->GetBusyStatus());

    // Once both have run out, the busy check frees them and a new request reuses the first.
    test::RunFor(scene, 5.0f);
    EXPECT_FALSE(pool->ParticleObjectsList()[4]->GetBusyStatus());
    EXPECT_FALSE(pool->ParticleObjectsList()[5]->GetBusyStatus());
    // Both are free now and the search takes the earlier one, index 4, so the pool stays at six.
    ParticleController::PlayParticleAction.Raise(ParticleType::Confetti, {0, 0, 0}, {0, 0, 0});
    EXPECT_EQ(pool->ParticleObjectsList().size(), 6u);
    EXPECT_TRUE(pool->ParticleObjectsList()[4]->GetBusyStatus());
}

TEST_F(ParticlePool, PreparingALevelRemovesEveryParticleAtOnce) {
    ParticleController::PlayWorldspaceParticleAction.Raise(ParticleType::Emoji, {0, 5, 0}, {0, 0, 0});
    ParticleController::PlayWorldspaceParticleAction.Raise(ParticleType::Confetti, {0, 0, 0}, {0, 0, 0});
    test::RunFrames(scene, 30);
    // Makes sure there is plenty to remove, so that the 0 below means something.
    ASSERT_GT(Flying(), 100);
    GameManager::PrepereLevelAction.Raise();
    // No frame has run since the action: the particles are cleared, not left to fade out.
    EXPECT_EQ(Flying(), 0);
    // Two more frames show that emission has stopped as well; an effect that was only cleared
    // could fill up again.
    test::RunFrames(scene, 2);
    EXPECT_EQ(Flying(), 0);
    for (const auto& o : pool->ParticleObjectsList())
        EXPECT_FALSE(o->GetBusyStatus());

    // Stopping a type that is not running changes nothing; stopping one that is clears it.
    ParticleController::StopParticleAction.Raise(ParticleType::DoneLevel);
    ParticleController::PlayWorldspaceParticleAction.Raise(ParticleType::RightPiece, {0, 0, 0}, {0, 0, 0});
    test::RunFrames(scene, 2);
    EXPECT_GT(Flying(), 0);
    ParticleController::StopParticleAction.Raise(ParticleType::RightPiece);
    EXPECT_EQ(Flying(), 0);
}

TEST(ParticleEffectsContent, MalformedEffectsStopTheLoadAtTheirLine) {
    // Four valid types on four lines, to be completed by each case's Confetti entry. The case
    // named fine shows that this part is accepted, so the other failures come from the Confetti
    // text.
    const std::string good = R"("JellyDrop": {"duration": 1, "maxParticles": 4},
        "RightPiece": {"duration": 1, "maxParticles": 4},
        "DoneLevel": {"duration": 1, "maxParticles": 4},
        "Emoji": {"duration": 1, "maxParticles": 4, "look": "Texture", "texture": "Emoji"})";
    struct Case {
        const char* name;
        std::string confetti;
        // An empty string means that the text has to parse.
        std::string expected; // start of the message
    };
    const Case cases[] = {
        {"fine", R"("Confetti": {"duration": 1, "maxParticles": 4})", ""},
        {"missing", R"("Confett": {"duration": 1, "maxParticles": 4})", "particles.json:6: no particle type"},
        {"unknown key", "\"Confetti\": {\"duration\": 1, \"maxParticles\": 4,\n \"colour\": 1}",
         "particles.json:7: unknown key \"colour\""},
        {"range upside down", "\"Confetti\": {\"duration\": 1, \"maxParticles\": 4,\n \"size\": [2, 1]}",
         "particles.json:7: \"size\": min is above max"},
        {"bad shape",
         "\"Confetti\": {\"duration\": 1, \"maxParticles\": 4,\n \"shape\": {\"type\": \"Disc\"}}",
         "particles.json:7: \"type\" should be one of"},
        {"keys not ascending",
         "\"Confetti\": {\"duration\": 1, \"maxParticles\": 4, \"sizeOverLifetime\":\n [{\"time\": 0.5, "
         "\"value\": 1},\n {\"time\": 0.2, \"value\": 1}]}",
         "particles.json:8: key times should ascend"},
        {"no capacity", R"("Confetti": {"duration": 1, "maxParticles": 0})", "particles.json:6:"},
    };
    for (const Case& c : cases) {
        const std::string text = "{\"effects\": {\n" + good + ",\n" + c.confetti + "}}";
        // New for each case, so neither effects nor a message carry over from the one before.
        ParticleEffects effects;
        std::string error;
        const bool ok = content::ParseParticleEffects(text, "particles.json", effects, error);
        if (c.expected.empty()) {
            EXPECT_TRUE(ok) << c.name << ": " << error;
        } else {
            EXPECT_FALSE(ok) << c.name;
            // rfind from position 0 can match only at the very start, which makes this a prefix
            // test; the rest of the message is free to change.
            EXPECT_EQ(error.rfind(c.expected, 0), 0u) << c.name << ": " << error;
        }
    }
    // The shipped effects load and each has something to show.
    ParticleEffects shipped;
    std::string error;
    ASSERT_TRUE(content::LoadParticleEffects(JM_SOURCE_CONTENT_DIR, shipped, error)) << error;
    for (const ParticleSettings& s : shipped.effects)
        EXPECT_TRUE(!s.bursts.empty() || s.rateOverTime > 0);
}

} // namespace
} // namespace jm
