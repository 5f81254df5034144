/*
 * Builds the level's UI from three loaded layouts and hands the wired controllers back in one
 * struct. BuildGamePanels checks that the layouts exist, then creates the panel manager, the photo
 * layer, the game panel, the result panel and, when the world has a box, the box's controller with
 * its lid animation. Each builder follows the same path: add the controller, instantiate the
 * layout, fill the controller's fields by element name, then report the first name that failed to
 * bind. A failed binding is logged and building goes on, so the log is where a renamed layout
 * element shows up.
 */
#include "game/scene/GamePanelsBuilder.h"

#include "engine/anim/Animator.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Scene.h"
#include "engine/core/Transform.h"
#include "engine/render/Sprite.h"
#include "engine/render/Texture.h"
#include "engine/ui/Button.h"
#include "engine/ui/EventTrigger.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/ScrollRect.h"
#include "engine/ui/Text.h"
#include "engine/ui/UiBuilder.h"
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

// Reports a view's first binding failure.
void Checked(const UiView& view) {
    // Call this after the last Get on the view, because a failed Get is recorded in the view and a
    // check made earlier would miss it.
    if (!view.Ok()) Log::Error("ui: %s", view.Error().c_str());
}

// A full-screen holder for one panel: the controller lives on it, the layout's tree under it.
GameObject* Holder(Scene& scene, RectTransform* canvas, const char* name) {
    RectTransform* rt = CreateUiObject(scene, name, canvas);
    rt->Stretch();
    return &rt->GetGameObject();
}

// The inject button's two pictures: a jelly drop on a glossy disc, raised at rest, pushed in when held.
std::shared_ptr<Sprite> InjectSprite(bool pressed) {
    // The picture is computed per pixel in a square running from -1 to 1 on both axes, so one unit
    // is N / 2 = 96 pixels. Row 0 is v near -1 and takes the bottom colour.
    constexpr int N = 192;
    auto texture = Texture2D::Create(N, N);
    std::vector<Color32> px(static_cast<std::size_t>(N) * N);
    const Color top = pressed ? Color(0.86f, 0.30f, 0.44f, 1) : Color(1.0f, 0.56f, 0.66f, 1);
    const Color bottom = pressed ? Color(0.72f, 0.22f, 0.36f, 1) : Color(0.93f, 0.33f, 0.48f, 1);
    for (int y = 0; y < N; ++y)
        for (int x = 0; x < N; ++x) {
            // The half pixel samples pixel centres, which keeps the picture symmetric: x = 0 gives
            // about -0.995 and x = 191 about 0.995.
            const float u = (static_cast<float>(x) + 0.5f) / N * 2 - 1,
                        v = (static_cast<float>(y) + 0.5f) / N * 2 - 1;
            const float r = std::sqrt(u * u + v * v);
            // Distance to the disc's edge in pixels, clamped to 0..1, gives a one-pixel soft edge:
            // full up to r of about 0.97, gone at 0.98.
            const float disc = std::clamp((0.98f - r) * N * 0.5f, 0.0f, 1.0f);
            Color c = Lerp(bottom, top, (v + 1) * 0.5f);
            // A light ring that peaks at r = 0.9 and fades out 1/18 (about 0.056) to either side,
            // so it ends inside the disc's edge.
            const float rim = std::clamp(1.0f - std::abs(r - 0.9f) * 18.0f, 0.0f, 1.0f);
            c = Lerp(c, Color::White(), 0.35f * rim);
            // The drop: a circle below, a point above (distance to a rounded cone).
            const float du = u, dv = v + (pressed ? 0.14f : 0.1f);
            // Negative inside the shape, positive outside, as are the two values that follow.
            const float body = std::sqrt(du * du + dv * dv) - 0.34f;
            // The half width is 0.34 at dv = 0 and shrinks by 0.58 per unit of height, so at dv =
            // 0.58 only about 0.004 is left.
            const float cone = std::abs(du) - (0.34f - (dv)*0.58f);
            // min joins circle and cone, and max cuts the tip off at dv = 0.58. Below dv = 0 the
            // circle is used alone, since the cone keeps widening downwards.
            const float drop = dv > 0 ? std::max(std::min(body, cone), dv - 0.58f) : body;
            const float inDrop = std::clamp(-drop * N * 0.5f, 0.0f, 1.0f);
            c = Lerp(c, Color::White(), inDrop * 0.95f);
            // A small spot of radius 0.09, up and to the left of the drop's centre; multiplying by
            // inDrop below keeps it within the drop.
            const float shine = std::clamp(1.0f - std::hypot(du + 0.13f, dv - 0.02f) / 0.09f, 0.0f, 1.0f);
            c = Lerp(c, top, shine * inDrop * 0.8f);
            // Alpha is written last so that the colour blends above cannot alter the disc's
            // coverage.
            c.a = disc;
            px[static_cast<std::size_t>(y) * N + x] = ToColor32(c);
        }
    texture->SetPixels32(px);
    texture->Apply();
    return Sprite::Create(texture);
}

