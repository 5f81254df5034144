/*
 * Parses JSON layouts, builds widget trees from them and checks both the trees and the messages
 * given for mistakes. Text goes through UiLayout::Parse, the result through UiBuilder::Build or
 * Instantiate, and the returned UiView hands out widgets by name and type. A failed Get gives null
 * and leaves its message in the view, so expected failures are tried on a view after its good
 * bindings or on a newly built one. Positions are read after the canvas has updated its layout.
 * The last test loads the real layout files from the content directory.
 */
#include "engine/ui/UiBuilder.h"

#include "UiFixture.h"
#include "engine/ui/Button.h"
#include "engine/ui/EventTrigger.h"
#include "engine/ui/LayoutGroup.h"
#include "engine/ui/ScrollRect.h"
#include "engine/ui/Slider.h"
#include "engine/ui/Text.h"
#include "engine/ui/Toggle.h"

#include <cstdlib>
#include <filesystem>

namespace jm::test {
namespace {

// The fixed file name is what the expected messages start with; no file of that name is opened.
std::shared_ptr<const UiLayout> Parse(const std::string& text, std::string& error) {
    return UiLayout::Parse(text, "panel.json", error);
}

TEST(UiLayoutTest, MalformedFilesNameTheFileAndLine) {
    const struct {
        const char* text;
        const char* error;
    } cases[] = {
        {"{\"root\": {\"type\": \"node\",\n \"colour\": 1}}", "panel.json:2: unknown key \"colour\""},
        {"{\"root\": {\"type\": \"image\",\n \"text\": \"hi\"}}",
         "panel.json:2: \"text\" does not apply to an image"},
        {"{\"root\": {\n\"type\": \"knob\"}}", "panel.json:2: \"knob\" is not a widget type"},
        {"{\"root\": {\"type\": \"node\", \"children\": [\n{\"type\": \"node\", \"name\": \"a\"},\n"
         "{\"type\": \"node\", \"name\": \"a\"}]}}",
         "panel.json:3: a second widget named \"a\" in this tree"},
        {"{\"root\": {\"type\": \"scroll\",\n \"content\": \"list\"}}",
         "panel.json:2: no widget named \"list\" in this tree"},
        {"{\"root\": {\"type\": \"image\",\n \"color\": \"pinkish\"}}",
         "panel.json:2: \"pinkish\" is neither \"#RRGGBB\", \"#RRGGBBAA\" nor a palette colour"},
        {"{\"root\": {\"type\": \"node\",\n \"stretch\": [1, 2]}}",
         "panel.json:2: \"stretch\" should be true or [left, bottom, right, top]"},
        {"{\"root\": {\"type\": \"node\", \"layout\": {\n\"kind\": \"stack\"}}}",
         "panel.json:2: \"stack\" is not a layout"},
        {"{\"root\": {\"type\": \"node\",\n \"shrinkToParent\": 3}}",
         "panel.json:2: \"shrinkToParent\" should be true or a margin [x, y]"},
        {"{\"root\": {\"type\": \"trigger\",\n \"pressedScale\": 0.9}}",
         "panel.json:2: \"pressedScale\" does not apply to a trigger"},
        {"{\"root\": {\"type\": \"node\",\n \"wide\": {\"color\": \"#FFFFFF\"}}}",
         "panel.json:2: \"color\" cannot change on a wide screen"},
        {"{\"root\": {\"type\": \"node\",\n \"wide\": {\"vertical\": false}}}",
         "panel.json:2: \"vertical\" cannot change on a wide screen"},
        {"{\"root\": {\"type\": \"node\",\n \"wide\": [1, 2]}}",
         "panel.json:2: \"wide\" should be an object"},
        {"{\"palette\": {}}", "panel.json:1: a layout file needs \"root\" or \"templates\""},
        {"{\"root\": {\"type\": \"node\",}", "panel.json:1:"},
    };
    for (const auto& c : cases) {
        std::string error;
        EXPECT_FALSE(Parse(c.text, error)) << c.text;
        // Searching backwards from position 0 can only match at the very start, so this is a
        // prefix test. The last case relies on it: it gives just the file and line and leaves the
        // rest of the message open.
        EXPECT_EQ(error.rfind(c.error, 0), 0u) << "got: " << error;
    }
}

// Adds nothing to the fixture; it gives these tests a suite name of their own.
class UiBuilderTest : public UiFixture {};

constexpr const char* Panel = R"({
  "palette": {"pink": "#FF0080"},
  "root": {"type": "node", "name": "panel", "stretch": [10, 20, 30, 40], "children": [
    {"type": "button", "name": "save", "anchor": [1, 0], "size": [200, 100], "pos": [-20, 30],
     "shape": "rounded", "color": "pink", "shadow": {"offset": [0, -6]},
     "children": [{"type": "text", "name": "saveLabel", "stretch": true, "text": "Save"}]},
    {"type": "toggle", "name": "music", "on": false, "knob": "knob", "knobOffX": -30, "knobOnX": 30,
     "children": [{"type": "image", "name": "knob", "size": [60, 60]}]},
    {"type": "image", "name": "hidden", "active": false},
    {"type": "trigger", "name": "hold", "color": "#FFFFFF00"}
  ]},
  "templates": {
    "entry": {"type": "button", "name": "entry", "size": [100, 100],
              "children": [{"type": "text", "name": "label"}]}
  }
})";

