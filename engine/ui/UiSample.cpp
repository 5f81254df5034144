#include "engine/ui/UiSample.h"

#include "engine/core/GameObject.h"
#include "engine/core/Scene.h"
#include "engine/core/Time.h"
#include "engine/ui/Button.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/EventTrigger.h"
#include "engine/ui/LayoutGroup.h"
#include "engine/ui/RectMask2D.h"
#include "engine/ui/ScrollRect.h"
#include "engine/ui/Slider.h"
#include "engine/ui/Text.h"
#include "engine/ui/Toggle.h"
#include "engine/ui/UiImage.h"

#include <cmath>
#include <cstdio>
#include <string>

namespace jm {
namespace {

// The game's soft palette.
constexpr Color Ink{0.31f, 0.25f, 0.40f, 1};
constexpr Color InkSoft{0.52f, 0.46f, 0.62f, 1};
constexpr Color Paper{1.0f, 0.99f, 0.98f, 0.96f};
constexpr Color Pink{0.98f, 0.47f, 0.62f, 1};
constexpr Color Mint{0.38f, 0.80f, 0.66f, 1};
constexpr Color Sky{0.42f, 0.66f, 0.98f, 1};
constexpr Color Sun{1.0f, 0.76f, 0.30f, 1};
constexpr Color Grape{0.66f, 0.52f, 0.95f, 1};
constexpr Color Track{0.90f, 0.87f, 0.93f, 1};
constexpr Color Shadow{0.30f, 0.18f, 0.40f, 0.16f};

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
    float period = 4.0f; // seconds per fill

    void Report(const std::string& what) {
        if (Text* t = status.Get()) t->SetText(what);
    }

    void Update() override {
        const float t = std::fmod(Time::GameTime(), period) / period;
        const float fill = std::min(1.0f, t * 1.25f);
        if (UiImage* f = loadingFill.Get()) f->fillAmount = fill;
        if (Text* l = loadingText.Get()) {
            char buf[32];
            std::snprintf(buf, sizeof buf, "Loading %d%%", static_cast<int>(fill * 100.0f + 0.5f));
            l->SetText(buf);
        }
        if (RectTransform* s = spinner.Get())
            s->GetTransform().SetLocalEulerAngles({0, 0, -Time::GameTime() * 40.0f});
    }
};

class Builder {
public:
    explicit Builder(Scene& s) : scene(s) {}

    // An element anchored at `anchor` of its parent with its centre `pos` away from it.
    RectTransform* Node(const char* name, RectTransform* parent, Vector2 anchor, Vector2 size,
                        Vector2 pos = {0, 0}) {
        RectTransform* rt = CreateUiObject(scene, name, parent);
        rt->Place(anchor, size);
        rt->SetPivot({0.5f, 0.5f});
        rt->SetAnchoredPosition(pos);
        return rt;
    }

    // A band across the parent, `top` below its upper edge, inset by `margin` on both sides.
    RectTransform* Band(const char* name, RectTransform* parent, float top, float height, float margin) {
        RectTransform* rt = CreateUiObject(scene, name, parent);
        rt->SetAnchors({0, 1}, {1, 1});
        rt->SetPivot({0.5f, 1});
        rt->SetSizeDelta({-2 * margin, height});
        rt->SetAnchoredPosition({0, -top});
        return rt;
    }

    UiImage* Shape(RectTransform* rt, ImageShape shape, Color color, float radius = 0) {
        auto* img = rt->GetGameObject().AddComponent<UiImage>();
        img->shape = shape;
        img->cornerRadius = radius;
        img->color = color;
        return img;
    }

    UiImage* Icon(RectTransform* parent, IconType icon, float size, Color color, Vector2 pos = {0, 0}) {
        RectTransform* rt = Node("Icon", parent, {0.5f, 0.5f}, {size, size}, pos);
        auto* img = rt->GetGameObject().AddComponent<UiImage>();
        img->SetIcon(icon);
        img->color = color;
        img->raycastTarget = false;
        return img;
    }

    Text* Label(RectTransform* parent, const std::string& text, float size, Color color,
                TextAnchor align = TextAnchor::MiddleCenter, FontWeight weight = FontWeight::Bold) {
        RectTransform* rt = CreateUiObject(scene, "Label", parent);
        rt->Stretch();
        auto* t = rt->GetGameObject().AddComponent<Text>();
        t->SetText(text);
        t->fontSize = size;
        t->color = color;
        t->alignment = align;
        t->font = Font::Default(weight);
        return t;
    }