// One palette entry from the layout's "colorEntry" template; error (when given) receives the first
// binding failure.
ItemColorDisplayer* BuildPaletteEntry(Scene& scene, Transform* parent, const UiLayout& layout,
                                      GameAssets& assets, std::string* error) {
    UiView entry = UiBuilder::Instantiate(scene, parent ? RectOf(parent->GetGameObject()) : nullptr, layout,
                                          "colorEntry");
    // Without a root there is nothing to attach the component to, so this is the one failure that
    // returns null.
    if (!entry.Root()) {
        if (error) *error = entry.Error();
        return nullptr;
    }
    auto* d = entry.Root()->GetGameObject().AddComponent<ItemColorDisplayer>();
    d->dependencyContainerSO = &assets.dependencyContainer;
    d->colorsStorageSO = &assets.colorsStorage;
    d->colorButton = entry.Get<Button>("colorButton");
    d->colorImage = entry.Get<UiImage>("colorImage");
    // The container image is the image on the button's own element, hence the same name as for
    // colorButton.
    d->imageContainer = entry.Get<UiImage>("colorButton");
    d->rect = entry.Root();
    d->defGlovColor = Color(1, 1, 1, 0);
    // An entry with a failed binding is still returned, so callers must look at error and not only
    // at the pointer. On success error is left untouched and must start out empty.
    if (error && !entry.Ok()) *error = entry.Error();
    return d;
}

// Takes the layout as a shared pointer, unlike the result panel, because the palette template
// keeps it for entries made long after this call.
GamePanelController* BuildGamePanel(Scene& scene, GameAssets& assets, RectTransform* canvas, Joystick* stick,
                                    std::shared_ptr<const UiLayout> layout) {
    GameObject* holder = Holder(scene, canvas, "GamePanel");
    auto* panel = holder->AddComponent<GamePanelController>();
    UiView view = UiBuilder::Build(scene, RectOf(*holder), *layout);
    panel->dependencyContainerSO = &assets.dependencyContainer;
    panel->levelStorageSO = &assets.levelStorage;
    panel->gameStorageSO = &assets.gameStorage;
    panel->colorsStorageSO = &assets.colorsStorage;
    panel->panelContainer = view.Get<GameObject>("game");
    if (stick) panel->syringeMoverPanel = RectOf(stick->GetGameObject());
    panel->homeButton = view.Get<Button>("homeButton");
    panel->refreshButton = view.Get<Button>("refreshButton");
    panel->levelText = view.Get<Text>("levelText");
    panel->levelNumberFormat = "Level {0}";
    panel->exampleRect = view.Get<RectTransform>("exampleRect");
    panel->exampleImage = view.Get<UiImage>("exampleImage");
    panel->finishLevelButton = view.Get<Button>("finishLevelButton");
    panel->colorsRect = view.Get<RectTransform>("colorsRect");
    panel->shopScrollRect = view.Get<ScrollRect>("shopScrollRect");
    panel->colorsParent = view.Get<RectTransform>("colorsParent");
    panel->gridParrent = view.Get<RectTransform>("colorsParent");
    panel->setColorButton = view.Get<EventTrigger>("setColorButton");
    panel->setColorImage = view.Get<UiImage>("setColorImage");
    panel->colorButtonNotPressed = InjectSprite(false);
    panel->colorButtonPressed = InjectSprite(true);
    // Shows the raised picture from the start; the image is null when its binding failed.
    if (UiImage* inject = panel->setColorImage.Get()) inject->SetSprite(panel->colorButtonNotPressed);
    Checked(view);

    // The entry template, checked once now: a clone that binds badly would fail every time.
    std::string error;
    // The probe has no parent and is destroyed at once. Its error is tested separately because a
    // probe can exist and still have a bad binding.
    if (ItemColorDisplayer* probe = BuildPaletteEntry(scene, nullptr, *layout, assets, &error))
        Destroy(&probe->GetGameObject());
    if (!error.empty()) Log::Error("ui: %s", error.c_str());
    // The layout is captured by value, which keeps it alive, but assets by reference, so assets
    // must outlive every use of this template. Errors are dropped here since the probe has already
    // reported them.
    panel->colorDisplayerTemplate =
        Prefab<ItemColorDisplayer>([layout, &assets](Scene& s, Transform* parent) {
            return BuildPaletteEntry(s, parent, *layout, assets, nullptr);
        });
    return panel;
}

