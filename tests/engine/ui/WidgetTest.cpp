/*
 * Drives buttons, toggles, sliders, scroll views and event triggers with simulated pointers and
 * checks what they report. Pointer events go through the fixture's Down, Move and Up to the
 * scene's UiInput, which decides at the press whether the pointer belongs to the UI and returns
 * that answer until its release. Listeners write into local counters and logs, which the tests
 * compare after each stage. Movement that takes time, such as a glide or a spring back, advances
 * only when the test runs frames.
 */
#include "UiFixture.h"
#include "engine/ui/Button.h"
#include "engine/ui/EventTrigger.h"
#include "engine/ui/RectMask2D.h"
#include "engine/ui/ScrollRect.h"
#include "engine/ui/Slider.h"
#include "engine/ui/Toggle.h"

#include <string>
#include <vector>

namespace jm::test {
namespace {

// The listener keeps a reference to `clicks`, so the counter has to live as long as the button can
// be clicked. Several buttons may share one counter, as the scroll tests do.
Button* AddButton(RectTransform* rt, int& clicks) {
    auto* b = rt->GetGameObject().AddComponent<Button>();
    b->onClick.RemoveAllListeners();
    b->onClick.AddListener([&clicks] { ++clicks; });
    return b;
}

TEST_F(UiFixture, ButtonClicksOnlyOnReleaseInside) {
    RectTransform* rt = Box("button", {0.5f, 0.5f}, {300, 120});
    int clicks = 0;
    Button* b = AddButton(rt, clicks);
    // The button reaches 150 to either side of its middle, so 400 to the right is well outside it.
    const Vector2 in = CenterOf(*rt), out = in + Vector2(400, 0);

    EXPECT_TRUE(Down(in));
    EXPECT_EQ(clicks, 0) << "nothing on press";
    EXPECT_TRUE(b->IsPressed());
    EXPECT_TRUE(Up(in));
    EXPECT_EQ(clicks, 1);

    Down(in);
    Move(out);
    EXPECT_FALSE(b->IsPressed()) << "the pressed look goes when the pointer slides off";
    EXPECT_TRUE(Up(out)) << "the release of a UI press is the UI's, wherever it is";
    EXPECT_EQ(clicks, 1) << "released outside: no click";

    Down(in);
    Move(out);
    Move(in);
    Up(in);
    EXPECT_EQ(clicks, 2) << "slid off and back on: released inside clicks";

    b->SetInteractable(false);
    Down(in);
    Up(in);
    EXPECT_EQ(clicks, 2) << "not interactable";
    b->SetInteractable(true);

    b->onClick.RemoveAllListeners();
    int other = 0;
    // The button now has only this listener; `clicks` staying at 2 while `other` moves to 1 shows
    // that the click happened but the old listener did not run.
    b->onClick.AddListener([&other] { ++other; });
    Down(in);
    Up(in);
    EXPECT_EQ(clicks, 2) << "removed listeners stay removed";
    EXPECT_EQ(other, 1);
}

TEST_F(UiFixture, WorldPressesAndDragsStayInTheWorld) {
    RectTransform* rt = Box("button", {0.5f, 0.5f}, {300, 120});
    int clicks = 0;
    AddButton(rt, clicks);
    // The button covers 390 to 690 across and 900 to 1020 up on the 1080 x 1920 screen, far from
    // 100, 100.
    const Vector2 in = CenterOf(*rt), empty = At(100, 100);

    EXPECT_FALSE(Down(empty)) << "nothing of the canvas there: the world's press";
    EXPECT_FALSE(Move(in)) << "a world drag over a button stays in the world";
    EXPECT_FALSE(Up(in));
    EXPECT_EQ(clicks, 0);
    // Pointer 0 began in the world and has been released, so the UI must not hold it.
    EXPECT_FALSE(UiInput::Of(scene).IsPointerOwnedByUi(0));

    // Two pointers at once: a finger in the world does not disturb a finger on the button.
    EXPECT_TRUE(Down(in, 1));
    EXPECT_FALSE(Down(empty, 2));
    EXPECT_FALSE(Move(in, 2));
    EXPECT_TRUE(UiInput::Of(scene).IsPointerOwnedByUi(1));
    // Finger 2 is released right over the button, yet only finger 1, which pressed it, can click
    // it.
    EXPECT_FALSE(Up(in, 2));
    EXPECT_EQ(clicks, 0);
    EXPECT_TRUE(Up(in, 1));
    EXPECT_EQ(clicks, 1);

    // A non-interactive image still takes the press from the world (a panel's background).
    RectTransform* panel = Box("panel", {0, 0}, {300, 300});
    EXPECT_TRUE(Down(CenterOf(*panel), 3));
    EXPECT_TRUE(Up(CenterOf(*panel), 3));
}

TEST_F(UiFixture, ToggleNotifiesOnEveryChangeFromCodeAndPointer) {
    RectTransform* rt = Box("toggle", {0.5f, 0.5f}, {200, 100});
    auto* t = rt->GetGameObject().AddComponent<Toggle>();
    std::vector<bool> seen;
    t->onValueChanged.RemoveAllListeners();
    t->onValueChanged.AddListener([&seen](bool v) { seen.push_back(v); });
    ASSERT_TRUE(t->IsOn());

    t->SetIsOn(true);
    EXPECT_TRUE(seen.empty()) << "no change, no call";
    t->SetIsOn(false);
    // Puts the toggle back on without a call, so the click below has something to turn off and
    // adds the second false.
    t->SetIsOnWithoutNotify(true);
    EXPECT_EQ(seen, (std::vector<bool>{false}));
    Down(CenterOf(*rt));
    Up(CenterOf(*rt));
    EXPECT_EQ(seen, (std::vector<bool>{false, false})) << "clicked from on to off";
    EXPECT_FALSE(t->IsOn());

    rt->GetGameObject().SetActive(false);
    t->SetIsOn(true);
    // Compares the last entry only: the click left the toggle off, so setting it on is a real
    // change and adds a true.
    EXPECT_EQ(seen.back(), true) << "a hidden toggle set from code still notifies";
}

TEST_F(UiFixture, SliderFollowsADrag) {
    RectTransform* rt = Box("slider", {0.5f, 0.5f}, {800, 60});
    RectTransform* area = CreateUiObject(scene, "area", rt);
    area->Stretch(100, 0, 100, 0); // 600 wide slide area in the middle
    RectTransform* fill = Box("fill", {0, 0}, {0, 0}, {0, 0}, area);
    RectTransform* handle = Box("handle", {0, 0}, {60, 0}, {0, 0}, area);
    auto* s = rt->GetGameObject().AddComponent<Slider>();
    s->fillRect = fill;
    s->handleRect = handle;
    // With no size of its own the fill is as wide as its anchors span, which lets its right edge
    // be compared with the area's. The handle keeps a width of 60 and a centred pivot, so its
    // middle marks the value.
    fill->SetSizeDelta({0, 0});
    handle->SetSizeDelta({60, 0});
    handle->SetPivot({0.5f, 0.5f});
    std::vector<float> seen;
    s->onValueChanged.AddListener([&seen](float v) { seen.push_back(v); });

    // Values are measured along the 600-wide inner area and not the 800-wide slider; a quarter of
    // the way is 150 from the area's left edge.
    const UiRect a = area->WorldRect();
    Down({a.x + a.width * 0.25f, a.Center().y});
    EXPECT_NEAR(s->Value(), 0.25f, 1e-4f) << "a press jumps to the pointer";
    for (float t : {0.4f, 0.6f, 0.75f})
        Move({a.x + a.width * t, a.Center().y + 40});
    // These moves are 40 above the middle of a slider only 30 high on that side, so the drag goes
    // on outside the rect and only x counts.
    EXPECT_NEAR(s->Value(), 0.75f, 1e-4f) << "drag follows along the slider, off its axis too";
    Move({a.XMax() + 300, a.Center().y});
    EXPECT_FLOAT_EQ(s->Value(), 1.0f) << "clamped at the end";
    Up({a.XMax() + 300, a.Center().y});
    // One call for the press at 0.25, three for the moves to 0.4, 0.6 and 0.75, and one for the
    // jump to 1; the release at the same place adds none.
    EXPECT_EQ(seen.size(), 5u);
    // The layout has to be brought up to date before the rects of the fill and handle are read.
    canvas->UpdateLayout();
    EXPECT_NEAR(fill->WorldRect().XMax(), a.XMax(), 1e-3f) << "the fill reaches the value";
    EXPECT_NEAR(handle->WorldRect().Center().x, a.XMax(), 1e-3f);

    s->SetRange(0, 10);
    s->wholeNumbers = true;
    s->SetValue(3.4f);
    EXPECT_FLOAT_EQ(s->Value(), 3.0f);
    s->SetValueWithoutNotify(7);
    // 7 in a range of 0 to 10 is 0.7 of the way.
    EXPECT_FLOAT_EQ(s->NormalizedValue(), 0.7f);
}

// Sets up a vertical list: a masked view 800 high over content 3000 high, with ten buttons 300
// apart that share one click counter. The content hangs from the view's top edge by its own top
// edge, so an anchored y of 0 shows the start of the list and larger values show what lies further
// down, up to 3000 - 800 = 2200.
class ScrollTest : public UiFixture {
protected:
    void SetUp() override {
        // Must come first: it creates the canvas and the root that Box puts the view under.
        UiFixture::SetUp();
        view = Box("view", {0.5f, 0.5f}, {600, 800});
        view->GetGameObject().AddComponent<RectMask2D>();
        scroll = view->GetGameObject().AddComponent<ScrollRect>();
        content = CreateUiObject(scene, "content", view);
        content->SetAnchors({0, 1}, {1, 1});
        content->SetPivot({0.5f, 1});
        content->SetSizeDelta({0, 3000});
        content->SetAnchoredPosition({0, 0});
        scroll->content = content;
        scroll->horizontal = false;
        for (int i = 0; i < 10; ++i) {
            RectTransform* item = Box("item", {0.5f, 1}, {500, 250}, {0, -150.0f - 300.0f * i}, content);
            AddButton(item, clicks);
        }
        scene.RunFrame(1.0f / 60);
    }

