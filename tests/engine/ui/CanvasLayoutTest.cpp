/*
 * Checks where interface elements end up on screen, from the canvas scale down to hit testing and
 * layout groups. The screen size or safe area gives the scale factor, the root's size is kept in
 * canvas units (pixels divided by that scale), and an element's WorldRect comes out in screen
 * pixels with y growing upwards. Tests therefore change sizes, anchors or components first, let
 * UpdateLayout carry the change through, and then compare the rectangles with values worked out by
 * hand.
 */
#include "UiFixture.h"
#include "engine/ui/LayoutGroup.h"

#include <cmath>

namespace jm::test {
namespace {

struct ScreenShape {
    const char* name;
    int width, height;
};

class CanvasScaling : public UiFixture, public ::testing::WithParamInterface<ScreenShape> {};

// Corners and edges stay on the screen's corners and edges, and the reference layout keeps its
// proportions, at phone (9:16, 9:19.5) and tablet (3:4) shapes.
TEST_P(CanvasScaling, AnchorsFollowTheScreenEdges) {
    const ScreenShape s = GetParam();
    UseScreen(s.width, s.height);
    // The geometric mean of the two axis ratios against a 1080 x 1920 reference: 540 x 960 gives
    // 0.5, 1080 x 2340 gives sqrt(1 * 1.21875), about 1.104.
    const float expected = std::sqrt((s.width / 1080.0f) * (s.height / 1920.0f)); // match 0.5
    EXPECT_NEAR(canvas->ScaleFactor(), expected, 1e-4f);
    EXPECT_NEAR(root->Size().x * canvas->ScaleFactor(), s.width, 0.01f);
    EXPECT_NEAR(root->Size().y * canvas->ScaleFactor(), s.height, 0.01f);

    RectTransform* topRight = Box("topRight", {1, 1}, {100, 50}, {-20, -30});
    RectTransform* bottomLeft = Box("bottomLeft", {0, 0}, {100, 50});
    RectTransform* stretch = Box("stretch", {0, 0}, {0, 0});
    // The margins run left, bottom, right, top in canvas units, as the four checks on st below
    // show; swapping any two would fail them.
    stretch->Stretch(10, 20, 30, 40);
    canvas->UpdateLayout();
    const float k = canvas->ScaleFactor();

    // Offsets and sizes both scale by k. At 540 x 960, k is 0.5, so the box ends at x 530 and y
    // 945 and measures 50 x 25 pixels.
    const UiRect tr = topRight->WorldRect();
    EXPECT_NEAR(tr.XMax(), s.width - 20 * k, 0.01f);
    EXPECT_NEAR(tr.YMax(), s.height - 30 * k, 0.01f);
    EXPECT_NEAR(tr.width, 100 * k, 0.01f);
    EXPECT_NEAR(tr.height, 50 * k, 0.01f);
    EXPECT_NEAR(bottomLeft->WorldRect().x, 0, 0.01f);
    EXPECT_NEAR(bottomLeft->WorldRect().y, 0, 0.01f);
    const UiRect st = stretch->WorldRect();
    EXPECT_NEAR(st.x, 10 * k, 0.01f);
    EXPECT_NEAR(st.y, 20 * k, 0.01f);
    EXPECT_NEAR(st.XMax(), s.width - 30 * k, 0.01f);
    EXPECT_NEAR(st.YMax(), s.height - 40 * k, 0.01f);
}

// The names become part of the test names, where googletest takes only letters, digits and
// underscores, hence 9x19_5 without a dot.
INSTANTIATE_TEST_SUITE_P(Shapes, CanvasScaling,
                         ::testing::Values(ScreenShape{"9x16", 540, 960}, ScreenShape{"9x19_5", 1080, 2340},
                                           ScreenShape{"3x4", 1536, 2048}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(UiFixture, MatchWidthOrHeightPicksTheAxisThatFits) {
    UseScreen(1080, 2340);
    canvas->matchWidthOrHeight = 0;
    canvas->UpdateLayout();
    EXPECT_FLOAT_EQ(canvas->ScaleFactor(), 1.0f);
    EXPECT_NEAR(root->Size().y, 2340, 0.01f);
    canvas->matchWidthOrHeight = 1;
    canvas->UpdateLayout();
    // Matching height alone gives 1.21875, which leaves a root about 886 units wide, narrower than
    // the 1080 reference. Expand below must not allow that.
    EXPECT_NEAR(canvas->ScaleFactor(), 2340.0f / 1920.0f, 1e-5f);
    EXPECT_NEAR(root->Size().x, 1080 * 1920.0f / 2340.0f, 0.01f);

    // Expand: the reference layout fits whole on a tall phone and on a tablet.
    canvas->screenMatchMode = ScreenMatchMode::Expand;
    for (Vector2 screen : {Vector2(1080, 2340), Vector2(1536, 2048)}) {
        UseScreen(static_cast<int>(screen.x), static_cast<int>(screen.y));
        EXPECT_GE(root->Size().x, 1080 - 0.01f);
        EXPECT_GE(root->Size().y, 1920 - 0.01f);
        // The tighter axis has no excess: the phone's root is 1080 x 2340 units, the tablet's 1440
        // x 1920.
        EXPECT_NEAR(std::min(root->Size().x - 1080, root->Size().y - 1920), 0, 0.01f);
    }
}

TEST_F(UiFixture, SafeAreaKeepsTheCanvasClearOfTheNotch) {
    UseScreen(1080, 2340);
    Canvas::SetSafeArea({0, 60, 1080, 2180}); // 100 px notch on top, 60 px home bar below
    canvas->UpdateLayout();
    RectTransform* top = Box("top", {0.5f, 1}, {200, 80});
    RectTransform* bottom = Box("bottom", {0.5f, 0}, {200, 80});
    canvas->UpdateLayout();
    EXPECT_NEAR(top->WorldRect().YMax(), 2240, 0.01f);
    EXPECT_NEAR(bottom->WorldRect().y, 60, 0.01f);
    // The scale follows the safe area's 2180 pixels of height, not the screen's 2340.
    EXPECT_NEAR(canvas->ScaleFactor(), std::sqrt(2180.0f / 1920.0f), 1e-4f);
}

TEST_F(UiFixture, TransformMovesAreAdoptedAsAnchoredPosition) {
    RectTransform* a = Box("a", {1, 1}, {100, 100}, {-50, -50});
    Transform& t = a->GetTransform();
    // No UpdateLayout follows, so the anchored position must already reflect the Transform write
    // when it is read: -50 - 100 = -150.
    t.SetPosition(t.Position() + Vector3(-100, 0, 0)); // screen pixels (scale 1 here)
    EXPECT_NEAR(a->AnchoredPosition().x, -150, 1e-3f);
    UseScreen(1080, 2340); // a resize keeps the anchored position, so the element stays by its corner
    EXPECT_NEAR(a->AnchoredPosition().x, -150, 1e-3f);
    EXPECT_NEAR(a->WorldRect().YMax(), 2340 - 50 * canvas->ScaleFactor(), 0.01f);
}

TEST_F(UiFixture, HitTestHonoursRotationAndScale) {
    RectTransform* r = Box("r", {0.5f, 0.5f}, {400, 100});
    r->GetTransform().SetLocalEulerAngles({0, 0, 90}); // now 100 wide, 400 tall on screen
    r->GetTransform().SetLocalScale({1.5f, 0.5f, 1});  // along its own axes: 600 long, 50 thick
    canvas->UpdateLayout();
    // Around this centre the element reaches 25 pixels sideways and 300 up and down. The offset
    // (190, 0) would hit if the rotation were ignored, and (0, 290) would miss if the scale were.
    const Vector2 c = At(540, 960);
    struct Case {
        Vector2 offset;
        bool inside;
    } cases[] = {
        {{0, 0}, true},  {{0, 290}, true}, {{0, -290}, true}, {{0, 310}, false},
        {{20, 0}, true}, {{30, 0}, false}, {{-30, 0}, false}, {{190, 0}, false},
    };
    for (const Case& k : cases) {
        EXPECT_EQ(r->ContainsScreenPoint(c + k.offset), k.inside) << k.offset.x << ", " << k.offset.y;
        EXPECT_EQ(UiInput::Of(scene).IsPointerOverUi(c + k.offset), k.inside)
            << k.offset.x << ", " << k.offset.y;
    }
}

TEST_F(UiFixture, TopmostInactiveAndNonTargetElements) {
    RectTransform* back = Box("back", {0.5f, 0.5f}, {400, 400});
    RectTransform* front = Box("front", {0.5f, 0.5f}, {200, 200});
    const Vector2 c = CenterOf(*front);
    EXPECT_EQ(Canvas::RaycastAll(scene, c), front->GetGameObject().GetComponent<UiImage>())
        << "later siblings draw on top";
    front->GetGameObject().SetActive(false);
    EXPECT_EQ(Canvas::RaycastAll(scene, c), back->GetGameObject().GetComponent<UiImage>());
    // The back element stays active here, so only its flag can make the ray pass through it.
    back->GetGameObject().GetComponent<UiImage>()->raycastTarget = false;
    EXPECT_EQ(Canvas::RaycastAll(scene, c), nullptr);
}

TEST_F(UiFixture, LayoutGroupsPlaceActiveChildren) {
    RectTransform* row = CreateUiObject(scene, "row", root);
    row->Place({0, 1}, {1000, 200});
    auto* h = row->GetGameObject().AddComponent<HorizontalLayoutGroup>();
    h->spacing = 20;
    h->padding = {10, 10, 10, 10};
    RectTransform* kids[3];
    for (int i = 0; i < 3; ++i)
        kids[i] = Box("kid", {0.5f, 0.5f}, {100, 50}, {0, 0}, row);
    kids[1]->GetGameObject().SetActive(false);
    canvas->UpdateLayout();
    const UiRect r0 = kids[0]->WorldRect(), r2 = kids[2]->WorldRect();
    EXPECT_NEAR(r0.x, 10, 1e-3f);
    EXPECT_NEAR(r0.YMax(), 1920 - 10, 1e-3f);
    // If the inactive middle child kept its slot, this would be 250 instead of 130.
    EXPECT_NEAR(r2.x, 10 + 100 + 20, 1e-3f) << "an inactive child takes no room";

    RectTransform* grid = CreateUiObject(scene, "grid", root);
    // Anchored at the top left, so the height of 10 can be replaced by the fitter while the top
    // edge stays at 1920.
    grid->Place({0, 1}, {500, 10});
    auto* g = grid->GetGameObject().AddComponent<GridLayoutGroup>();
    // Three columns take 3 * 150 + 2 * 10 = 470 units; a fourth would need 630.
    g->cellSize = {150, 100};
    g->spacing = {10, 20};
    grid->GetGameObject().AddComponent<ContentSizeFitter>();
    for (int i = 0; i < 7; ++i)
        Box("cell", {0.5f, 0.5f}, {1, 1}, {0, 0}, grid);
    canvas->UpdateLayout();
    EXPECT_NEAR(grid->Size().y, 3 * 100 + 2 * 20, 1e-3f) << "three columns fit 500: 7 cells make three rows";
    // Child 6 is the first cell of the third row: two steps of cell height plus spacing put its
    // top at 1680, and the group has replaced its 1 x 1 size.
    const RectTransform* last = RectOf(grid->GetTransform().GetChild(6)->GetGameObject());
    EXPECT_NEAR(last->WorldRect().x, 0, 1e-3f);
    EXPECT_NEAR(last->WorldRect().YMax(), 1920 - 2 * 120, 1e-3f);
    EXPECT_NEAR(last->Size().x, 150, 1e-3f);
}

} // namespace
} // namespace jm::test
