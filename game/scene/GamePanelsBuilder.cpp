#include "game/scene/GamePanelsBuilder.h"

#include "engine/anim/Animator.h"
#include "engine/core/GameObject.h"
#include "engine/core/Scene.h"
#include "engine/core/Transform.h"
#include "engine/render/Sprite.h"
#include "engine/render/Texture.h"
#include "engine/ui/Button.h"
#include "engine/ui/EventTrigger.h"
#include "engine/ui/LayoutGroup.h"
#include "engine/ui/RectMask2D.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/ScrollRect.h"
#include "engine/ui/Text.h"
#include "engine/ui/UiImage.h"
#include "game/level/BoxController.h"
#include "game/level/Joystick.h"
#include "game/result/UI_Panel_LevelEnd.h"
#include "game/scene/GameScene.h"
#include "game/scene/WorldBuilder.h"
#include "game/ui/GamePanelController.h"
#include "game/ui/ItemColorDisplayer.h"
#include "game/ui/UIController.h"

#include <algorithm>
#include <cmath>

namespace jm {

namespace {

constexpr Color Ink{0.30f, 0.22f, 0.36f, 1};
constexpr Color Paper{1.0f, 0.99f, 0.97f, 1};
constexpr Color Coral{0.98f, 0.47f, 0.50f, 1};
constexpr Color Mint{0.30f, 0.78f, 0.62f, 1};
constexpr Color Sky{0.40f, 0.64f, 0.97f, 1};
constexpr Color Sun{1.0f, 0.78f, 0.25f, 1};
constexpr Color Shade{0.20f, 0.10f, 0.25f, 0.22f};

Color Lighter(Color c, float t) {
    return Lerp(c, Color::White(), t);
}

// Building blocks of the screens.
struct Ui {
    Scene& scene;

