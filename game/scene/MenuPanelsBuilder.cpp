/*
 * Turns parsed UI layouts into live panels. Each panel builder makes a full-screen holder, builds
 * the layout's tree under it, puts the controller on the holder and fills the controller's
 * pointers by widget name. A widget that does not bind does not stop a builder: the view keeps the
 * error, Checked logs it, and the result turns false while the panel stays in the scene. Level
 * entries and coins become prefabs whose closures share ownership of the layout. BuildMenuPanels
 * runs the builders in order and puts the info bar and the popup on a second canvas above the
 * given one.
 */
#include "game/scene/MenuPanelsBuilder.h"

#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Scene.h"
#include "engine/ui/Button.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/ScrollRect.h"
#include "engine/ui/Slider.h"
#include "engine/ui/Text.h"
#include "engine/ui/Toggle.h"
#include "engine/ui/UiBuilder.h"
#include "game/scene/GameScene.h"
#include "game/ui/BackKeyController.h"
#include "game/ui/InfoBarController.h"
#include "game/ui/LevelDisplayer.h"
#include "game/ui/MainPanelController.h"
#include "game/ui/PromoPanelController.h"
#include "game/ui/RatePopupController.h"
#include "game/ui/ThumbnailCache.h"

namespace jm {
namespace {

// Reports a view's binding failure once; true when every binding held.
bool Checked(const UiView& view) {
    if (view.Ok()) return true;
    Log::Error("ui: %s", view.Error().c_str());
    return false;
}

// A full-screen holder for one panel: the controller lives on it, the layout's tree under it.
GameObject* Holder(Scene& scene, Canvas& canvas, const char* name) {
    RectTransform* rt = CreateUiObject(scene, name, canvas.Rect());
    rt->Stretch();
    return &rt->GetGameObject();
}

// Takes the layout by plain reference because nothing made here keeps it. BuildMain and
// BuildInfoBar take a shared pointer instead, since their templates go on using the layout after
// the call.
bool BuildPromo(Scene& scene, Canvas& canvas, GameAssets& assets, const UiLayout& layout) {
    GameObject* holder = Holder(scene, canvas, "PromoPanel");
    UiView view = UiBuilder::Build(scene, RectOf(*holder), layout);
    // The scene's loading bracket is open, so the controller does not wake at AddComponent; the
    // fields below are filled before it does.
    auto* promo = holder->AddComponent<PromoPanelController>();
    promo->panelContainer = view.Get<GameObject>("promo");
    promo->playerStorageSO = &assets.playerStorage;
    promo->loadingSlider = view.Get<Slider>("loadingSlider");
    promo->buildVersionText = view.Get<Text>("buildVersionText");
    promo->fillingTime = assets.menuSettings.fillingTime;
    return Checked(view);
}

// Binds the level list and gives its controller the template for one level's entry. The result is
// false when either the panel or a trial entry fails to bind.
bool BuildMain(Scene& scene, Canvas& canvas, GameAssets& assets, std::shared_ptr<const UiLayout> layout) {
    GameObject* holder = Holder(scene, canvas, "MainPanel");
    UiView view = UiBuilder::Build(scene, RectOf(*holder), *layout);
    auto* main = holder->AddComponent<MainPanelController>();
    main->panelContainer = view.Get<GameObject>("main");
    main->dependencyContainerSO = &assets.dependencyContainer;
    main->playerStorageSO = &assets.playerStorage;
    main->levelStorageSO = &assets.levelStorage;
    main->levelsButton = view.Get<Button>("levelsButton");
    main->shopScrollRect = view.Get<ScrollRect>("shopScrollRect");
    main->gridParrent = view.Get<RectTransform>("gridParrent");
    main->thumbnails = assets.thumbnails;
    main->directStartLevel = &assets.directStartLevel;
    bool ok = Checked(view);

    // The entry template, checked once now: a clone that binds badly would fail every time.
    DependencyContainer* registry = &assets.dependencyContainer;
    // The closure captures these two addresses inside assets, so assets must stay where it is for
    // as long as entries are cloned.
    LevelStorage* levels = &assets.levelStorage;
    auto buildEntry = [layout, registry, levels](Scene& s, Transform* parent,
                                                 std::string* error) -> LevelDisplayer* {
        UiView entry = UiBuilder::Instantiate(s, parent ? RectOf(parent->GetGameObject()) : nullptr, *layout,
                                              "levelEntry");
        // Without a root there is no object to carry the displayer, so this is the one case that
        // returns null. A missing widget further down still yields a displayer, with the error
        // filled in.
        if (!entry.Root()) {
            if (error) *error = entry.Error();
            return nullptr;
        }
        auto* d = entry.Root()->GetGameObject().AddComponent<LevelDisplayer>();
        d->dependencyContainerSO = registry;
        d->levelStorageSO = levels;
        d->itemImage = entry.Get<UiImage>("itemImage");
        d->levelIndexText = entry.Get<Text>("levelIndexText");
        d->button = entry.Get<Button>("button");
        d->starsContainer = entry.Get<RectTransform>("starsContainer");
        // The list gets its three entries in this order, so index 0 is star1 and index 2 is star3.
        for (const char* star : {"star1", "star2", "star3"})
            d->starsList.emplace_back(entry.Get<UiImage>(star));
        d->borderImage = entry.Get<UiImage>("borderImage");
        // The two frame looks are widgets that serve only as style samples: their style is copied
        // into the displayer. A missing one leaves that field at its default.
        if (UiImage* look = entry.Get<UiImage>("playedFrameLook"))
            d->levelPlayedSprite = UiImageStyle::From(*look);
        if (UiImage* look = entry.Get<UiImage>("notPlayedFrameLook"))
            d->levelNotPlayedSprite = UiImageStyle::From(*look);
        // The string is written only on failure, so a caller that passes an empty one can read
        // "still empty" as success.
        if (error && !entry.Ok()) *error = entry.Error();
        return d;
    };
    std::string error;
    // The trial entry is a real object in the scene, built without a parent, so it is destroyed at
    // once. The string decides the outcome, not the pointer: an entry with a missing widget comes
    // back non-null and must be both destroyed and reported.
    if (LevelDisplayer* probe = buildEntry(scene, nullptr, &error)) Destroy(&probe->GetGameObject());
    if (!error.empty()) {
        Log::Error("ui: %s", error.c_str());
        ok = false;
    }
    // Clones pass no error string and so stay silent; the trial above has already reported what is
    // wrong with the template.
    main->levelTemplate = Prefab<LevelDisplayer>(
        [buildEntry](Scene& s, Transform* parent) { return buildEntry(s, parent, nullptr); });
    return ok;
}

// Returns the controller even when a widget is missing, so the back key can still be wired to it.
// Failures are merged into ok, which is never set back to true here.
InfoBarController* BuildInfoBar(Scene& scene, Canvas& canvas, GameAssets& assets,
                                std::shared_ptr<const UiLayout> layout, bool& ok) {
    GameObject* holder = Holder(scene, canvas, "InfoBar");
    UiView view = UiBuilder::Build(scene, RectOf(*holder), *layout);
    auto* bar = holder->AddComponent<InfoBarController>();
    bar->playerStorageSO = &assets.playerStorage;
    bar->gameStorageSO = &assets.gameStorage;
    bar->container = view.Get<GameObject>("container");
    bar->currencySoft = view.Get<Text>("currencySoft");
    bar->settingsButton = view.Get<Button>("settingsButton");
    bar->closeSettingsButton = view.Get<Button>("closeSettingsButton");
    bar->musicButton = view.Get<Toggle>("musicButton");
    bar->soundButton = view.Get<Toggle>("soundButton");
    bar->vibrationButton = view.Get<Toggle>("vibrationButton");
    bar->saveButton = view.Get<Button>("saveButton");
    bar->settingsPanel = view.Get<RectTransform>("settingsPanel");
    bar->settingsContainer = view.Get<RectTransform>("settingsContainer");
    bar->backgroundImage = view.Get<UiImage>("backgroundImage");
    bar->animContainer = view.Get<RectTransform>("animContainer");
    // The same rect is bound to both fields: the coin icon is the animation's target and also the
    // rect that shakes.
    bar->animTarget = view.Get<RectTransform>("coinIcon");
    bar->coinShakeRect = view.Get<RectTransform>("coinIcon");
    bar->animTemplate = Prefab<RectTransform>([layout](Scene& s, Transform* parent) {
        UiView coin =
            UiBuilder::Instantiate(s, parent ? RectOf(parent->GetGameObject()) : nullptr, *layout, "coin");
        return coin.Root();
    });
    // Finding the template by name is enough here, because a coin is used through its root alone
    // and binds no widgets. The level entry does bind some, hence its trial instance.
    if (!layout->Template("coin")) {
        Log::Error("ui: %s: the info bar needs the template \"coin\"", layout->FileName().c_str());
        ok = false;
    }
    // Checked stands first so that it runs and logs even when ok is already false; with the
    // operands swapped, the short circuit would swallow the message.
    ok = Checked(view) && ok;
    return bar;
}

// Same contract as BuildInfoBar: the controller is returned in any case, and ok only collects
// failures.
RatePopupController* BuildRatePopup(Scene& scene, Canvas& canvas, GameAssets& assets, const UiLayout& layout,
                                    bool& ok) {
    GameObject* holder = Holder(scene, canvas, "RateUsPopup");
    UiView view = UiBuilder::Build(scene, RectOf(*holder), layout);
    auto* popup = holder->AddComponent<RatePopupController>();
    popup->panelContainer = view.Get<GameObject>("rateUs");
    popup->playerStorageSO = &assets.playerStorage;
    popup->gameStorageSO = &assets.gameStorage;
    popup->goodButton = view.Get<Button>("goodButton");
    popup->notGoodButton = view.Get<Button>("notGoodButton");
    popup->closeButton = view.Get<Button>("closeButton");
    popup->packageIdentifier = assets.menuSettings.packageIdentifier;
    popup->storeUrl = assets.menuSettings.storeUrl;
    ok = Checked(view) && ok;
    return popup;
}

} // namespace

bool BuildMenuPanels(Scene& scene, Canvas& canvas, GameAssets& assets) {
    // All four layouts are looked up before anything is created, so a missing file leaves the
    // scene untouched and the at() calls below cannot throw.
    const char* files[] = {"promo", "main", "infobar", "rateus"};
    for (const char* name : files)
        if (!assets.uiLayouts.count(name)) {
            Log::Error("ui: content/ui/%s.json is missing; the menus are not built", name);
            return false;
        }
    // Must precede BuildMain, which copies this pointer into the controller. A cache that is
    // already there is kept.
    if (!assets.thumbnails) assets.thumbnails = std::make_shared<ThumbnailCache>();
    bool ok = BuildPromo(scene, canvas, assets, *assets.uiLayouts.at("promo"));
    // The call comes before "&& ok" so that the level list is built even when the loading screen
    // failed to bind.
    ok = BuildMain(scene, canvas, assets, assets.uiLayouts.at("main")) && ok;
    // Over every panel of the game canvas, on a canvas of their own: the info bar with its settings,
    // then the popup.
    GameObject* overlayObject = scene.CreateGameObject("MenuOverlayCanvas");
    overlayObject->AddComponent<RectTransform>();
    auto* overlay = overlayObject->AddComponent<Canvas>();
    // Relative to the game canvas: with that at order 0 the overlay gets 10, still below the
    // painter's tuning panel at 100.
    overlay->SetSortingOrder(canvas.SortingOrder() + 10);
    overlay->wideMatchWidthOrHeight = canvas.wideMatchWidthOrHeight;
    overlay->UpdateLayout();
    InfoBarController* bar = BuildInfoBar(scene, *overlay, assets, assets.uiLayouts.at("infobar"), ok);
    RatePopupController* popup = BuildRatePopup(scene, *overlay, assets, *assets.uiLayouts.at("rateus"), ok);
    auto* back = scene.CreateGameObject("BackKey")->AddComponent<BackKeyController>();
    back->infoBar = bar;
    back->ratePopup = popup;
    return ok;
}

} // namespace jm