TEST_F(UiBuilderTest, BuildsTheTreeAndBindsNamedWidgets) {
    std::string error;
    const auto layout = Parse(Panel, error);
    // Stops the test here on failure, since the next line dereferences the layout.
    ASSERT_TRUE(layout) << error;
    UiView view = UiBuilder::Build(scene, root, *layout);
    canvas->UpdateLayout();

    RectTransform* panel = view.Get<RectTransform>("panel");
    ASSERT_EQ(panel, view.Root());
    // The insets are left 10, bottom 20, right 30 and top 40, so the width loses 10 + 30 and the
    // height 20 + 40.
    EXPECT_EQ(panel->Size(), Vector2(1080 - 40, 1920 - 60)) << "stretch insets";
    Button* save = view.Get<Button>("save");
    ASSERT_TRUE(save);
    auto* face = save->GetGameObject().GetComponent<UiImage>();
    EXPECT_EQ(save->targetGraphic.Get(), face);
    // "pink" is #FF0080 in the palette, and hex 80 is 128 of 255.
    EXPECT_EQ(face->color, Color(1, 0, 128.0f / 255.0f, 1)) << "palette colour";
    EXPECT_TRUE(face->shadow.has_value());
    // Anchored at the lower right of the panel, the pivot there too.
    const UiRect r = RectOf(save->GetGameObject())->WorldRect();
    // The panel ends 30 short of the screen's right edge and starts 20 above its bottom; the
    // button's pos of [-20, 30] then puts its corner at 1030, 50.
    EXPECT_NEAR(r.XMax(), 1080 - 30 - 20, 0.01f);
    EXPECT_NEAR(r.y, 20 + 30, 0.01f);
    EXPECT_EQ(view.Get<Text>("saveLabel")->GetText(), "Save");

    Toggle* music = view.Get<Toggle>("music");
    ASSERT_TRUE(music);
    EXPECT_FALSE(music->IsOn());
    EXPECT_EQ(music->knob.Get(), view.Get<RectTransform>("knob"));
    EXPECT_FALSE(view.Get<GameObject>("hidden")->ActiveSelf());

    // A trigger reports presses and releases to the entries the code adds.
    EventTrigger* hold = view.Get<EventTrigger>("hold");
    ASSERT_TRUE(hold);
    // The trigger's colour has an alpha of zero, yet its image must still take presses.
    EXPECT_TRUE(hold->GetGameObject().GetComponent<UiImage>()->raycastTarget);
    std::vector<EventTriggerType> seen;
    for (EventTriggerType type : {EventTriggerType::PointerDown, EventTriggerType::PointerUp})
        hold->AddEntry(type, [&seen, type](const UiPointerEventData&) { seen.push_back(type); });
    UiPointerEventData press;
    hold->OnUiPointerDown(press);
    hold->OnUiPointerUp(press);
    EXPECT_EQ(seen, (std::vector{EventTriggerType::PointerDown, EventTriggerType::PointerUp}));
    // Checked before the next binding, which asks for the wrong type on purpose and puts an error
    // in the view.
    EXPECT_TRUE(view.Ok()) << view.Error();
    EXPECT_EQ(view.Get<Button>("hold"), nullptr);
    EXPECT_EQ(view.Error(), "panel.json:10: \"hold\" is a trigger; the code binds it as a button");
}