UI_Panel_LevelEnd* BuildLevelEndPanel(Scene& scene, GameAssets& assets, RectTransform* canvas,
                                      const UiLayout& layout) {
    GameObject* holder = Holder(scene, canvas, "LevelEndPanel");
    auto* panel = holder->AddComponent<UI_Panel_LevelEnd>();
    UiView view = UiBuilder::Build(scene, RectOf(*holder), layout);
    panel->panelContainer = view.Get<GameObject>("levelEnd");
    panel->levelStorageSO = &assets.levelStorage;
    panel->dependencyContainerSO = &assets.dependencyContainer;
    panel->playerStorageSO = &assets.playerStorage;
    panel->gameStorageSO = &assets.gameStorage;
    panel->starsContainer = view.Get<RectTransform>("starsContainer");
    for (const char* star : {"star1", "star2", "star3"})
        panel->starsList.emplace_back(view.Get<UiImage>(star));
    panel->resultImage = view.Get<UiImage>("resultImage");
    panel->exampleImage = view.Get<UiImage>("exampleImage");
    panel->percentText = view.Get<Text>("percentText");
    panel->format = "{0}%";
    panel->backButton = view.Get<Button>("backButton");
    Checked(view);
    return panel;
}

// The box's animator: "Idle" leaves the lid on the table; "Open" lifts it, carries it over the
// mould and puts it on the box.
Animator* BuildBoxAnimator(GameObject& box, GameObject* lid) {
    auto* animator = box.AddComponent<Animator>();
    AnimationClip& idle = animator->AddState("Idle", 0.5f);
    AnimationClip& open = animator->AddState("Open", 1.6f);
    animator->AddTransition("Open", "Open");
    animator->AddTransition("Idle", "Idle");
    // Without a lid both states still exist, just with no tracks, so the controller can be given
    // an animator either way.
    if (!lid) return animator;
    Transform& t = lid->GetTransform();
    // Reparent before reading the rest pose: the keys are in the box's local space, and values
    // read earlier would be relative to the old parent.
    t.SetParent(&box.GetTransform(), true);
    const Vector3 restPos = t.LocalPosition(), restEuler = t.LocalEulerAngles();
    idle.Track(*lid).Key(0, restPos, restEuler);
    const float onBox = world::BoxHeight - 0.05f;
    // The first two keys are relative to the rest pose, the later ones fixed in box space, so the
    // lid ends on the box wherever it lay. From 1.35 s it sinks straight down by 0.12, and the
    // last key falls on the state's length of 1.6 s.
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
    // Returned as it is when a layout is missing, so callers must cope with panels that were not
    // filled in.
    GamePanels out;
    for (const char* name : {"game", "levelend", "photo"})
        if (!assets.uiLayouts.count(name)) {
            Log::Error("ui: content/ui/%s.json is missing; the game panels are not built", name);
            return out;
        }
    // Opened only after the layout check, so the early return cannot leave loading unfinished.
    // Components are added first and get their fields afterwards, all before EndLoading.
    scene.BeginLoading();
    // The panel manager, enabled before the first request (the level start after loading).
    scene.CreateGameObject("UIController")->AddComponent<UIController>();
    // The photo of the result, in a layer of its own under the panels, with its show and join points.
    UiView photo = UiBuilder::Build(scene, canvas, *assets.uiLayouts.at("photo"));
    out.gamePanel = BuildGamePanel(scene, assets, canvas, stick, assets.uiLayouts.at("game"));
    out.levelEndPanel = BuildLevelEndPanel(scene, assets, canvas, *assets.uiLayouts.at("levelend"));

    if (GameObject* box = world.box) {
        Animator* animator = BuildBoxAnimator(*box, world.lid);
        auto* controller = box->AddComponent<BoxController>();
        controller->dependencyContainerSO = &assets.dependencyContainer;
        controller->photo = photo.Get<GameObject>("photo");
        controller->photoImage = photo.Get<UiImage>("photoImage");
        controller->animator = animator;
        // The box must already stand in its place when the panels are built, because both end
        // points of its move derive from this position.
        controller->boxStartPosition = box->GetTransform().Position();
        controller->boxDonePosition = controller->boxStartPosition + Vector3(0, 0, 0.7f);
        controller->levelName = photo.Get<Text>("levelName");
        controller->pointShowPhoto = photo.Get<GameObject>("pointShowPhoto");
        controller->pointJoinPhoto = photo.Get<GameObject>("pointJoinPhoto");
        controller->photoFlightHeight = 1600.0f; // from the join point to above the top of the screen
        out.box = controller;
    }
    // Checked after the box block, since that is where the photo's elements are looked up.
    Checked(photo);
    scene.EndLoading();
    return out;
}

} // namespace jm
