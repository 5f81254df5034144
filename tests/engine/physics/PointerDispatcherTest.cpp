#include "engine/physics/PointerDispatcher.h"

#include "PhysicsFixture.h"

namespace jm::test {
namespace {

// Records pointer callbacks as "Down(x,y)", "Drag(dx,dy)", "Up(x,y)".
struct PointerLog : Component {
    std::vector<std::string> events;
    PointerEventData last;
    static std::string Xy(const Vector2& v) {
        return "(" + std::to_string(static_cast<int>(v.x)) + "," + std::to_string(static_cast<int>(v.y)) +
               ")";
    }
    void OnPointerDown(const PointerEventData& d) override {
        events.push_back("Down" + Xy(d.position));
        last = d;
    }
    void OnDrag(const PointerEventData& d) override {
        events.push_back("Drag" + Xy(d.delta));
        last = d;
    }
    void OnPointerUp(const PointerEventData& d) override {
        events.push_back("Up" + Xy(d.position));
        last = d;
    }
};

class PointerTest : public PhysicsTest {
protected:
    void SetUp() override {
        PhysicsTest::SetUp();
        // A camera straight above the table: 100 pixels per metre, screen (500, 500) over the origin,
        // screen y running along world z.
        pointer.SetScreenRay([](const Vector2& screen, Ray& ray) {
            ray = Ray({(screen.x - 500.0f) / 100.0f, 10.0f, (screen.y - 500.0f) / 100.0f}, {0, -1, 0});
            return true;
        });
        // The piece: a body whose collider is on a child; pointer callbacks go to the body's object.
        piece = scene.CreateGameObject("piece");
        piece->AddComponent<Rigidbody>()->SetIsKinematic(true);
        log = piece->AddComponent<PointerLog>();
        part = MakeBox("part", {0, 0.25f, 0}, {1, 0.5f, 1}, false, &piece->GetTransform());
        partLog = part->AddComponent<PointerLog>();
        GameObject* table = MakeFloor();
        tableLog = table->AddComponent<PointerLog>();
    }