    // A soft drop shadow behind a rounded rectangle of the parent's size.
    void DropShadow(RectTransform* parent, float radius, float offset = 10, float blur = 28) {
        RectTransform* rt = CreateUiObject(scene, "Shadow", parent);
        rt->Stretch(-blur * 0.25f, -blur * 0.25f - offset, -blur * 0.25f, -blur * 0.25f + offset);
        UiImage* img = Shape(rt, ImageShape::RoundedRect, Shadow, radius);
        img->softness = blur;
        img->raycastTarget = false;
    }

    RectTransform* Card(RectTransform* parent, float top, float height) {
        RectTransform* card = Band("Card", parent, top, height, 48);
        DropShadow(card, 48);
        RectTransform* face = CreateUiObject(scene, "Face", card);
        face->Stretch();
        Shape(face, ImageShape::RoundedRect, Paper, 48);
        return card;
    }

    Button* RoundButton(RectTransform* parent, Vector2 anchor, Vector2 pos, float d, Color color,
                        IconType icon, const char* report) {
        RectTransform* rt = Node("RoundButton", parent, anchor, {d, d}, pos);
        DropShadow(rt, d * 0.5f, 6, 18);
        RectTransform* face = CreateUiObject(scene, "Face", rt);
        face->Stretch();
        UiImage* img = Shape(face, ImageShape::Circle, color);
        img->bottomColor = Lerp(color, Color(0.7f * color.r, 0.7f * color.g, 0.7f * color.b, 1), 0.35f);
        img->outlineWidth = 5;
        img->outlineColor = Lighter(color, 0.45f);
        Icon(face, icon, d * 0.62f, Color::White());
        auto* b = rt->GetGameObject().AddComponent<Button>();
        b->targetGraphic = img;
        Wire(b, report);
        return b;
    }

    Button* PillButton(RectTransform* parent, Vector2 anchor, Vector2 pos, Vector2 size, Color color,
                       const char* text, const char* report) {
        RectTransform* rt = Node("PillButton", parent, anchor, size, pos);
        DropShadow(rt, size.y * 0.5f, 8, 22);
        RectTransform* face = CreateUiObject(scene, "Face", rt);
        face->Stretch();
        UiImage* img = Shape(face, ImageShape::RoundedRect, Lighter(color, 0.12f), size.y * 0.5f);
        img->bottomColor = color;
        img->outlineWidth = 5;
        img->outlineColor = Lighter(color, 0.4f);
        Label(face, text, size.y * 0.42f, Color::White());
        auto* b = rt->GetGameObject().AddComponent<Button>();
        b->targetGraphic = img;
        Wire(b, report);
        return b;
    }

    Toggle* Switch(RectTransform* parent, Vector2 anchor, Vector2 pos, const char* name) {
        RectTransform* rt = Node("Switch", parent, anchor, {150, 84}, pos);
        UiImage* trackImg = Shape(rt, ImageShape::RoundedRect, Mint, 42);
        RectTransform* knob = Node("Knob", rt, {0.5f, 0.5f}, {68, 68});
        DropShadow(knob, 34, 3, 10);
        RectTransform* knobFace = CreateUiObject(scene, "KnobFace", knob);
        knobFace->Stretch();
        Shape(knobFace, ImageShape::Circle, Color::White());
        UiImage* check = Icon(knobFace, IconType::Check, 40, Mint);
        auto* t = rt->GetGameObject().AddComponent<Toggle>();
        t->targetGraphic = trackImg;
        t->track = trackImg;
        t->trackOnColor = Mint;
        t->trackOffColor = Track;
        t->knob = knob;
        t->knobOffX = -33;
        t->knobOnX = 33;
        t->graphic = check;
        t->pressedScale = 0.96f;
        t->onValueChanged.RemoveAllListeners();
        t->onValueChanged.AddListener(
            [this, n = std::string(name)](bool on) { Say(n + (on ? " on" : " off")); });
        return t;
    }

    void Wire(Button* b, const char* report) {
        b->onClick.RemoveAllListeners();
        b->onClick.AddListener([this, r = std::string(report)] { Say(r); });
    }

    void Say(const std::string& what) {
        if (UiSampleDriver* d = driver.Get()) d->Report(what);
    }

