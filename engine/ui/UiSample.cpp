/*
 * Builds a demonstration screen from a layout and connects its widgets to one status line.
 * BuildUiSample creates the canvas and a driver component, has UiBuilder make the elements, and
 * looks widgets up by name in the resulting view. FillPalette, FillLevels and WireHold then add
 * the repeated tiles and the press-and-hold handlers. Event handlers keep a Ref to the driver and
 * resolve it on each call before reporting. The main view's errors are checked once, after all of
 * its lookups.
 */
#include "engine/ui/UiSample.h"

#include "engine/core/GameObject.h"
#include "engine/core/Scene.h"
#include "engine/core/Time.h"
#include "engine/ui/Button.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/EventTrigger.h"
#include "engine/ui/Slider.h"
#include "engine/ui/Text.h"
#include "engine/ui/Toggle.h"
#include "engine/ui/UiBuilder.h"
#include "engine/ui/UiImage.h"

#include <cmath>
#include <cstdio>
#include <string>

namespace jm {
namespace {

// Moves a colour towards white by t: a channel of 0.5 at t = 0.1 becomes 0.55.
Color Lighter(Color c, float t) {
    return Lerp(c, Color::White(), t);
}

// Plays the sample's loading bar and shows what the widgets report.
class UiSampleDriver final : public Component {
public:
    Ref<UiImage> loadingFill;
    Ref<Text> loadingText;
    Ref<Text> status;
    Ref<RectTransform> spinner;
    // Used as a divisor in Update, so it must not be zero.
    float period = 4.0f; // seconds per fill

    void Report(const std::string& what) {
        if (Text* t = status.Get()) t->SetText(what);
    }