    RectTransform* view = nullptr;
    RectTransform* content = nullptr;
    ScrollRect* scroll = nullptr;
    int clicks = 0;
};

TEST_F(ScrollTest, FlickGlidesThenStops) {
    EXPECT_NEAR(scroll->VerticalNormalizedPosition(), 1.0f, 1e-4f) << "starts at the top";
    const Vector2 c = CenterOf(*view);
    // 400 units in 8 frames is 50 per frame, or 3000 per second at 60 frames, well over the 500
    // asked for below.
    Drag(c, c + Vector2(0, 400), 8);
    EXPECT_EQ(clicks, 0) << "a drag that starts on an entry is the list's, not the entry's click";
    const float released = content->AnchoredPosition().y;
    EXPECT_GT(scroll->Velocity().y, 500.0f) << "a flick leaves speed";
    float last = released;
    int frames = 0;
    // The frame limit of 20 seconds ends the loop even if the speed never reaches exactly zero;
    // the check after it then fails at 10 seconds or more.
    while (scroll->Velocity().y != 0.0f && frames < 60 * 20) {
        scene.RunFrame(1.0f / 60);
        EXPECT_GE(content->AnchoredPosition().y, last) << "glides on in the same direction";
        last = content->AnchoredPosition().y;
        ++frames;
    }
    EXPECT_LT(frames, 60 * 10) << "inertia dies out";
    EXPECT_GT(last, released + 200) << "it glided";
    scene.RunFrame(1.0f / 60);
    EXPECT_FLOAT_EQ(content->AnchoredPosition().y, last) << "stopped means stopped";

    // StopMovement ends a glide at once.
    Drag(c, c + Vector2(0, 300), 6);
    scroll->StopMovement();
    const float held = content->AnchoredPosition().y;
    scene.RunFrame(1.0f / 60);
    EXPECT_FLOAT_EQ(content->AnchoredPosition().y, held);
}

TEST_F(ScrollTest, ElasticEdgesSpringBackAndTapsStillClick) {
    const Vector2 c = CenterOf(*view);
    Drag(c, c - Vector2(0, 400), 8); // pull down past the top
    const float pulled = content->AnchoredPosition().y;
    EXPECT_LT(pulled, 0.0f);
    EXPECT_GT(pulled, -400.0f) << "rubber band: the content gives less than the pointer moved";
    // 120 frames are two seconds, the time the content gets to settle.
    for (int i = 0; i < 120; ++i)
        scene.RunFrame(1.0f / 60);
    EXPECT_NEAR(content->AnchoredPosition().y, 0.0f, 0.5f) << "springs back to the edge";
    EXPECT_EQ(scroll->Velocity().y, 0.0f);

    scroll->SetVerticalNormalizedPosition(0);
    EXPECT_NEAR(content->AnchoredPosition().y, 3000 - 800, 1e-3f) << "0 shows the bottom end";
    // Back to the top, which also brings the first entry into view for the tap below.
    scroll->SetVerticalNormalizedPosition(1);
    EXPECT_NEAR(content->AnchoredPosition().y, 0, 1e-3f);

    const RectTransform* first = RectOf(content->GetTransform().GetChild(0)->GetGameObject());
    Down(CenterOf(*first));
    Up(CenterOf(*first));
    // The counter has run since the start of the test, so 1 also shows that the drag above clicked
    // nothing.
    EXPECT_EQ(clicks, 1) << "a tap on an entry clicks it";
    // The sixth entry is placed 1650 below the top of the content, while the view shows only the
    // first 800.
    const RectTransform* hidden = RectOf(content->GetTransform().GetChild(5)->GetGameObject());
    EXPECT_FALSE(UiInput::Of(scene).IsPointerOverUi(CenterOf(*hidden) + Vector2(0, 0)))
        << "clipped entries take no press";
}

TEST_F(UiFixture, EventTriggerPairsEveryPressWithOneRelease) {
    RectTransform* rt = Box("inject", {0.5f, 0.5f}, {200, 200});
    auto* trigger = rt->GetGameObject().AddComponent<EventTrigger>();
    std::vector<std::string> log;
    trigger->Triggers().clear();
    trigger->AddEntry(EventTriggerType::PointerDown,
                      [&](const UiPointerEventData&) { log.push_back("down"); });
    trigger->AddEntry(EventTriggerType::PointerUp, [&](const UiPointerEventData&) { log.push_back("up"); });
    const Vector2 c = CenterOf(*rt);

    Down(c);
    // 500 to the side is far outside a box that reaches 100 from its middle.
    Move(c + Vector2(500, 0));
    Up(c + Vector2(500, 0));
    EXPECT_EQ(log, (std::vector<std::string>{"down", "up"})) << "released elsewhere still releases";

    log.clear();
    Down(c);
    rt->GetGameObject().SetActive(false);
    // No frame has run since the object was switched off, so the release is reported during
    // SetActive itself.
    EXPECT_EQ(log, (std::vector<std::string>{"down", "up"})) << "switched off while held: released then";
    rt->GetGameObject().SetActive(true);
    // The real release comes after the reported one, with the object active again, and must not be
    // logged as a second "up".
    Up(c);
    EXPECT_EQ(log.size(), 2u) << "and never twice";
}

} // namespace
} // namespace jm::test