    Scene& scene;
    Ref<UiSampleDriver> driver;
};

void BuildTopBar(Builder& b, RectTransform* root) {
    RectTransform* bar = b.Band("TopBar", root, 40, 130, 48);
    b.RoundButton(bar, {0, 0.5f}, {65, 0}, 120, Sky, IconType::BackArrow, "Back");
    b.RoundButton(bar, {1, 0.5f}, {-65, 0}, 120, Grape, IconType::Gear, "Settings");
    // Coin counter: a pill with a star badge.
    RectTransform* pill = b.Node("Coins", bar, {0.5f, 0.5f}, {330, 100});
    b.DropShadow(pill, 50, 6, 18);
    RectTransform* face = CreateUiObject(b.scene, "Face", pill);
    face->Stretch();
    b.Shape(face, ImageShape::RoundedRect, Paper, 50);
    RectTransform* badge = b.Node("Badge", face, {0, 0.5f}, {84, 84}, {50, 0});
    UiImage* badgeImg = b.Shape(badge, ImageShape::Circle, Sun);
    badgeImg->bottomColor = Color(0.98f, 0.60f, 0.22f, 1);
    b.Icon(badge, IconType::Star, 60, Color::White());
    RectTransform* amount = b.Node("Amount", face, {0, 0.5f}, {220, 100}, {205, 0});
    b.Label(amount, "1 250", 50, Ink);
}

void BuildTitle(Builder& b, RectTransform* root) {
    RectTransform* title = b.Band("Title", root, 200, 120, 48);
    b.Label(title, "Jelly Mould", 104, Ink);
    RectTransform* sub = b.Band("Subtitle", root, 320, 56, 48);
    b.Label(sub, "canvas toolkit sample", 40, InkSoft, TextAnchor::MiddleCenter, FontWeight::Regular);
}

void BuildControls(Builder& b, RectTransform* root, UiSampleDriver* driver) {
    RectTransform* card = b.Card(root, 410, 720);
    RectTransform* face = RectOf(card->GetTransform().GetChild(1)->GetGameObject());

    // Buttons: a primary pill and round icon buttons.
    b.PillButton(face, {0, 1}, {190, -90}, {300, 112}, Pink, "Play", "Play tapped");
    float x = 420;
    const struct {
        IconType icon;
        Color color;
        const char* report;
    } icons[] = {{IconType::Home, Sky, "Home"},
                 {IconType::Refresh, Mint, "Refresh"},
                 {IconType::Close, Pink, "Close"},
                 {IconType::Check, Sun, "Check"}};
    for (const auto& i : icons) {
        b.RoundButton(face, {0, 1}, {x, -90}, 100, i.color, i.icon, i.report);
        x += 118;
    }

    // Settings rows: icon, name, switch.
    const struct {
        IconType icon;
        Color color;
        const char* name;
    } rows[] = {{IconType::MusicNote, Pink, "Music"},
                {IconType::Speaker, Sky, "Sound"},
                {IconType::Vibration, Grape, "Vibration"}};
    float y = 205;
    for (const auto& r : rows) {
        RectTransform* row = b.Band("Row", face, y, 96, 40);
        RectTransform* badge = b.Node("Badge", row, {0, 0.5f}, {84, 84}, {42, 0});
        UiImage* bg = b.Shape(badge, ImageShape::RoundedRect, Lighter(r.color, 0.78f), 26);
        bg->raycastTarget = false;
        b.Icon(badge, r.icon, 58, r.color);
        RectTransform* name = b.Node("Name", row, {0, 0.5f}, {400, 96}, {310, 0});
        b.Label(name, r.name, 46, Ink, TextAnchor::MiddleLeft);
        Toggle* t = b.Switch(row, {1, 0.5f}, {-80, 0}, r.name);
        if (r.icon == IconType::Vibration) t->SetIsOnWithoutNotify(false);
        y += 110;
    }

    // Slider: a rounded track, a fill and a round handle.
    RectTransform* volume = b.Band("Volume", face, 545, 60, 40);
    RectTransform* vname = b.Node("Name", volume, {0, 0.5f}, {200, 60}, {100, 0});
    b.Label(vname, "Volume", 40, Ink, TextAnchor::MiddleLeft);
    RectTransform* sliderRt = CreateUiObject(b.scene, "Slider", volume);
    sliderRt->Stretch(220, 0, 20, 0);
    RectTransform* track = CreateUiObject(b.scene, "Track", sliderRt);
    track->Stretch(0, 12, 0, 12);
    b.Shape(track, ImageShape::RoundedRect, Track, 18);
    RectTransform* area = CreateUiObject(b.scene, "FillArea", sliderRt);
    area->Stretch(18, 12, 18, 12);
    RectTransform* fill = CreateUiObject(b.scene, "Fill", area);
    fill->Stretch(-18, 0, 0, 0);
    UiImage* fillImg = b.Shape(fill, ImageShape::RoundedRect, Sky, 18);
    fillImg->bottomColor = Lerp(Sky, Grape, 0.5f);
    RectTransform* handle = CreateUiObject(b.scene, "Handle", area);
    handle->SetAnchors({0, 0.5f}, {0, 0.5f});
    handle->SetSizeDelta({64, 0});
    handle->SetAnchoredPosition({0, 0});
    b.DropShadow(handle, 32, 3, 12);
    RectTransform* knob = CreateUiObject(b.scene, "Knob", handle);
    knob->Place({0.5f, 0.5f}, {64, 64});
    UiImage* knobImg = b.Shape(knob, ImageShape::Circle, Color::White());
    knobImg->outlineWidth = 8;
    knobImg->outlineColor = Sky;
    auto* slider = sliderRt->GetGameObject().AddComponent<Slider>();
    slider->fillRect = fill;
    slider->handleRect = handle;
    slider->targetGraphic = knobImg;
    slider->SetValue(0.65f);
    slider->onValueChanged.AddListener([&b](float v) {
        char buf[32];
        std::snprintf(buf, sizeof buf, "Volume %d%%", static_cast<int>(v * 100 + 0.5f));
        b.Say(buf);
    });

    // Loading bar: a filled image (fillAmount) in a track, with its label.
    RectTransform* loading = b.Band("Loading", face, 625, 70, 40);
    RectTransform* barBack = CreateUiObject(b.scene, "Bar", loading);
    barBack->Stretch(0, 10, 0, 10);
    b.Shape(barBack, ImageShape::RoundedRect, Track, 25);
    RectTransform* barFill = CreateUiObject(b.scene, "Fill", barBack);
    barFill->Stretch(6, 6, 6, 6);
    UiImage* barImg = b.Shape(barFill, ImageShape::RoundedRect, Lighter(Pink, 0.15f), 19);
    barImg->bottomColor = Pink;
    barImg->raycastTarget = false;
    driver->loadingFill = barImg;
    driver->loadingText = b.Label(barBack, "Loading", 30, Ink);
}

void BuildPalette(Builder& b, RectTransform* root) {
    RectTransform* card = b.Card(root, 1160, 180);
    RectTransform* face = RectOf(card->GetTransform().GetChild(1)->GetGameObject());
    RectTransform* view = CreateUiObject(b.scene, "Viewport", face);
    view->Stretch(24, 10, 24, 10);
    b.Shape(view, ImageShape::Rect, Color::Clear()); // takes the drags between the swatches
    view->GetGameObject().AddComponent<RectMask2D>();
    RectTransform* content = CreateUiObject(b.scene, "Content", view);
    content->SetAnchors({0, 0}, {0, 1});
    content->SetPivot({0, 0.5f});
    content->SetSizeDelta({100, 0});
    content->SetAnchoredPosition({0, 0});
    auto* row = content->GetGameObject().AddComponent<HorizontalLayoutGroup>();
    row->spacing = 22;
    row->padding = {16, 16, 0, 0};
    row->childAlignment = TextAnchor::MiddleLeft;
    auto* fit = content->GetGameObject().AddComponent<ContentSizeFitter>();
    fit->fitWidth = true;
    fit->fitHeight = false;
    const Color swatches[] = {Pink,
                              Sun,
                              Mint,
                              Sky,
                              Grape,
                              {0.96f, 0.42f, 0.36f, 1},
                              {0.55f, 0.85f, 0.36f, 1},
                              {0.99f, 0.62f, 0.80f, 1},
                              {0.36f, 0.80f, 0.90f, 1},
                              {0.80f, 0.58f, 0.40f, 1},
                              {0.98f, 0.86f, 0.40f, 1},
                              {0.52f, 0.46f, 0.86f, 1}};
    int i = 0;
    for (const Color& c : swatches) {
        RectTransform* s = b.Node("Swatch", content, {0.5f, 0.5f}, {124, 124});
        UiImage* ring = b.Shape(s, ImageShape::Ring, i == 0 ? Ink : Color(1, 1, 1, 0), 0);
        ring->ringThickness = 8;
        RectTransform* dot = CreateUiObject(b.scene, "Dot", s);
        dot->Stretch(16, 16, 16, 16);
        UiImage* img = b.Shape(dot, ImageShape::Circle, Lighter(c, 0.1f));
        img->bottomColor = c;
        auto* btn = s->GetGameObject().AddComponent<Button>();
        btn->targetGraphic = img;
        char name[32];
        std::snprintf(name, sizeof name, "Colour %d", ++i);
        b.Wire(btn, name);
    }
    auto* scroll = view->GetGameObject().AddComponent<ScrollRect>();
    scroll->content = content;
    scroll->vertical = false;
}

void BuildLevels(Builder& b, RectTransform* root) {
    // Fills the rest of the screen down to the hold button.
    RectTransform* card = CreateUiObject(b.scene, "Levels", root);
    card->Stretch(48, 270, 48, 1370);
    b.DropShadow(card, 48);
    RectTransform* face = CreateUiObject(b.scene, "Face", card);
    face->Stretch();
    b.Shape(face, ImageShape::RoundedRect, Paper, 48);
    RectTransform* view = CreateUiObject(b.scene, "Viewport", face);
    view->Stretch(20, 20, 20, 20);
    b.Shape(view, ImageShape::Rect, Color::Clear());
    view->GetGameObject().AddComponent<RectMask2D>();
    RectTransform* content = CreateUiObject(b.scene, "Grid", view);
    content->SetAnchors({0, 1}, {1, 1});
    content->SetPivot({0.5f, 1});
    content->SetSizeDelta({0, 100});
    content->SetAnchoredPosition({0, 0});
    auto* grid = content->GetGameObject().AddComponent<GridLayoutGroup>();
    grid->cellSize = {168, 168};
    grid->spacing = {22, 22};
    grid->padding = {10, 10, 14, 14};
    grid->childAlignment = TextAnchor::UpperCenter;
    content->GetGameObject().AddComponent<ContentSizeFitter>();
    const Color tints[] = {Pink, Sun, Mint, Sky, Grape};
    for (int i = 0; i < 20; ++i) {
        RectTransform* tile = b.Node("Level", content, {0.5f, 0.5f}, {168, 168});
        const Color c = tints[i % 5];
        UiImage* bg = b.Shape(tile, ImageShape::RoundedRect, Lighter(c, 0.55f), 36);
        bg->bottomColor = Lighter(c, 0.3f);
        bg->outlineWidth = 6;
        bg->outlineColor = i < 7 ? c : Color(1, 1, 1, 0.9f);
        if (i < 7) {
            // Played: stars.
            const int stars = 1 + (i * 2) % 3;
            for (int s = 0; s < 3; ++s) {
                RectTransform* star =
                    b.Node("Star", tile, {0.5f, 0.5f}, {52, 52}, {(s - 1) * 46.0f, s == 1 ? 6.0f : -4.0f});
                UiImage* img = b.Shape(star, ImageShape::Star, s < stars ? Sun : Color(1, 1, 1, 0.7f));
                img->starInnerRatio = 0.48f;
                img->raycastTarget = false;
            }
        } else {
            char num[8];
            std::snprintf(num, sizeof num, "%d", i + 1);
            b.Label(tile, num, 64, Ink);
        }
        auto* btn = tile->GetGameObject().AddComponent<Button>();
        btn->targetGraphic = bg;
        char name[32];
        std::snprintf(name, sizeof name, "Level %d", i + 1);
        b.Wire(btn, name);
    }
    auto* scroll = view->GetGameObject().AddComponent<ScrollRect>();
    scroll->content = content;
    scroll->horizontal = false;
}

void BuildFooter(Builder& b, RectTransform* root, UiSampleDriver* driver) {
    // The hold button (an event trigger with press and release), shapes, and the status line.
    RectTransform* hold = b.Node("Hold", root, {0.5f, 0}, {190, 190}, {0, 160});
    b.DropShadow(hold, 100, 8, 26);
    RectTransform* face = CreateUiObject(b.scene, "Face", hold);
    face->Stretch();
    UiImage* img = b.Shape(face, ImageShape::Circle, Lighter(Mint, 0.1f));
    img->bottomColor = Mint;
    img->outlineWidth = 10;
    img->outlineColor = Lighter(Mint, 0.5f);
    RectTransform* ring = CreateUiObject(b.scene, "Spinner", face);
    ring->Stretch(26, 26, 26, 26);
    UiImage* ringImg = b.Shape(ring, ImageShape::Ring, Color(1, 1, 1, 0.55f));
    ringImg->ringThickness = 10;
    ringImg->fillAmount = 0.5f;
    ringImg->raycastTarget = false;
    driver->spinner = ring;
    RectTransform* labelRt = b.Node("Label", face, {0.5f, 0.5f}, {180, 80});
    b.Label(labelRt, "Hold", 46, Color::White());
    auto* trigger = hold->GetGameObject().AddComponent<EventTrigger>();
    trigger->Triggers().clear();
    Ref<UiImage> faceRef(img);
    trigger->AddEntry(EventTriggerType::PointerDown, [&b, faceRef](const UiPointerEventData&) {
        if (UiImage* i = faceRef.Get()) i->color = Lighter(Pink, 0.1f), i->bottomColor = Pink;
        b.Say("Injecting...");
    });
    trigger->AddEntry(EventTriggerType::PointerUp, [&b, faceRef](const UiPointerEventData&) {
        if (UiImage* i = faceRef.Get()) i->color = Lighter(Mint, 0.1f), i->bottomColor = Mint;
        b.Say("Released");
    });

    const struct {
        ImageShape shape;
        Color color;
        float x;
    } shapes[] = {{ImageShape::Star, Sun, -380},
                  {ImageShape::Ring, Grape, -250},
                  {ImageShape::Circle, Sky, 250},
                  {ImageShape::RoundedRect, Pink, 380}};
    for (const auto& s : shapes) {
        RectTransform* rt = b.Node("Shape", root, {0.5f, 0}, {96, 96}, {s.x, 160});
        UiImage* si = b.Shape(rt, s.shape, s.color, 28);
        si->ringThickness = 18;
        si->outlineWidth = s.shape == ImageShape::Circle ? 8 : 0;
        si->outlineColor = Color::White();
        si->raycastTarget = false;
    }

    RectTransform* status = b.Node("Status", root, {0.5f, 0}, {900, 60}, {0, 34});
    Text* t = b.Label(status, "Tap, drag and hold anything", 36, InkSoft, TextAnchor::MiddleCenter,
                      FontWeight::Regular);
    driver->status = t;
}

} // namespace