    // The bar fills in the first 80% of the period and then rests full: with 4 seconds it is full
    // at 3.2 and restarts at 4. At 2 seconds the fill is 0.625, shown as "Loading 63%". Each
    // target is checked, so a missing widget only loses its own animation.
    void Update() override {
        const float t = std::fmod(Time::GameTime(), period) / period;
        const float fill = std::min(1.0f, t * 1.25f);
        if (UiImage* f = loadingFill.Get()) f->fillAmount = fill;
        if (Text* l = loadingText.Get()) {
            char buf[32];
            std::snprintf(buf, sizeof buf, "Loading %d%%", static_cast<int>(fill * 100.0f + 0.5f));
            l->SetText(buf);
        }
        // 40 degrees a second, one turn in nine seconds.
        if (RectTransform* s = spinner.Get())
            s->GetTransform().SetLocalEulerAngles({0, 0, -Time::GameTime() * 40.0f});
    }
};

// A name the palette lacks gives white, not an error.
Color PaletteColor(const UiLayout& layout, const char* name) {
    auto it = layout.Palette().find(name);
    return it == layout.Palette().end() ? Color::White() : it->second;
}

// Drops earlier listeners first, so a click gives one report. The handler owns copies of the
// driver reference and the text because it runs long after this call has returned.
void Wire(Button* button, Ref<UiSampleDriver> driver, std::string report) {
    if (!button) return;
    button->onClick.RemoveAllListeners();
    button->onClick.AddListener([driver, report] {
        if (UiSampleDriver* d = driver.Get()) d->Report(report);
    });
}

void FillPalette(Scene& scene, const UiLayout& layout, UiView& view, Ref<UiSampleDriver> driver) {
    const Color ink = PaletteColor(layout, "ink");
    const Color swatches[] = {
        PaletteColor(layout, "pink"), PaletteColor(layout, "sun"),   PaletteColor(layout, "mint"),
        PaletteColor(layout, "sky"),  PaletteColor(layout, "grape"), {0.96f, 0.42f, 0.36f, 1},
        {0.55f, 0.85f, 0.36f, 1},     {0.99f, 0.62f, 0.80f, 1},      {0.36f, 0.80f, 0.90f, 1},
        {0.80f, 0.58f, 0.40f, 1},     {0.98f, 0.86f, 0.40f, 1},      {0.52f, 0.46f, 0.86f, 1}};
    RectTransform* content = view.Get<RectTransform>("paletteContent");
    // Raised only in the loop's last statement, so it is 0 while the first swatch is styled, yet
    // the labels run from "Colour 1" to "Colour 12".
    int i = 0;
    for (const Color& c : swatches) {
        UiView swatch = UiBuilder::Instantiate(scene, content, layout, "swatch");
        // Only the first ring is inked; a click reports the colour and does not move the mark.
        if (UiImage* ring = swatch.Get<UiImage>("swatch"); ring && i == 0) ring->color = ink;
        if (UiImage* dot = swatch.Get<UiImage>("dot")) {
            dot->color = Lighter(c, 0.1f);
            dot->bottomColor = c;
        }
        Wire(swatch.Get<Button>("swatch"), driver, "Colour " + std::to_string(++i));
    }
}

void FillLevels(Scene& scene, const UiLayout& layout, UiView& view, Ref<UiSampleDriver> driver) {
    const Color tints[] = {PaletteColor(layout, "pink"), PaletteColor(layout, "sun"),
                           PaletteColor(layout, "mint"), PaletteColor(layout, "sky"),
                           PaletteColor(layout, "grape")};
    const Color sun = PaletteColor(layout, "sun");
    RectTransform* grid = view.Get<RectTransform>("levelsGrid");
    for (int i = 0; i < 20; ++i) {
        UiView tile = UiBuilder::Instantiate(scene, grid, layout, "levelTile");
        // The five tints repeat, so levels 1, 6, 11 and 16 are pink.
        const Color c = tints[i % 5];
        if (UiImage* bg = tile.Get<UiImage>("tile")) {
            bg->color = Lighter(c, 0.55f);
            bg->bottomColor = Lighter(c, 0.3f);
            // The first seven tiles count as played and get an outline in their own tint.
            bg->outlineColor = i < 7 ? c : Color(1, 1, 1, 0.9f);
        }
        // Played levels show their stars, the others their number.
        const int stars = i < 7 ? 1 + (i * 2) % 3 : 0;
        // Played tiles get 1, 3, 2, 1, 3, 2 and 1 stars. A played tile never has 0, so 0 can stand
        // for unplayed both here and in the number's text below.
        if (GameObject* row = tile.Get<GameObject>("stars")) row->SetActive(stars > 0);
        for (int s = 0; s < 3; ++s)
            if (UiImage* star = tile.Get<UiImage>("star" + std::to_string(s + 1)))
                star->color = s < stars ? sun : Color(1, 1, 1, 0.7f);
        if (Text* number = tile.Get<Text>("number")) number->SetText(stars ? "" : std::to_string(i + 1));
        Wire(tile.Get<Button>("tile"), driver, "Level " + std::to_string(i + 1));
    }
}

// Gives the hold element separate press and release handlers, which a click listener could not
// tell apart.
void WireHold(UiView& view, Ref<UiSampleDriver> driver, const UiLayout& layout) {
    UiImage* face = view.Get<UiImage>("hold");
    if (!face) return;
    const Color pink = PaletteColor(layout, "pink"), mint = PaletteColor(layout, "mint");
    auto* trigger = face->GetGameObject().AddComponent<EventTrigger>();
    trigger->Triggers().clear();
    // The handlers outlive this function, so they capture a Ref that can be checked instead of the
    // raw pointer.
    Ref<UiImage> faceRef(face);
    auto look = [faceRef](Color c) {
        if (UiImage* i = faceRef.Get()) i->color = Lighter(c, 0.1f), i->bottomColor = c;
    };
    // Captures by copy: the look helper, the colours and the driver reference are locals here.
    trigger->AddEntry(EventTriggerType::PointerDown, [=](const UiPointerEventData&) {
        look(pink);
        if (UiSampleDriver* d = driver.Get()) d->Report("Injecting...");
    });
    trigger->AddEntry(EventTriggerType::PointerUp, [=](const UiPointerEventData&) {
        look(mint);
        if (UiSampleDriver* d = driver.Get()) d->Report("Released");
    });
}

} // namespace

Canvas* BuildUiSample(Scene& scene, const UiLayout& layout, std::string& error) {
    GameObject* go = scene.CreateGameObject("UiSample");
    auto* canvas = go->AddComponent<Canvas>();
    canvas->screenMatchMode = ScreenMatchMode::Expand; // the whole 1080 x 1920 layout fits any shape
    // Laid out before the build so the elements go under a canvas rectangle that is up to date;
    // the call at the end covers everything added since.
    canvas->UpdateLayout();
    auto* driver = go->AddComponent<UiSampleDriver>();
    const Ref<UiSampleDriver> driverRef(driver);

    UiView view = UiBuilder::Build(scene, canvas->Rect(), layout);
    driver->loadingFill = view.Get<UiImage>("loadingFill");
    driver->loadingText = view.Get<Text>("loadingText");
    driver->status = view.Get<Text>("status");
    driver->spinner = view.Get<RectTransform>("spinner");
    const struct {
        const char* name;
        const char* report;
    } buttons[] = {{"back", "Back"},  {"settings", "Settings"}, {"play", "Play tapped"},
                   {"home", "Home"},  {"refresh", "Refresh"},   {"close", "Close"},
                   {"check", "Check"}};
    for (const auto& b : buttons)
        Wire(view.Get<Button>(b.name), driverRef, b.report);
    for (const char* name : {"music", "sound", "vibration"}) {
        std::string label = name;
        // ASCII arithmetic that turns "music" into "Music"; it holds only for names starting with
        // a lower-case letter.
        label[0] = static_cast<char>(label[0] - 'a' + 'A');
        if (Toggle* t = view.Get<Toggle>(std::string(name) + "Toggle")) {
            t->onValueChanged.RemoveAllListeners();
            t->onValueChanged.AddListener([driverRef, label](bool on) {
                if (UiSampleDriver* d = driverRef.Get()) d->Report(label + (on ? " on" : " off"));
            });
        }
    }
    if (Slider* volume = view.Get<Slider>("volume"))
        volume->onValueChanged.AddListener([driverRef](float v) {
            char buf[32];
            // Adding 0.5 before the cast rounds to the nearest percent: 0.256 shows as 26%.
            std::snprintf(buf, sizeof buf, "Volume %d%%", static_cast<int>(v * 100 + 0.5f));
            if (UiSampleDriver* d = driverRef.Get()) d->Report(buf);
        });
    // These three look up more names in the same view, so they must run before the check below for
    // a missing one to be reported.
    FillPalette(scene, layout, view, driverRef);
    FillLevels(scene, layout, view, driverRef);
    WireHold(view, driverRef, layout);
    if (!view.Ok()) {
        error = view.Error();
        return nullptr;
    }
    canvas->UpdateLayout();
    return canvas;
}

} // namespace jm