TEST_F(UiBuilderTest, ABindingTheTreeCannotHonourIsAFailureAtTheWidgetsLine) {
    std::string error;
    const auto layout = Parse(Panel, error);
    ASSERT_TRUE(layout) << error;
    UiView view = UiBuilder::Build(scene, root, *layout);
    EXPECT_EQ(view.Get<Slider>("save"), nullptr);
    EXPECT_EQ(view.Error(), "panel.json:4: \"save\" is a button; the code binds it as a slider");

    UiView other = UiBuilder::Build(scene, root, *layout);
    EXPECT_EQ(other.Get<Button>("load"), nullptr);
    EXPECT_EQ(other.Error(), "panel.json:3: the code binds a button named \"load\", and this tree has no "
                             "widget of that name");

    // The only template is called "entry". An unknown name still returns a view, one with a null
    // root and Ok false, so callers have to test it before use.
    UiView none = UiBuilder::Instantiate(scene, root, *layout, "swatch");
    EXPECT_FALSE(none.Ok());
    EXPECT_EQ(none.Root(), nullptr);
}

TEST_F(UiBuilderTest, EachTemplateCloneIsItsOwnTree) {
    std::string error;
    const auto layout = Parse(Panel, error);
    ASSERT_TRUE(layout) << error;
    RectTransform* list = CreateUiObject(scene, "list", root);
    UiView a = UiBuilder::Instantiate(scene, list, *layout, "entry");
    UiView b = UiBuilder::Instantiate(scene, list, *layout, "entry");
    // Both clones hold a widget called "label"; a view finds the one in its own tree, so the
    // second SetText must not change the first.
    a.Get<Text>("label")->SetText("one");
    b.Get<Text>("label")->SetText("two");
    EXPECT_NE(a.Root(), b.Root());
    // Instantiate hangs the clone under the parent it is given, so two calls leave two children
    // here.
    EXPECT_EQ(list->GetTransform().ChildCount(), 2u);
    EXPECT_EQ(a.Get<Text>("label")->GetText(), "one");
    EXPECT_TRUE(a.Get<Button>("entry")->IsActiveAndEnabled()) << "awoken and enabled after the build";
}

TEST_F(UiBuilderTest, AShrinkingWidgetFitsItsParentAndNeverGrows) {
    std::string error;
    const auto layout =
        Parse(R"({"root": {"type": "node", "name": "frame", "anchor": [0.5, 0.5], "size": [210, 400],
        "children": [{"type": "node", "name": "card", "anchor": [0.5, 0.5], "pos": [0, 50], "size": [400, 200],
                      "shrinkToParent": [10, 0]}]}})",
              error);
    ASSERT_TRUE(layout) << error;
    UiView view = UiBuilder::Build(scene, root, *layout);
    RectTransform* frame = view.Get<RectTransform>("frame");
    Transform& card = view.Get<RectTransform>("card")->GetTransform();
    canvas->UpdateLayout();
    // Half the frame is 105 wide, less the margin of 10, against half the card's 200: 95 / 200 =
    // 0.475. In height there are 200 - 50 = 150 units above the card's middle for its half of 100,
    // a ratio of 1.5, so the smaller one, the width's, applies to both axes.
    EXPECT_FLOAT_EQ(card.LocalScale().x, (105.0f - 10.0f) / 200.0f) << "the width decides";
    EXPECT_FLOAT_EQ(card.LocalScale().y, card.LocalScale().x);
    frame->SetSizeDelta({210, 180});
    canvas->UpdateLayout();
    // The frame's half height is now 90 and the card's middle sits 50 above centre, which leaves
    // 40 for a half of 100: 0.4, below the 0.475 of the width.
    EXPECT_FLOAT_EQ(card.LocalScale().x, (90.0f - 50.0f) / 100.0f) << "the height, with the card off centre";
    // Now the ratios are 490 / 200 = 2.45 and 450 / 100 = 4.5, both above 1, so the scale stops at
    // 1.
    frame->SetSizeDelta({1000, 1000});
    canvas->UpdateLayout();
    EXPECT_EQ(card.LocalScale(), Vector3(1, 1, 1)) << "never larger than laid out";
}

