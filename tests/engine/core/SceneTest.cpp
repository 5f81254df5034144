/*
 * Drives scenes frame by frame with chosen time steps and checks what components see: lifecycle
 * order, loading, destruction, fixed steps, transforms, prefabs, coroutines, event subscriptions
 * and per-scene state. Recorder components write their callbacks to the global journal and Waiter
 * components to a log of their own, so a test compares recorded sequences. Awake and OnEnable come
 * at once on an active object unless loading is open; Start and the updates need RunFrame, and
 * destruction is completed at the end of a frame. A test must therefore run frames, or call
 * FlushDestroyed, before it expects those effects.
 */
#include "engine/core/Scene.h"

#include "engine/core/Coroutine.h"
#include "engine/core/Prefab.h"
#include "engine/core/Time.h"
#include "support/LogCapture.h"
#include "support/TestLoop.h"

#include <gtest/gtest.h>
#include <limits>
#include <string>
#include <vector>

namespace jm {
namespace {

std::vector<std::string> journal;

// Journals "id.Callback" for each lifecycle call. The id is read at the time of the call, so
// changing it while loading is still open shows that Awake had not run yet.
struct Recorder : Component {
    std::string id;
    explicit Recorder(std::string name) : id(std::move(name)) {}
    void Awake() override { journal.push_back(id + ".Awake"); }
    void OnEnable() override { journal.push_back(id + ".OnEnable"); }
    void Start() override { journal.push_back(id + ".Start"); }
    void FixedUpdate() override { journal.push_back(id + ".FixedUpdate"); }
    void Update() override { journal.push_back(id + ".Update"); }
    void LateUpdate() override { journal.push_back(id + ".LateUpdate"); }
    void OnDisable() override { journal.push_back(id + ".OnDisable"); }
    void OnDestroy() override { journal.push_back(id + ".OnDestroy"); }
    void OnApplicationPause(bool p) override { journal.push_back(id + (p ? ".Pause" : ".Resume")); }
    void OnApplicationQuit() override { journal.push_back(id + ".Quit"); }
};

class SceneTest : public ::testing::Test {
protected:
    // The journal outlives the fixture, so entries from an earlier test have to go.
    void SetUp() override { journal.clear(); }
    Scene scene;
};

TEST_F(SceneTest, LifecycleOrderOverFrames) {
    auto* r = scene.CreateGameObject("a")->AddComponent<Recorder>("a");
    EXPECT_EQ(journal, (std::vector<std::string>{"a.Awake", "a.OnEnable"}));
    journal.clear();
    // A fixed step of 0.02 s is already due in this frame, but the component has not started yet,
    // so the step passes it by.
    scene.RunFrame(0.02f);
    EXPECT_EQ(journal, (std::vector<std::string>{"a.Start", "a.Update", "a.LateUpdate"}))
        << "a component does not get FixedUpdate before Start";
    journal.clear();
    scene.RunFrame(0.02f);
    EXPECT_EQ(journal, (std::vector<std::string>{"a.FixedUpdate", "a.Update", "a.LateUpdate"}));
    journal.clear();
    scene.ApplicationPause(true);
    scene.ApplicationPause(false);
    r->SetEnabled(false);
    r->SetEnabled(true);
    EXPECT_EQ(journal, (std::vector<std::string>{"a.Pause", "a.Resume", "a.OnDisable", "a.OnEnable"}));
    journal.clear();
    // Quitting tears the scene down within the call: no frame is needed to reach OnDestroy.
    scene.ApplicationQuit();
    EXPECT_EQ(journal, (std::vector<std::string>{"a.Quit", "a.OnDisable", "a.OnDestroy"}));
}

TEST_F(SceneTest, LoadingAwakesEverythingBeforeEnablingAnything) {
    scene.BeginLoading();
    auto* a = scene.CreateGameObject("a")->AddComponent<Recorder>("a");
    scene.BeginLoading(); // nested, as a template built while the scene loads
    scene.CreateGameObject("b")->AddComponent<Recorder>("b");
    // Closes the inner level alone. Awake and OnEnable wait for the outer EndLoading, then run in
    // two passes over the components of both levels.
    scene.EndLoading();
    EXPECT_TRUE(journal.empty()) << "fields can still be filled";
    a->id = "A";
    scene.EndLoading();
    EXPECT_EQ(journal, (std::vector<std::string>{"A.Awake", "b.Awake", "A.OnEnable", "b.OnEnable"}));
}

TEST_F(SceneTest, InactiveObjectAwakesOnFirstActivation) {
    GameObject* parent = scene.CreateGameObject("parent");
    parent->SetActive(false);
    GameObject* child = scene.CreateGameObject("child", &parent->GetTransform());
    // Under an inactive parent even Awake is held back, unlike for a component added to an active
    // object.
    child->AddComponent<Recorder>("c");
    EXPECT_TRUE(journal.empty());
    EXPECT_FALSE(child->ActiveInHierarchy());
    parent->SetActive(true);
    EXPECT_EQ(journal, (std::vector<std::string>{"c.Awake", "c.OnEnable"}));
    journal.clear();
    parent->SetActive(false);
    EXPECT_EQ(journal, (std::vector<std::string>{"c.OnDisable"}));
}

TEST_F(SceneTest, DestroyDisablesNowAndFreesAtEndOfFrame) {
    GameObject* go = scene.CreateGameObject("a");
    GameObject* child = scene.CreateGameObject("child", &go->GetTransform());
    // A Ref turns false when its object is freed, so it can be tested where a raw pointer would
    // dangle.
    Ref<Recorder> ref = child->AddComponent<Recorder>("c");
    Ref<GameObject> goRef = go;
    scene.RunFrame(0.02f);
    journal.clear();
    Destroy(go);
    EXPECT_EQ(journal, (std::vector<std::string>{"c.OnDisable"}));
    EXPECT_TRUE(ref) << "still readable until the end of the frame";
    // Does the freeing that otherwise comes at the end of a frame.
    scene.FlushDestroyed();
    EXPECT_EQ(journal, (std::vector<std::string>{"c.OnDisable", "c.OnDestroy"}));
    EXPECT_FALSE(ref);
    EXPECT_FALSE(goRef);
    EXPECT_TRUE(scene.Roots().empty());
}

TEST_F(SceneTest, DestroyDuringUpdateSkipsRestOfFrame) {
    struct Killer : Component {
        GameObject* victim = nullptr;
        void Update() override { Destroy(victim); }
    };
    // Created before the victim, so its Update runs first and the victim never gets its own. The
    // victim's Start is still journalled, as it comes before the killer's Update.
    auto* killer = scene.CreateGameObject("k")->AddComponent<Killer>();
    GameObject* victim = scene.CreateGameObject("v");
    victim->AddComponent<Recorder>("v");
    killer->victim = victim;
    journal.clear();
    scene.RunFrame(0.02f);
    EXPECT_EQ(journal, (std::vector<std::string>{"v.Start", "v.OnDisable", "v.OnDestroy"}));
}

TEST_F(SceneTest, FixedStepsFollowGameTimeAndAreCapped) {
    struct Counter : Component {
        int fixed = 0;
        void FixedUpdate() override { ++fixed; }
    };
    auto* c = scene.CreateGameObject("c")->AddComponent<Counter>();
    scene.RunFrame(0.01f); // Start frame; 0.01 s accumulated
    EXPECT_EQ(c->fixed, 0);
    scene.RunFrame(0.05f); // 0.06 s -> 3 steps
    EXPECT_EQ(c->fixed, 3);
    // At scale 0 game time stands still, and the fixed steps with it, however long the frame.
    Time::SetTimeScale(0.0f);
    scene.RunFrame(0.1f);
    EXPECT_EQ(c->fixed, 3);
    Time::SetTimeScale(1.0f);
    scene.RunFrame(0.3f); // 15 steps due, capped
    EXPECT_EQ(c->fixed, 3 + Scene::MaxFixedStepsPerFrame);
}

TEST_F(SceneTest, TransformHierarchyKeepsWorldPose) {
    GameObject* parent = scene.CreateGameObject("p");
    GameObject* child = scene.CreateGameObject("c");
    parent->GetTransform().SetPosition({1, 2, 3});
    parent->GetTransform().SetEulerAngles({0, 90, 0});
    parent->GetTransform().SetLocalScale({2, 2, 2});
    child->GetTransform().SetPosition({1, 0, 0});
    // SetParent keeps the world pose and recomputes the local one. Here world minus parent
    // position is (0, -2, -3); turned by -90 degrees about y it is (3, -2, 0), and halved by the
    // scale (1.5, -1, 0).
    child->GetTransform().SetParent(&parent->GetTransform());
    const Vector3 p = child->GetTransform().Position();
    EXPECT_NEAR(p.x, 1, 1e-5);
    EXPECT_NEAR(p.y, 0, 1e-5);
    EXPECT_NEAR(p.z, 0, 1e-5);
    // (world - parent position) rotated by -90 degrees about y, divided by the parent's scale.
    EXPECT_NEAR(child->GetTransform().LocalPosition().x, 1.5, 1e-5);
    EXPECT_NEAR(child->GetTransform().LocalPosition().y, -1.0, 1e-5);
    EXPECT_NEAR(child->GetTransform().LocalPosition().z, 0.0, 1e-5);
    // Scaled to (2, 0, 0), turned to (0, 0, -2), then moved by (1, 2, 3): (1, 2, 1).
    const Vector3 moved = parent->GetTransform().TransformPoint({1, 0, 0});
    EXPECT_NEAR(moved.x, 1, 1e-5);
    EXPECT_NEAR(moved.z, 1, 1e-5); // +x rotated 90 degrees about y points to -z in a right-handed frame
    EXPECT_EQ(parent->GetTransform().ChildCount(), 1u);
    EXPECT_EQ(scene.Roots().size(), 1u);
}

TEST(EulerTest, RoundTrip) {
    const Vector3 cases[] = {{0, 0, 0}, {30, 45, 60}, {10, 200, 350}, {0, 90, 0}, {80, 10, 5}};
    for (const Vector3& e : cases) {
        const Vector3 back = EulerFromQuaternion(QuaternionFromEuler(e));
        // Compare rotations and not angles, since several angle triples can describe the same one.
        // A quaternion and its negative are the same rotation too, hence the absolute value of the
        // dot product.
        const Quaternion a = QuaternionFromEuler(e), b = QuaternionFromEuler(back);
        EXPECT_NEAR(std::fabs(glm::dot(a, b)), 1.0f, 1e-5f) << e.x << "," << e.y << "," << e.z;
    }
}

TEST_F(SceneTest, PrefabBuildsFreshTrees) {
    Prefab<Recorder> prefab([](Scene& s, Transform* parent) {
        GameObject* go = s.CreateGameObject("piece", parent);
        go->SetTag("Player");
        return go->AddComponent<Recorder>("piece");
    });
    GameObject* container = scene.CreateGameObject("container");
    Recorder* a = prefab.Instantiate(scene, Vector3(1, 0, 2), QuaternionFromEuler({0, 30, 0}),
                                     &container->GetTransform());
    Recorder* b = prefab.Instantiate(scene, &container->GetTransform());
    EXPECT_NE(a, b);
    EXPECT_TRUE(a->GetGameObject().CompareTag("Player"));
    EXPECT_NEAR(a->GetTransform().Position().z, 2.0f, 1e-5f);
    EXPECT_EQ(container->GetTransform().ChildCount(), 2u);
}

// --- coroutines under the test clock ---

struct Waiter : Component {
    std::vector<std::string> log;
    // WaitForSeconds counts scaled game time: at scale 0.5 these 0.5 s take 1 s of real time.
    Task WaitGame() {
        co_await WaitForSeconds(0.5f);
        log.push_back("game");
    }
    Task WaitReal() {
        co_await WaitForSecondsRealtime(0.5f);
        log.push_back("real");
    }
    // Runs up to its first co_await inside StartCoroutine, so f0 is logged before any frame.
    Task Frames() {
        log.push_back("f0");
        co_await NextFrame();
        log.push_back("f1");
        co_await WaitForEndOfFrame();
        log.push_back("eof");
    }
    // Awaiting another task suspends this one until that task has finished.
    Task Nested() {
        co_await WaitGame();
        log.push_back("after");
    }
    // When the token is cancelled during the delay, the task ends there and the line after
    // co_await is not reached.
    Task Cancellable(CancellationToken token) {
        co_await Delay(100, token);
        log.push_back("delay");
    }
};

TEST_F(SceneTest, CoroutineWaitsUseTheirClocks) {
    auto* w = scene.CreateGameObject("w")->AddComponent<Waiter>();
    Time::SetTimeScale(0.5f);
    w->StartCoroutine(w->WaitGame());
    w->StartCoroutine(w->WaitReal());
    test::RunFrames(scene, 29, 1.0f / 60.0f); // 0.483 s real, 0.24 s game
    EXPECT_TRUE(w->log.empty());
    // 31 frames make 0.517 s real but 0.258 s game, so just the real-time wait is over. After 62
    // frames game time is at 0.517 s.
    test::RunFrames(scene, 2, 1.0f / 60.0f);
    EXPECT_EQ(w->log, (std::vector<std::string>{"real"}));
    test::RunFrames(scene, 31, 1.0f / 60.0f); // game time passes 0.5 s
    EXPECT_EQ(w->log, (std::vector<std::string>{"real", "game"}));
    Time::SetTimeScale(1.0f);
}

TEST_F(SceneTest, NextFrameAndEndOfFrame) {
    auto* w = scene.CreateGameObject("w")->AddComponent<Waiter>();
    w->StartCoroutine(w->Frames());
    EXPECT_EQ(w->log, (std::vector<std::string>{"f0"}));
    // One frame finishes both waits: the end of frame awaited after f1 is that of the same frame.
    scene.RunFrame(0.016f);
    EXPECT_EQ(w->log, (std::vector<std::string>{"f0", "f1", "eof"}));
}

// What a sleeping loop reads off the scheduler: frames wanted, or the time until the next timer.
TEST_F(SceneTest, TheSchedulerTellsWhenItNeedsAFrame) {
    auto* w = scene.CreateGameObject("w")->AddComponent<Waiter>();
    EXPECT_FALSE(scene.Coroutines().WaitsForFrame());
    EXPECT_EQ(scene.Coroutines().SecondsUntilDue(), std::numeric_limits<double>::infinity()) << "no tasks";

    w->StartCoroutine(w->WaitReal());
    EXPECT_FALSE(scene.Coroutines().WaitsForFrame());
    EXPECT_NEAR(scene.Coroutines().SecondsUntilDue(), 0.5, 1e-6);
    test::RunFrames(scene, 12, 1.0f / 60.0f);
    EXPECT_NEAR(scene.Coroutines().SecondsUntilDue(), 0.3, 1e-3);

    // A game-time wait counts no more than one frame can advance game time.
    w->StartCoroutine(w->Nested());
    // The new wait of 0.5 s is due later than the 0.3 s left of the first, and the nearest one is
    // reported.
    EXPECT_NEAR(scene.Coroutines().SecondsUntilDue(), 0.3, 1e-3);
    // Past the real-time wait; the game wait has 0.5 - 0.35 = 0.15 s to go.
    test::RunFor(scene, 0.35f);
    EXPECT_NEAR(scene.Coroutines().SecondsUntilDue(), 0.15, 0.02) << "the game wait is what is left";

    w->StartCoroutine(w->Frames());
    EXPECT_TRUE(scene.Coroutines().WaitsForFrame());
    scene.RunFrame(0.016f);
    EXPECT_FALSE(scene.Coroutines().WaitsForFrame());
    test::RunFor(scene, 0.5f);
    EXPECT_EQ(scene.Coroutines().SecondsUntilDue(), std::numeric_limits<double>::infinity());
}

TEST_F(SceneTest, NestedTaskRunsToItsEndFirst) {
    auto* w = scene.CreateGameObject("w")->AddComponent<Waiter>();
    w->StartCoroutine(w->Nested());
    test::RunFor(scene, 0.6f);
    EXPECT_EQ(w->log, (std::vector<std::string>{"game", "after"}));
    EXPECT_EQ(scene.Coroutines().Count(), 0u);
}

TEST_F(SceneTest, CancellationAndOwnerDestructionEndTasks) {
    auto* w = scene.CreateGameObject("w")->AddComponent<Waiter>();
    CancellationTokenSource cts;
    w->StartCoroutine(w->Cancellable(cts.Token()));
    scene.RunFrame(0.05f);
    cts.Cancel();
    test::RunFor(scene, 0.2f);
    EXPECT_TRUE(w->log.empty());

    w->StartCoroutine(w->WaitGame());
    EXPECT_EQ(scene.Coroutines().Count(), 1u);
    // Tasks belong to the component that started them and end with it, long before the 0.5 s are
    // up.
    Destroy(&w->GetGameObject());
    scene.RunFrame(0.016f);
    EXPECT_EQ(scene.Coroutines().Count(), 0u);
}

// Subscribes two handlers on enable and does not unsubscribe them itself: Listen ties them to the
// component, and they are dropped after OnDisable. A raise therefore appends a pair, v and -v.
struct Listener : Component {
    // One event for all Listeners, outliving the scene, so a subscription left behind would point
    // at a freed component.
    static inline Event<int> Ping;
    std::vector<int> heard;
    void OnEnable() override {
        Listen<&Listener::Heard>(Ping);
        Listen(Ping, [this](int v) { heard.push_back(-v); });
    }
    void OnDisable() override { Ping.Raise(100); } // still subscribed while OnDisable runs
    void Heard(int v) { heard.push_back(v); }
};

// Registers itself with its scene while enabled, as the renderers, lights and cameras do.
struct Registered : Component {
    void OnEnable() override { GetScene().Components<Registered>().Add(this); }
    void OnDisable() override { GetScene().Components<Registered>().Remove(this); }
};

TEST_F(SceneTest, ASecondSceneKeepsItsOwnClockAndRegistries) {
    auto* mine = scene.CreateGameObject("mine")->AddComponent<Registered>();
    Time::SetTimeScale(0.5f);
    test::RunFrames(scene, 10, 0.1f);
    {
        Scene other; // built and torn down while the first one lives, as an example picture is
        other.BeginLoading();
        auto* theirs = other.CreateGameObject("theirs")->AddComponent<Registered>();
        other.EndLoading();
        EXPECT_EQ(other.Components<Registered>().Items(), std::vector<Registered*>{theirs});
        other.RunFrame(1.0f);
        // The 1 s frame advances game time by no more than 1/3 s, and the 0.5 scale set for the
        // first scene plays no part.
        EXPECT_FLOAT_EQ(other.Clock().GameTime(), 1.0f / 3.0f) << "a fresh clock, unscaled";
    }
    test::RunFrames(scene, 2, 0.1f);
    // 10 frames at half speed gave 0.5 s, and 2 more add 0.1 s. The other scene's frame is in
    // neither the time nor the count, and Time speaks for this scene again.
    EXPECT_FLOAT_EQ(Time::GameTime(), 0.6f);
    EXPECT_EQ(Time::FrameCount(), 12);
    EXPECT_EQ(scene.Components<Registered>().Items(), std::vector<Registered*>{mine});
}

TEST_F(SceneTest, SceneStateIsMadeOnceAndOutlivesTheObjects) {
    // System<Tally> builds the state from its scene on the first request and returns the same
    // object after that.
    struct Tally {
        explicit Tally(Scene& s) : scene(&s) {}
        Scene* scene;
        int seen = 0;
    };
    struct Counted : Component {
        void OnDestroy() override { ++GetScene().System<Tally>().seen; }
    };
    int* seen = nullptr;
    {
        Scene local;
        local.CreateGameObject("a")->AddComponent<Counted>();
        local.CreateGameObject("b")->AddComponent<Counted>();
        Tally& tally = local.System<Tally>();
        EXPECT_EQ(tally.scene, &local);
        EXPECT_EQ(&local.System<Tally>(), &tally);
        EXPECT_NE(&scene.System<Tally>(), &tally) << "each scene has its own";
        // Points into state that belongs to local, so it is read before local goes out of scope.
        seen = &tally.seen;
        local.ApplicationQuit(); // teardown: OnDestroy reaches the state, which is still there
        EXPECT_EQ(*seen, 2);
    }
}

struct Wired : Component {
    const int* source = nullptr;
    void DeclareWiring(WiringCheck& check) const override {
        // The condition is evaluated here, so the check has to run after the builders have set
        // source, which is why it waits for EndLoading.
        check.Require("Wired.source", source != nullptr);
    }
};

TEST_F(SceneTest, RequiredFieldsAreCheckedOnceWhenLoadingEnds) {
    test::LogCapture log;
    const int value = 1;
    scene.BeginLoading();
    scene.CreateGameObject("unset")->AddComponent<Wired>();
    scene.CreateGameObject("set")->AddComponent<Wired>()->source = &value;
    EXPECT_TRUE(log.Lines().empty()) << "builders fill the fields before loading ends";
    scene.EndLoading();
    EXPECT_EQ(log.Lines(), std::vector<std::string>{"wiring: Wired.source on \"unset\" is not set"});
    scene.BeginLoading();
    scene.EndLoading();
    EXPECT_EQ(log.Lines().size(), 1u) << "checked once";
}

TEST_F(SceneTest, ListenedHandlersLeaveAfterOnDisableAndOnDestroy) {
    GameObject* go = scene.CreateGameObject("listener");
    auto* l = go->AddComponent<Listener>();
    Listener::Ping.Raise(1);
    EXPECT_EQ(l->heard, (std::vector<int>{1, -1}));
    l->SetEnabled(false);
    EXPECT_EQ(Listener::Ping.Count(), 0u);
    // The raise inside OnDisable still reached both handlers; they were removed once it returned.
    EXPECT_EQ(l->heard, (std::vector<int>{1, -1, 100, -100}));
    l->SetEnabled(true);
    EXPECT_EQ(Listener::Ping.Count(), 2u) << "enabling again subscribes once, not twice";
    // Destroying an enabled component goes through OnDisable too, so its handlers have to be gone
    // afterwards as well.
    scene.Destroy(go);
    scene.RunFrame(0.02f);
    EXPECT_EQ(Listener::Ping.Count(), 0u);
}

} // namespace
} // namespace jm