Canvas* BuildUiSample(Scene& scene) {
    GameObject* go = scene.CreateGameObject("UiSample");
    auto* canvas = go->AddComponent<Canvas>();
    canvas->screenMatchMode = ScreenMatchMode::Expand; // the whole 1080 x 1920 layout fits any shape
    canvas->UpdateLayout();
    RectTransform* root = canvas->Rect();
    // The builder lives as long as the sample's listeners: it is owned by the driver component.
    auto* driver = go->AddComponent<UiSampleDriver>();
    auto* builder = new Builder(scene);
    builder->driver = driver;
    struct Holder final : Component {
        std::unique_ptr<Builder> builder;
    };
    go->AddComponent<Holder>()->builder.reset(builder);
    Builder& b = *builder;

    RectTransform* bg = CreateUiObject(scene, "Background", root);
    bg->Stretch();
    UiImage* bgImg = b.Shape(bg, ImageShape::Rect, Color(1.0f, 0.90f, 0.84f, 1));
    bgImg->bottomColor = Color(0.84f, 0.82f, 0.99f, 1);
    bgImg->raycastTarget = false;
    // Soft bubbles.
    const struct {
        Vector2 anchor, pos;
        float d;
        Color c;
    } bubbles[] = {{{0, 1}, {60, -300}, 380, {1, 1, 1, 0.35f}},
                   {{1, 1}, {-40, -700}, 300, {1, 0.8f, 0.9f, 0.35f}},
                   {{0, 0}, {120, 420}, 420, {1, 1, 1, 0.3f}},
                   {{1, 0}, {-90, 200}, 260, {0.8f, 0.9f, 1, 0.4f}}};
    for (const auto& bb : bubbles) {
        RectTransform* rt = b.Node("Bubble", bg, bb.anchor, {bb.d, bb.d}, bb.pos);
        UiImage* img = b.Shape(rt, ImageShape::Circle, bb.c);
        img->softness = 40;
        img->raycastTarget = false;
    }

    BuildTopBar(b, root);
    BuildTitle(b, root);
    BuildControls(b, root, driver);
    BuildPalette(b, root);
    BuildLevels(b, root);
    BuildFooter(b, root, driver);
    canvas->UpdateLayout();
    return canvas;
}

} // namespace jm