// A widget with a wide placement moves, re-lays its children and scrolls the other way when the
// screen turns wide, and goes back when it turns upright again; what both placements share (a scale
// the code set) is left alone.
TEST_F(UiBuilderTest, AWideScreenSwitchesToTheWidePlacementAndBack) {
    std::string error;
    const auto layout = Parse(R"({"root": {"type": "node", "name": "panel", "stretch": true, "children": [
        {"type": "scroll", "name": "strip", "anchor": [0.5, 0], "pos": [0, 100], "size": [600, 200], "vertical": false,
         "content": "row", "wide": {"anchor": [1, 0.5], "pos": [-50, 0], "size": [200, 600],
                                    "horizontal": false, "vertical": true},
         "children": [{"type": "node", "name": "row", "anchorMin": [0, 0], "anchorMax": [0, 1], "pivot": [0, 0.5],
                       "size": [100, 0], "layout": {"kind": "row", "spacing": 10}, "fit": "width",
                       "wide": {"stretch": true, "fit": "none",
                                "layout": {"kind": "grid", "cell": [80, 80], "columns": 2, "keepChildSize": true}},
                       "children": [{"type": "node", "name": "a", "size": [60, 60]},
                                    {"type": "node", "name": "b", "size": [60, 60]},
                                    {"type": "node", "name": "c", "size": [60, 60]}]}]}]}})",
                              error);
    ASSERT_TRUE(layout) << error;
    UiView view = UiBuilder::Build(scene, root, *layout);
    RectTransform* strip = view.Get<RectTransform>("strip");
    RectTransform* row = view.Get<RectTransform>("row");
    ScrollRect* scroll = view.Get<ScrollRect>("strip");
    RectTransform* c = view.Get<RectTransform>("c");
    canvas->UpdateLayout();
    EXPECT_EQ(strip->Size(), Vector2(600, 200));
    // Three entries of 60 and two gaps of 10 make 200; the size of 100 in the file is overridden
    // by the fit.
    EXPECT_EQ(row->Size().x, 200.0f) << "three entries in a row, fitted";
    // The third entry comes after two entries and two gaps: 2 * (60 + 10) = 140.
    EXPECT_NEAR(c->WorldRect().x - row->WorldRect().x, 140.0f, 0.01f);
    EXPECT_TRUE(scroll->horizontal && !scroll->vertical);

    // No rebuild here: the fixture sets the screen size and updates the canvas, and the existing
    // widgets have to switch by themselves.
    UseScreen(1920, 1080);
    EXPECT_EQ(strip->Size(), Vector2(200, 600));
    // WorldRect is in screen pixels and Size in canvas units, hence the division by the scale
    // before the two are compared.
    EXPECT_NEAR(strip->WorldRect().XMax() / canvas->ScaleFactor(), canvas->Rect()->Size().x - 50.0f, 0.5f);
    EXPECT_FALSE(scroll->horizontal);
    EXPECT_TRUE(scroll->vertical);
    EXPECT_EQ(row->Size(), Vector2(200, 600)) << "fills the strip, no longer fitted";
    // A grid of two columns: the third entry starts the second row, centred in its 80-unit cell.
    const float scale = canvas->ScaleFactor();
    const UiRect r = row->WorldRect(), third = c->WorldRect();
    // An entry of 60 centred in a cell of 80 has 10 free on either side.
    EXPECT_NEAR((third.x - r.x) / scale, 10.0f, 0.01f);
    // One full row of 80 lies above, then the 10 of centring: 90. The wide layout gives no
    // spacing, and the 10 of the upright row must not carry over.
    EXPECT_NEAR((r.YMax() - third.YMax()) / scale, 90.0f, 0.01f);
    EXPECT_NEAR(third.width / scale, 60.0f, 0.01f) << "keeps its own size";

    // Neither placement mentions a scale, so turning the screen back must leave this one as it is.
    strip->GetTransform().SetLocalScale({0.5f, 0.5f, 1});
    UseScreen(1080, 1920);
    EXPECT_EQ(strip->Size(), Vector2(600, 200));
    EXPECT_EQ(row->Size().x, 200.0f);
    // The strip's half scale applies to its children on screen, so 140 units show as 70; Size
    // above is unscaled and stays 600 x 200.
    EXPECT_NEAR(c->WorldRect().x - row->WorldRect().x, 140.0f * 0.5f, 0.01f)
        << "in a row again (at half scale)";
    EXPECT_TRUE(scroll->horizontal && !scroll->vertical);
    EXPECT_EQ(strip->GetTransform().LocalScale().x, 0.5f) << "the same in both placements: the code's";
}

TEST(UiLayoutContentTest, EveryLayoutFileOfTheGameReads) {
    // The test depends on this environment variable and stops if it is not set, before a path is
    // made from the null pointer.
    const char* dir = std::getenv("JM_CONTENT_DIR");
    ASSERT_TRUE(dir);
    int files = 0;
    // Looks at the folder itself and not at folders within it.
    for (const auto& entry : std::filesystem::directory_iterator(std::filesystem::path(dir) / "ui")) {
        if (entry.path().extension() != ".json") continue;
        std::string error;
        EXPECT_TRUE(UiLayout::Load(entry.path(), error)) << error;
        ++files;
    }
    // Without this count, a folder with no layout files would pass, since the loop would check
    // nothing.
    EXPECT_GT(files, 0);
}

} // namespace
} // namespace jm::test