    PointerDispatcher pointer{scene, world};
    GameObject* piece = nullptr;
    GameObject* part = nullptr;
    PointerLog* log = nullptr;
    PointerLog* partLog = nullptr;
    PointerLog* tableLog = nullptr;
};

TEST_F(PointerTest, PressDragReleaseGoToThePressedObjectWhereverThePointerGoes) {
    pointer.PointerDown(0, {510, 490});
    RunFrames(scene, 1);
    EXPECT_EQ(log->events, (std::vector<std::string>{"Down(510,490)"}));
    EXPECT_TRUE(partLog->events.empty()) << "the body's object gets them, not the collider's";
    EXPECT_EQ(log->last.pointerPress, piece);
    EXPECT_EQ(log->last.pressRaycast.collider.Get(), part->GetComponent<Collider>());
    EXPECT_NEAR(log->last.pressRaycast.point.y, 0.5f, 1e-4f);
    EXPECT_EQ(log->last.delta, Vector2(0.0f));

    RunFrames(scene, 1); // held still: a drag of nothing, every frame
    pointer.PointerMove(0, {560, 500});
    pointer.PointerMove(0, {610, 540}); // two moves in one frame: one drag
    RunFrames(scene, 1);
    pointer.PointerMove(0, {900, 900}); // far off the piece, over the table
    pointer.PointerUp(0, {905, 910});
    RunFrames(scene, 2);
    EXPECT_EQ(log->events, (std::vector<std::string>{"Down(510,490)", "Drag(0,0)", "Drag(100,50)",
                                                     "Drag(295,370)", "Up(905,910)"}));
    EXPECT_EQ(log->last.pressPosition, Vector2(510, 490));
    EXPECT_EQ(log->last.pointerId, 0);
    EXPECT_TRUE(tableLog->events.empty()) << "the release belongs to the pressed object";
    EXPECT_FALSE(pointer.IsPressed(0));
}

TEST_F(PointerTest, TouchesAreIndependentAndEmptyPressesReachNobody) {
    pointer.PointerDown(3, {200, 200}); // over the table only
    pointer.PointerDown(4, {500, 500}); // over the piece
    RunFrames(scene, 1);
    pointer.PointerUp(3, {200, 200});
    pointer.PointerDown(5, {500, 500}); // pressed and released within one frame
    pointer.PointerUp(5, {500, 500});
    RunFrames(scene, 1);
    EXPECT_EQ(tableLog->events, (std::vector<std::string>{"Down(200,200)", "Up(200,200)"}));
    EXPECT_EQ(log->events,
              (std::vector<std::string>{"Down(500,500)", "Down(500,500)", "Up(500,500)", "Drag(0,0)"}));
    EXPECT_TRUE(pointer.IsPressed(4));

    // Over nothing at all: no callbacks anywhere, and the press ends quietly.
    Vector2 at;
    pointer.PointerDown(6, {5000, 5000});
    RunFrames(scene, 1);
    EXPECT_TRUE(pointer.IsPressed(6, &at));
    EXPECT_EQ(at, Vector2(5000, 5000));
    pointer.PointerUp(6, {5000, 5000});
    RunFrames(scene, 1);
    EXPECT_FALSE(pointer.IsPressed(6));
    EXPECT_EQ(tableLog->events.size(), 2u);
}

TEST_F(PointerTest, CanvasGetsFirstRefusalAndKeepsWhatItTakes) {
    // The canvas owns the bottom strip of the screen (y below 100).
    std::vector<std::string> canvas;
    pointer.SetCanvasHook([&](const PointerEvent& e) {
        const char* type = e.type == PointerEvent::Type::Down   ? "Down"
                           : e.type == PointerEvent::Type::Move ? "Move"
                                                                : "Up";
        canvas.push_back(type + std::to_string(e.pointerId));
        return e.position.y < 100.0f;
    });

    // Taken by the canvas: even when it moves over the piece the world never sees it.
    pointer.PointerDown(1, {500, 50});
    RunFrames(scene, 1);
    pointer.PointerMove(1, {500, 500});
    pointer.PointerUp(1, {500, 500});
    RunFrames(scene, 1);
    EXPECT_EQ(canvas, (std::vector<std::string>{"Down1", "Move1", "Up1"}));
    EXPECT_TRUE(log->events.empty());

    // Refused by the canvas: a world drag, which stays in the world over the canvas's strip.
    canvas.clear();
    pointer.PointerDown(2, {500, 500});
    RunFrames(scene, 1);
    pointer.PointerMove(2, {500, 50});
    pointer.PointerUp(2, {500, 50});
    RunFrames(scene, 1);
    EXPECT_EQ(canvas, (std::vector<std::string>{"Down2"})) << "asked once, about the press";
    EXPECT_EQ(log->events, (std::vector<std::string>{"Down(500,500)", "Drag(0,-450)", "Up(500,50)"}));

    // A pointer moving with nothing pressed is the canvas's business only.
    canvas.clear();
    pointer.PointerMove(0, {500, 500});
    RunFrames(scene, 1);
    EXPECT_EQ(canvas, (std::vector<std::string>{"Move0"}));
    EXPECT_EQ(log->events.size(), 3u);
}

TEST_F(PointerTest, DestroyedOrDisabledTargetsAreSkipped) {
    pointer.PointerDown(0, {500, 500});
    RunFrames(scene, 1);
    log->SetEnabled(false);
    RunFrames(scene, 1);
    log->SetEnabled(true);
    Destroy(piece);
    RunFrames(scene, 1);
    pointer.PointerUp(0, {500, 500});
    RunFrames(scene, 1); // the pressed object is gone: nothing to call, nothing breaks
    EXPECT_FALSE(pointer.IsPressed(0));
    EXPECT_TRUE(tableLog->events.empty());
}

} // namespace
} // namespace jm::test