    RectTransform* Node(const char* name, RectTransform* parent, Vector2 anchor, Vector2 size,
                        Vector2 pos = {0, 0}) {
        RectTransform* rt = CreateUiObject(scene, name, parent);
        rt->Place(anchor, size, pos);
        return rt;
    }
    RectTransform* Fill(const char* name, RectTransform* parent, float l = 0, float b = 0, float r = 0,
                        float t = 0) {
        RectTransform* rt = CreateUiObject(scene, name, parent);
        rt->Stretch(l, b, r, t);
        return rt;
    }
    UiImage* Shape(RectTransform* rt, ImageShape shape, Color color, float radius = 0, bool hits = false) {
        auto* img = rt->GetGameObject().AddComponent<UiImage>();
        img->shape = shape;
        img->cornerRadius = radius;
        img->color = color;
        img->raycastTarget = hits;
        return img;
    }
    void Shadow(RectTransform* parent, ImageShape shape, float radius, float offset = 10, float blur = 26) {
        RectTransform* rt = Fill("Shadow", parent, -blur * 0.25f, -blur * 0.25f - offset, -blur * 0.25f,
                                 -blur * 0.25f + offset);
        Shape(rt, shape, Shade, radius)->softness = blur;
    }
    Text* Label(RectTransform* parent, const std::string& text, float size, Color color,
                TextAnchor align = TextAnchor::MiddleCenter) {
        RectTransform* rt = Fill("Label", parent);
        auto* t = rt->GetGameObject().AddComponent<Text>();
        t->SetText(text);
        t->fontSize = size;
        t->color = color;
        t->alignment = align;
        t->shrinkToFit = true;
        return t;
    }
    UiImage* Icon(RectTransform* parent, IconType icon, float size, Color color) {
        UiImage* img = Shape(Node("Icon", parent, {0.5f, 0.5f}, {size, size}), ImageShape::Icon, color);
        img->icon = icon;
        return img;
    }
    // A glossy face of `color` with a soft shadow, a lighter top and a bright rim.
    UiImage* Face(RectTransform* rt, ImageShape shape, Color color, float radius) {
        Shadow(rt, shape, radius, 8, 22);
        UiImage* img = Shape(Fill("Face", rt), shape, Lighter(color, 0.12f), radius, true);
        img->bottomColor = color;
        img->outlineWidth = 5;
        img->outlineColor = Lighter(color, 0.45f);
        return img;
    }
    Button* RoundButton(RectTransform* parent, Vector2 anchor, Vector2 pos, float d, Color color,
                        IconType icon) {
        RectTransform* rt = Node("RoundButton", parent, anchor, {d, d}, pos);
        UiImage* face = Face(rt, ImageShape::Circle, color, 0);
        Icon(RectOf(face->GetGameObject()), icon, d * 0.58f, Color::White());
        auto* b = rt->GetGameObject().AddComponent<Button>();
        b->targetGraphic = face;
        return b;
    }
    Button* PillButton(RectTransform* parent, Vector2 anchor, Vector2 pos, Vector2 size, Color color,
                       const std::string& text, IconType icon = IconType::None) {
        RectTransform* rt = Node("PillButton", parent, anchor, size, pos);
        UiImage* face = Face(rt, ImageShape::RoundedRect, color, size.y * 0.5f);
        RectTransform* f = RectOf(face->GetGameObject());
        if (icon != IconType::None) {
            RectTransform* i =
                Node("Icon", f, {0, 0.5f}, {size.y * 0.56f, size.y * 0.56f}, {size.y * 0.62f, 0});
            Shape(i, ImageShape::Icon, Color::White())->icon = icon;
            Label(Fill("Text", f, size.y * 0.9f, 0, size.y * 0.35f, 0), text, size.y * 0.44f, Color::White());
        } else {
            Label(f, text, size.y * 0.44f, Color::White());
        }
        auto* b = rt->GetGameObject().AddComponent<Button>();
        b->targetGraphic = face;
        return b;
    }
};

// The inject button's two pictures: a jelly drop on a glossy disc, raised at rest, pushed in when held.
std::shared_ptr<Sprite> InjectSprite(bool pressed) {
    constexpr int N = 192;
    auto texture = Texture2D::Create(N, N);
    std::vector<Color32> px(static_cast<std::size_t>(N) * N);
    const Color top = pressed ? Color(0.86f, 0.30f, 0.44f, 1) : Color(1.0f, 0.56f, 0.66f, 1);
    const Color bottom = pressed ? Color(0.72f, 0.22f, 0.36f, 1) : Color(0.93f, 0.33f, 0.48f, 1);
    for (int y = 0; y < N; ++y)
        for (int x = 0; x < N; ++x) {
            const float u = (static_cast<float>(x) + 0.5f) / N * 2 - 1,
                        v = (static_cast<float>(y) + 0.5f) / N * 2 - 1;
            const float r = std::sqrt(u * u + v * v);
            const float disc = std::clamp((0.98f - r) * N * 0.5f, 0.0f, 1.0f);
            Color c = Lerp(bottom, top, (v + 1) * 0.5f);
            const float rim = std::clamp(1.0f - std::abs(r - 0.9f) * 18.0f, 0.0f, 1.0f);
            c = Lerp(c, Color::White(), 0.35f * rim);
            // The drop: a circle below, a point above (distance to a rounded cone).
            const float du = u, dv = v + (pressed ? 0.14f : 0.1f);
            const float body = std::sqrt(du * du + dv * dv) - 0.34f;
            const float cone = std::abs(du) - (0.34f - (dv)*0.58f);
            const float drop = dv > 0 ? std::max(std::min(body, cone), dv - 0.58f) : body;
            const float inDrop = std::clamp(-drop * N * 0.5f, 0.0f, 1.0f);
            c = Lerp(c, Color::White(), inDrop * 0.95f);
            const float shine = std::clamp(1.0f - std::hypot(du + 0.13f, dv - 0.02f) / 0.09f, 0.0f, 1.0f);
            c = Lerp(c, top, shine * inDrop * 0.8f);
            c.a = disc;
            px[static_cast<std::size_t>(y) * N + x] = ToColor32(c);
        }
    texture->SetPixels32(px);
    texture->Apply();
    return Sprite::Create(texture);
}

// A palette entry template: a frame (tinted when selected) around a round swatch.
Prefab<ItemColorDisplayer> PaletteEntryTemplate(GameAssets& assets) {
    return Prefab<ItemColorDisplayer>([&assets](Scene& scene, Transform* parent) {
        Ui ui{scene};
        RectTransform* rt =
            CreateUiObject(scene, "ColorEntry", parent ? RectOf(parent->GetGameObject()) : nullptr);
        rt->Place({0.5f, 0.5f}, {132, 132});
        UiImage* frame = ui.Shape(rt, ImageShape::Circle, Color(1, 1, 1, 0), 0, true);
        RectTransform* swatchRt = ui.Fill("Swatch", rt, 14, 14, 14, 14);
        ui.Shadow(swatchRt, ImageShape::Circle, 0, 4, 12);
        UiImage* swatch = ui.Shape(ui.Fill("Dot", swatchRt), ImageShape::Circle, Color::White());
        swatch->outlineWidth = 4;
        swatch->outlineColor = Color(1, 1, 1, 0.6f);
        auto* entry = rt->GetGameObject().AddComponent<ItemColorDisplayer>();
        auto* button = rt->GetGameObject().AddComponent<Button>();
        button->targetGraphic = frame;
        button->pressedScale = 0.9f;
        entry->dependencyContainerSO = &assets.dependencyContainer;
        entry->colorsStorageSO = &assets.colorsStorage;
        entry->colorButton = button;
        entry->colorImage = swatch;
        entry->imageContainer = frame;
        entry->rect = rt;
        entry->defGlovColor = Color(1, 1, 1, 0);
        return entry;
    });
}

GamePanelController* BuildGamePanel(Ui& ui, GameAssets& assets, RectTransform* canvas, Joystick* stick) {
    Scene& scene = ui.scene;
    RectTransform* root = ui.Fill("GamePanel", canvas);
    auto* panel = root->GetGameObject().AddComponent<GamePanelController>();
    RectTransform* container = ui.Fill("Container", root);
    panel->dependencyContainerSO = &assets.dependencyContainer;
    panel->levelStorageSO = &assets.levelStorage;
    panel->gameStorageSO = &assets.gameStorage;
    panel->colorsStorageSO = &assets.colorsStorage;
    panel->panelContainer = &container->GetGameObject();
    if (stick) panel->syringeMoverPanel = RectOf(stick->GetGameObject());

    // Top bar: home, the level number, refresh.
    panel->homeButton = ui.RoundButton(container, {0, 1}, {104, -104}, 128, Sky, IconType::Home);
    panel->refreshButton = ui.RoundButton(container, {1, 1}, {-104, -104}, 128, Sun, IconType::Refresh);
    RectTransform* badge = ui.Node("LevelBadge", container, {0.5f, 1}, {380, 112}, {0, -104});
    ui.Shadow(badge, ImageShape::RoundedRect, 56, 6, 20);
    UiImage* badgeFace = ui.Shape(ui.Fill("Face", badge), ImageShape::RoundedRect, Paper, 56);
    badgeFace->outlineWidth = 5;
    badgeFace->outlineColor = Color(0.95f, 0.88f, 0.92f, 1);
    panel->levelText = ui.Label(RectOf(badgeFace->GetGameObject()), "Level 1", 58, Ink);
    panel->levelNumberFormat = "Level {0}";

    // The example picture, pinned under the refresh button.
    RectTransform* example = ui.Node("Example", container, {1, 1}, {236, 272}, {-150, -312});
    example->GetTransform().SetLocalEulerAngles({0, 0, -3});
    ui.Shadow(example, ImageShape::RoundedRect, 28, 8, 24);
    ui.Shape(ui.Fill("Card", example), ImageShape::RoundedRect, Paper, 28);
    UiImage* exampleImage =
        ui.Shape(ui.Fill("Picture", example, 14, 52, 14, 14), ImageShape::RoundedRect, Color::White(), 16);
    exampleImage->preserveAspect = true;
    ui.Label(ui.Node("Caption", example, {0.5f, 0}, {200, 44}, {0, 28}), "Goal", 32, Ink);
    panel->exampleRect = example;
    panel->exampleImage = exampleImage;

    // Finish: a big green pill under the level number, shown once every piece has colour.
    panel->finishLevelButton =
        ui.PillButton(container, {0.5f, 1}, {0, -270}, {400, 130}, Mint, "Finish", IconType::Check);

    // The palette strip along the bottom edge.
    RectTransform* strip = ui.Node("Palette", container, {0.5f, 0}, {1010, 212}, {0, 140});
    ui.Shadow(strip, ImageShape::RoundedRect, 60, 8, 26);
    UiImage* stripFace =
        ui.Shape(ui.Fill("Face", strip), ImageShape::RoundedRect, Color(1, 1, 1, 0.94f), 60, true);
    stripFace->outlineWidth = 5;
    stripFace->outlineColor = Color(0.96f, 0.9f, 0.94f, 1);
    RectTransform* view = ui.Fill("Viewport", strip, 24, 0, 24, 0);
    ui.Shape(view, ImageShape::Rect, Color(1, 1, 1, 0), 0, true); // takes the drags between the swatches
    view->GetGameObject().AddComponent<RectMask2D>();
    RectTransform* content = CreateUiObject(scene, "Content", view);
    content->SetAnchors({0, 0}, {0, 1});
    content->SetPivot({0, 0.5f});
    content->SetSizeDelta({100, 0});
    content->SetAnchoredPosition({0, 0});
    auto* row = content->GetGameObject().AddComponent<HorizontalLayoutGroup>();
    row->spacing = 18;
    row->padding = {24, 24, 0, 0};
    row->childAlignment = TextAnchor::MiddleLeft;
    auto* fit = content->GetGameObject().AddComponent<ContentSizeFitter>();
    fit->fitWidth = true;
    fit->fitHeight = false;
    auto* scroll = view->GetGameObject().AddComponent<ScrollRect>();
    scroll->content = content;
    scroll->vertical = false;
    panel->colorsRect = strip;
    panel->shopScrollRect = scroll;
    panel->colorsParent = content;
    panel->gridParrent = content;
    panel->colorDisplayerTemplate = PaletteEntryTemplate(assets);

    // The inject button: held to press jelly out of the syringe.
    RectTransform* inject = ui.Node("InjectButton", container, {1, 0}, {250, 250}, {-170, 420});
    ui.Shadow(inject, ImageShape::Circle, 0, 10, 30);
    UiImage* injectImage = ui.Shape(ui.Fill("Face", inject), ImageShape::Circle, Color::White(), 0, true);
    panel->colorButtonNotPressed = InjectSprite(false);
    panel->colorButtonPressed = InjectSprite(true);
    injectImage->SetSprite(panel->colorButtonNotPressed);
    panel->setColorButton = inject->GetGameObject().AddComponent<EventTrigger>();
    panel->setColorImage = injectImage;

    container->GetGameObject().SetActive(false);
    return panel;
}

UI_Panel_LevelEnd* BuildLevelEndPanel(Ui& ui, GameAssets& assets, RectTransform* canvas) {
    RectTransform* root = ui.Fill("LevelEndPanel", canvas);
    auto* panel = root->GetGameObject().AddComponent<UI_Panel_LevelEnd>();
    RectTransform* container = ui.Fill("Container", root);
    panel->panelContainer = &container->GetGameObject();
    panel->levelStorageSO = &assets.levelStorage;
    panel->dependencyContainerSO = &assets.dependencyContainer;
    panel->playerStorageSO = &assets.playerStorage;
    panel->gameStorageSO = &assets.gameStorage;

    // A soft veil over the table, and the card.
    UiImage* veil = ui.Shape(ui.Fill("Veil", container, -400, -400, -400, -400), ImageShape::Rect,
                             Color(0.99f, 0.86f, 0.80f, 0.86f), 0, true);
    veil->bottomColor = Color(0.93f, 0.80f, 0.96f, 0.9f);
    RectTransform* card = ui.Node("Card", container, {0.5f, 0.5f}, {960, 1240}, {0, 30});
    ui.Shadow(card, ImageShape::RoundedRect, 64, 14, 40);
    UiImage* face = ui.Shape(ui.Fill("Face", card), ImageShape::RoundedRect, Paper, 64, true);
    face->outlineWidth = 6;
    face->outlineColor = Color(1.0f, 0.92f, 0.88f, 1);
    RectTransform* f = RectOf(face->GetGameObject());
    ui.Label(ui.Node("Title", f, {0.5f, 1}, {820, 110}, {0, -110}), "Well done!", 92, Ink);

    // The stars.
    RectTransform* stars = ui.Node("Stars", f, {0.5f, 1}, {620, 200}, {0, -222});
    const float xs[] = {-200, 0, 200};
    const float sizes[] = {170, 210, 170};
    const float lifts[] = {-14, 10, -14};
    for (int i = 0; i < 3; ++i) {
        RectTransform* s = ui.Node("Star", stars, {0.5f, 0.5f}, {sizes[i], sizes[i]}, {xs[i], lifts[i]});
        s->GetTransform().SetLocalEulerAngles({0, 0, i == 0 ? 10.0f : i == 2 ? -10.0f : 0.0f});
        UiImage* star = ui.Shape(s, ImageShape::Star, Sun);
        star->starInnerRatio = 0.5f;
        star->outlineWidth = 6;
        star->outlineColor = Color(1.0f, 0.9f, 0.55f, 1);
        panel->starsList.emplace_back(star);
    }
    panel->starsContainer = stars;

    // The two pictures side by side.
    auto picture = [&](const char* name, float x, const char* caption, float tilt) {
        RectTransform* p = ui.Node(name, f, {0.5f, 1}, {370, 420}, {x, -448});
        p->GetTransform().SetLocalEulerAngles({0, 0, tilt});
        ui.Shadow(p, ImageShape::RoundedRect, 30, 8, 24);
        ui.Shape(ui.Fill("Card", p), ImageShape::RoundedRect, Color::White(), 30);
        UiImage* img = ui.Shape(ui.Fill("Picture", p, 20, 80, 20, 20), ImageShape::RoundedRect,
                                Color(0.97f, 0.95f, 0.93f, 1), 18);
        img->preserveAspect = true;
        ui.Label(ui.Node("Caption", p, {0.5f, 0}, {360, 60}, {0, 42}), caption, 42, Ink);
        return img;
    };
    panel->resultImage = picture("Result", -212, "Yours", -2.5f);
    panel->exampleImage = picture("Example", 212, "Goal", 2.5f);

    // The percentage and the back button.
    panel->percentText = ui.Label(ui.Node("Percent", f, {0.5f, 1}, {600, 150}, {0, -875}), "0%", 130, Coral);
    panel->format = "{0}%";
    panel->backButton = ui.PillButton(f, {0.5f, 0}, {0, 70}, {500, 140}, Coral, "Continue");

    container->GetGameObject().SetActive(false);
    return panel;
}

// The photo of the result: a white card with the picture and the level's name, in a layer of its
// own under the panels, with its show and join points.
struct PhotoObjects {
    GameObject* photo = nullptr;
    UiImage* picture = nullptr;
    Text* name = nullptr;
    GameObject* showPoint = nullptr;
    GameObject* joinPoint = nullptr;
};

PhotoObjects BuildPhoto(Ui& ui, RectTransform* canvas) {
    PhotoObjects out;
    RectTransform* layer = ui.Fill("PhotoLayer", canvas);
    RectTransform* show = ui.Node("PointShowPhoto", layer, {0.5f, 0.5f}, {10, 10}, {0, 80});
    show->GetTransform().SetLocalEulerAngles({0, 0, -4});
    RectTransform* join = ui.Node("PointJoinPhoto", layer, {0.5f, 0.5f}, {10, 10}, {0, 520});
    join->GetTransform().SetLocalEulerAngles({0, 0, 5});
    RectTransform* photo = ui.Node("Photo", layer, {0.5f, 0.5f}, {640, 760}, {0, 80});
    ui.Shadow(photo, ImageShape::RoundedRect, 22, 14, 40);
    ui.Shape(ui.Fill("Card", photo), ImageShape::RoundedRect, Color::White(), 22);
    out.picture = ui.Shape(ui.Fill("Picture", photo, 36, 160, 36, 36), ImageShape::RoundedRect,
                           Color(0.96f, 0.94f, 0.92f, 1), 10);
    out.picture->preserveAspect = true;
    out.name = ui.Label(ui.Node("LevelName", photo, {0.5f, 0}, {560, 100}, {0, 82}), "", 72, Ink);
    out.photo = &photo->GetGameObject();
    out.showPoint = &show->GetGameObject();
    out.joinPoint = &join->GetGameObject();
    return out;
}

// The box's animator: "Idle" leaves the lid on the table; "Open" lifts it, carries it over the
// mould and puts it on the box.
Animator* BuildBoxAnimator(GameObject& box, GameObject* lid) {
    auto* animator = box.AddComponent<Animator>();
    AnimationClip& idle = animator->AddState("Idle", 0.5f);
    AnimationClip& open = animator->AddState("Open", 1.6f);
    animator->AddTransition("Open", "Open");
    animator->AddTransition("Idle", "Idle");
    if (!lid) return animator;
    Transform& t = lid->GetTransform();
    t.SetParent(&box.GetTransform(), true);
    const Vector3 restPos = t.LocalPosition(), restEuler = t.LocalEulerAngles();
    idle.Track(*lid).Key(0, restPos, restEuler);
    const float onBox = world::BoxHeight - 0.05f;
    open.Track(*lid)
        .Key(0.0f, restPos, restEuler)
        .Key(0.45f, restPos + Vector3(0, 1.4f, -0.6f), restEuler + Vector3(-25, 0, 0))
        .Key(1.05f, Vector3(0, 1.1f, 0.2f), Vector3(8, 0, 0))
        .Key(1.35f, Vector3(0, onBox + 0.12f, 0), Vector3(0.0f))
        .Key(1.6f, Vector3(0, onBox, 0), Vector3(0.0f));
    return animator;
}

} // namespace

GamePanels BuildGamePanels(Scene& scene, GameAssets& assets, RectTransform* canvas, Joystick* stick,
                           const WorldObjects& world) {
    scene.BeginLoading();
    Ui ui{scene};
    GamePanels out;
    // The panel manager, enabled before the first request (the level start after loading).
    scene.CreateGameObject("UIController")->AddComponent<UIController>();
    const PhotoObjects photo = BuildPhoto(ui, canvas);
    out.gamePanel = BuildGamePanel(ui, assets, canvas, stick);
    out.levelEndPanel = BuildLevelEndPanel(ui, assets, canvas);

    if (GameObject* box = world.box) {
        Animator* animator = BuildBoxAnimator(*box, world.lid);
        auto* controller = box->AddComponent<BoxController>();
        controller->dependencyContainerSO = &assets.dependencyContainer;
        controller->photo = photo.photo;
        controller->photoImage = photo.picture;
        controller->animator = animator;
        controller->boxStartPosition = box->GetTransform().Position();
        controller->boxDonePosition = controller->boxStartPosition + Vector3(0, 0, 0.7f);
        controller->levelName = photo.name;
        controller->pointShowPhoto = photo.showPoint;
        controller->pointJoinPhoto = photo.joinPoint;
        out.box = controller;
    }
    scene.EndLoading();
    return out;
}

} // namespace jm
