/*
 * Builds the sample screen from its layout file and checks that it shows the whole widget set,
 * fits the screen and reacts to a tap. The layout is loaded, turned into a canvas by BuildUiSample
 * and run for one frame; after that the test gathers components from the canvas's tree, compares
 * their rects with the screen, and sends a press and release through UiInput.
 */
#include "engine/ui/UiSample.h"

#include "UiFixture.h"
#include "engine/ui/Button.h"
#include "engine/ui/EventTrigger.h"
#include "engine/ui/LayoutGroup.h"
#include "engine/ui/RectMask2D.h"
#include "engine/ui/ScrollRect.h"
#include "engine/ui/Slider.h"
#include "engine/ui/Text.h"
#include "engine/ui/Toggle.h"
#include "engine/ui/UiLayout.h"

#include <cstdlib>
#include <set>

namespace jm::test {
namespace {

// The element type of `out` decides which components are gathered, so callers name T themselves:
// All<Button>(root).
template <typename T> std::vector<T*> All(GameObject& root) {
    std::vector<T*> out;
    root.GetComponentsInChildren(out);
    return out;
}

// Does not use UiFixture, whose SetUp makes a canvas of its own; here BuildUiSample supplies it.
// The screen size is set before the build, and the bounds check below repeats 540 and 960.
class UiSampleTest : public ::testing::Test {
protected:
    void SetUp() override { Screen::SetSize(540, 960); }
    Scene scene;
};

TEST_F(UiSampleTest, ShowsEveryWidgetAndReportsWhatIsPressed) {
    std::string error;
    const auto layout =
        UiLayout::Load(std::filesystem::path(std::getenv("JM_CONTENT_DIR")) / "ui/sample.json", error);
    ASSERT_TRUE(layout) << error;
    Canvas* canvas = BuildUiSample(scene, *layout, error);
    ASSERT_TRUE(canvas) << error;
    scene.RunFrame(1.0f / 60);
    GameObject& root = canvas->GetGameObject();
    EXPECT_GE(All<Button>(root).size(), 10u);
    EXPECT_EQ(All<Toggle>(root).size(), 3u);
    EXPECT_EQ(All<Slider>(root).size(), 1u);
    EXPECT_EQ(All<ScrollRect>(root).size(), 2u);
    EXPECT_EQ(All<EventTrigger>(root).size(), 1u);
    EXPECT_FALSE(All<HorizontalLayoutGroup>(root).empty());
    EXPECT_FALSE(All<GridLayoutGroup>(root).empty());
    std::set<IconType> icons;
    std::set<ImageShape> shapes;
    for (UiImage* img : All<UiImage>(root)) {
        shapes.insert(img->shape);
        if (img->shape == ImageShape::Icon) icons.insert(img->icon);
    }
    // Sets drop repeats, so an icon used twice counts once. The count leaves out one value of
    // IconType.
    EXPECT_EQ(icons.size(), static_cast<std::size_t>(IconType::Count) - 1) << "every icon is on show";
    EXPECT_EQ(shapes.size(), 6u) << "every shape is on show";

    // Everything lies within the screen, apart from soft decorations and what a scroll view clips.
    auto underMask = [](const GameObject& go) {
        // Starts at the parent, so an object that carries the mask itself is still checked against
        // the screen.
        for (const Transform* t = go.GetTransform().Parent(); t; t = t->Parent())
            if (t->GetGameObject().GetComponent<RectMask2D>()) return true;
        return false;
    };
    for (RectTransform* rt : All<RectTransform>(root)) {
        const GameObject& go = rt->GetGameObject();
        const UiImage* img = go.GetComponent<UiImage>();
        if ((img && img->softness >= 40) || underMask(go)) continue; // soft bubbles, clipped lists
        const UiRect r = rt->WorldRect();
        // Half a pixel of slack on all four sides.
        EXPECT_TRUE(r.x >= -0.5f && r.y >= -0.5f && r.XMax() <= 540.5f && r.YMax() <= 960.5f)
            << go.Name() << " at " << r.x << ", " << r.y << " size " << r.width << " x " << r.height;
    }

    GameObject* statusObject = scene.Find("status");
    GameObject* playObject = scene.Find("play");
    ASSERT_TRUE(statusObject && playObject);
    Text* status = statusObject->GetComponent<Text>();
    Button* play = playObject->GetComponent<Button>();
    ASSERT_TRUE(status && play);
    // Taken from the laid-out rect, so the tap follows the button wherever the layout file puts
    // it.
    const Vector2 at = RectOf(play->GetGameObject())->WorldRect().Center();
    UiInput::Of(scene).HandlePointer({-1, UiPointerPhase::Down, at});
    UiInput::Of(scene).HandlePointer({-1, UiPointerPhase::Up, at});
    // Shows the whole path: the pointer reaches the button, and its click changes the text of
    // another widget.
    EXPECT_EQ(status->GetText(), "Play tapped");
}

} // namespace
} // namespace jm::test
