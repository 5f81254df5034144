// The menu panels as the game builds them from content/ui/: the start-up chain, the level list,
// the info bar and its settings, the rate-us popup and the back key.

#include "engine/core/Scene.h"
#include "engine/image/Png.h"
#include "engine/platform/BackKey.h"
#include "engine/platform/DataFolder.h"
#include "engine/platform/OpenUrl.h"
#include "engine/platform/Preferences.h"
#include "engine/render/Screen.h"
#include "engine/tween/TweenManager.h"
#include "engine/ui/Button.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Slider.h"
#include "engine/ui/Text.h"
#include "engine/ui/Toggle.h"
#include "engine/ui/UiInput.h"
#include "game/foundation/GameManager.h"
#include "game/result/ScreenshotController.h"
#include "game/scene/GameScene.h"
#include "game/scene/MenuPanelsBuilder.h"
#include "game/services/SoundManager.h"
#include "game/ui/InfoBarController.h"
#include "game/ui/LevelDisplayer.h"
#include "game/ui/MainPanelController.h"
#include "game/ui/PromoPanelController.h"
#include "game/ui/RatePopupController.h"
#include "game/ui/ThumbnailCache.h"
#include "game/ui/UIController.h"
#include "support/SafeArea.h"
#include "support/TempDir.h"
#include "support/TestLoop.h"

#include <chrono>
#include <cstdlib>
#include <gtest/gtest.h>
#include <iterator>
#include <utility>

namespace jm {
namespace {

// At 0.02 s a frame, the one-second loading bar set up below takes 50 frames, and waits of 20, 30
// and 40 frames are 0.4, 0.6 and 0.8 s.
constexpr float Dt = 0.02f;

// Runs the panels in a real scene built from the game's content, over a temporary data folder. A
// test stores its record and pictures first and calls Build() or Launch() afterwards, because the
// record is read when the loading bar fills.
class MenuPanelsTest : public ::testing::Test {
protected:
    // The default preferences are reset after the data folder moves to the temporary one, and
    // TearDown resets them again before the folder moves back, so no record passes from one test
    // to the next. A failed assertion here skips the test body, but TearDown still runs.
    void SetUp() override {
        DataFolder::SetPath(data.Path());
        Preferences::ResetDefault();
        Screen::SetSize(540, 960);
        std::string error;
        assets = LoadGameAssets(std::getenv("JM_CONTENT_DIR"), error);
        ASSERT_TRUE(assets) << error;
        assets->menuSettings.fillingTime = 1.0f;
        // A new cache for each test. Its side limit of 64 is above the 32 and 48 pixel pictures
        // stored below, so they are not shrunk.
        assets->thumbnails = std::make_shared<ThumbnailCache>(64, 2);
        // The action is static and outlives the fixture, so the listener has to be removed in
        // TearDown. The address of `requests` is the key for both calls. Only show-alone requests
        // are recorded, not show-along ones.
        UIController::ShowUIPanelAloneAction.AddListener(&requests,
                                                         [this](UIPanelType t) { requests.push_back(t); });
    }
    // The scene goes first, while the assets its GameManager points into still exist. The sound
    // flags are static and the settings test turns music off, so they are put back for the tests
    // that follow.
    void TearDown() override {
        scene.reset();
        UIController::ShowUIPanelAloneAction.RemoveListener(&requests);
        Preferences::ResetDefault();
        DataFolder::Reset();
        SoundManager::CanPlayMusic = SoundManager::CanPlaySounds = true;
    }

    // A record with these results, stored where the game looks for it.
    void StoreRecord(std::initializer_list<std::pair<LevelNameType, int>> results, bool musicOn = true) {
        // Each level gets an entry before its stars are set, since FindLevelScreenshot() is
        // dereferenced at once. A test that never calls this starts as a new player.
        Player player;
        for (const auto& [level, stars] : results) {
            player.AddLevelScreenshot(level, nullptr);
            player.FindLevelScreenshot(level)->SetStarCount(stars);
        }
        player.SetMusicStatus(musicOn);
        Preferences::Default().SetString(PlayerStorage::DefaultSaveKey, player.ToJson());
    }
    // Fills every byte with 200, alpha included. The file name comes from the level's name, so a
    // second call for the same level overwrites its picture.
    void StorePicture(LevelNameType level, int side = 32) {
        Image image(side, side);
        for (std::size_t i = 0; i < image.pixels.size(); ++i)
            image.pixels[i] = 200;
        ASSERT_TRUE(SavePng(ScreenshotController::ScreenshotPath(ToString(level)), image));
    }

    void Build() {
        // Everything is created between BeginLoading() and EndLoading(), and GameManager gets its
        // storages inside that bracket. The panel pointers are looked up after it; one that isn't
        // found stays null, which the first test checks for.
        scene = std::make_unique<Scene>();
        scene->AddSystem(&TweenManager::Instance());
        scene->BeginLoading();
        auto* manager = scene->CreateGameObject("GameManager")->AddComponent<GameManager>();
        manager->playerStorageSO = &assets->playerStorage;
        manager->dependencyContainerSO = &assets->dependencyContainer;
        manager->levelStorageSO = &assets->levelStorage;
        GameObject* canvasObject = scene->CreateGameObject("GameCanvas");
        canvasObject->AddComponent<RectTransform>();
        Canvas* canvas = canvasObject->AddComponent<Canvas>();
        // Laid out once here so that the canvas has its size before the panels are built on it.
        canvas->UpdateLayout();
        scene->CreateGameObject("UIController")->AddComponent<UIController>();
        EXPECT_TRUE(BuildMenuPanels(*scene, *canvas, *assets));
        scene->EndLoading();
        promo = Find<PromoPanelController>("PromoPanel");
        main = Find<MainPanelController>("MainPanel");
        bar = Find<InfoBarController>("InfoBar");
        popup = Find<RatePopupController>("RateUsPopup");
    }
    // Gives null both when no object has the name and when the object lacks the component.
    template <typename T> T* Find(const char* name) {
        GameObject* go = scene->Find(name);
        return go ? go->GetComponent<T>() : nullptr;
    }
    void Frames(int n) { test::RunFrames(*scene, n, Dt); }
    // Through the loading bar, with every thumbnail decoded.
    void Launch() {
        // The bar needs 1.0 / 0.02 = 50 frames, and 5 more give it room to finish and switch
        // panels. Decoding runs beside the frames, so WaitAll() ends it, and the last two frames
        // let the list take up the finished sprites.
        Build();
        Frames(static_cast<int>(assets->menuSettings.fillingTime / Dt) + 5);
        assets->thumbnails->WaitAll();
        Frames(2);
    }
    // Asks for the whole hierarchy, so a container that is active itself but sits under an
    // inactive parent counts as hidden.
    bool Visible(const Ref<GameObject>& container) { return container && container->ActiveInHierarchy(); }
    // Returns null when no displayer carries the level. Empty references in the list are skipped.
    LevelDisplayer* Entry(LevelNameType level) {
        for (Ref<LevelDisplayer>& d : main->levelDisplayers)
            if (d && d->LevelName() == level) return d.Get();
        return nullptr;
    }
    void Click(Button* button) {
        // On null the assertion leaves only Click(), not the calling test, which carries on with a
        // recorded failure. The handler is invoked directly, without going through pointer input
        // or hit testing.
        ASSERT_TRUE(button);
        button->onClick.Invoke();
    }

    // Members are destroyed in reverse order, so the folder outlasts the assets and the scene, and
    // the scene goes before the assets it points into.
    test::TempDir data;
    std::unique_ptr<GameAssets> assets;
    std::unique_ptr<Scene> scene;
    std::vector<UIPanelType> requests;
    // The four panels belong to the scene; these pointers are valid only between Build() and the
    // scene's reset.
    PromoPanelController* promo = nullptr;
    MainPanelController* main = nullptr;
    InfoBarController* bar = nullptr;
    RatePopupController* popup = nullptr;
};

TEST_F(MenuPanelsTest, TheLoadingScreenComesAloneAndTheRecordLoadsWhenTheBarIsFull) {
    StoreRecord({{LevelNameType::Cat, 1}});
    Build();
    Frames(1);
    // Stops the test before a missing panel is dereferenced below.
    ASSERT_TRUE(promo && main && bar && popup);
    EXPECT_TRUE(Visible(promo->panelContainer));
    EXPECT_FALSE(Visible(main->panelContainer));
    EXPECT_FALSE(Visible(popup->panelContainer));
    EXPECT_FALSE(Visible(bar->container));
    // One frame is 0.02 s of a one-second fill, so the bar has barely begun.
    EXPECT_LT(promo->loadingSlider->Value(), 0.05f);
    EXPECT_FALSE(assets->playerStorage.Loaded());
    // rfind with position 0 matches only at the start of the text, so this checks the prefix; the
    // size check then asks for something after its four characters.
    EXPECT_EQ(promo->buildVersionText->GetText().rfind("ver.", 0), 0u);
    EXPECT_GT(promo->buildVersionText->GetText().size(), 4u);

    // 45 more frames make 46 in all, or 0.92 s: just short of full.
    Frames(static_cast<int>(0.9f / Dt));
    EXPECT_FALSE(assets->playerStorage.Loaded()) << "not before the bar is full";
    // Now 56 frames, 1.12 s, which is past the one-second fill.
    Frames(10);
    EXPECT_TRUE(assets->playerStorage.Loaded());
    EXPECT_TRUE(Visible(main->panelContainer)) << "a returning player lands in the list";
    EXPECT_FALSE(Visible(promo->panelContainer));
    EXPECT_TRUE(Visible(bar->container));
}

TEST_F(MenuPanelsTest, AFirstStartGoesStraightIntoPear) {
    // No record is stored, and that is what makes this a first start: the list is skipped and the
    // game panel is the last one asked for.
    Launch();
    ASSERT_FALSE(requests.empty());
    EXPECT_EQ(requests.back(), UIPanelType::Game);
    EXPECT_EQ(assets->dependencyContainer.currentLevelName, LevelNameType::Pear);
    EXPECT_FALSE(Visible(main->panelContainer));
    EXPECT_FALSE(Visible(promo->panelContainer));
}

TEST_F(MenuPanelsTest, TheListShowsPicturesStarsAndNumbers) {
    // Covers the mixes of picture and result: Pear has both, Cat has a picture and zero stars,
    // Shoes has a picture only, and Cake, checked further down, has neither.
    StoreRecord({{LevelNameType::Pear, 2}, {LevelNameType::Cat, 0}});
    StorePicture(LevelNameType::Pear);
    StorePicture(LevelNameType::Cat);
    StorePicture(LevelNameType::Shoes); // a picture whose result the record never got
    Launch();
    ASSERT_TRUE(Visible(main->panelContainer));
    ASSERT_EQ(main->levelDisplayers.size(), assets->levelStorage.LevelsList().size());

    LevelDisplayer* pear = Entry(LevelNameType::Pear);
    ASSERT_TRUE(pear);
    EXPECT_NE(pear->itemImage->GetSprite(), nullptr);
    EXPECT_EQ(pear->itemImage->color, main->colorLevel);
    EXPECT_EQ(pear->borderImage->outlineColor, pear->levelPlayedSprite.outlineColor);
    EXPECT_EQ(pear->levelIndexText->GetText(), "");
    EXPECT_TRUE(pear->starsContainer->GetGameObject().ActiveSelf());
    // Two stars earned: the first two are opaque and the third is drawn at half alpha.
    const float alphas[] = {1.0f, 1.0f, 0.5f};
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(pear->starsList[i]->color.a, alphas[i]) << "star " << i;

    // Zero stars and no stored result look the same: the picture and the played border show, the
    // stars stay hidden and the level number takes their place.
    for (LevelNameType played : {LevelNameType::Cat, LevelNameType::Shoes}) {
        LevelDisplayer* d = Entry(played);
        ASSERT_TRUE(d);
        EXPECT_NE(d->itemImage->GetSprite(), nullptr) << ToString(played);
        EXPECT_EQ(d->borderImage->outlineColor, d->levelPlayedSprite.outlineColor);
        EXPECT_FALSE(d->starsContainer->GetGameObject().ActiveSelf());
        EXPECT_EQ(d->levelIndexText->GetText(), std::to_string(LevelNumber(played)));
    }

    // Without a picture the entry keeps the default colour, the not-played border and its number.
    LevelDisplayer* fresh = Entry(LevelNameType::Cake);
    ASSERT_TRUE(fresh);
    EXPECT_EQ(fresh->itemImage->GetSprite(), nullptr);
    EXPECT_EQ(fresh->itemImage->color, main->colorDefaultLevel);
    EXPECT_EQ(fresh->borderImage->outlineColor, fresh->levelNotPlayedSprite.outlineColor);
    EXPECT_EQ(fresh->levelIndexText->GetText(), "20");
    EXPECT_FALSE(fresh->starsContainer->GetGameObject().ActiveSelf());

    // Back to the list twice: one entry per level, and a rewritten picture comes back new.
    const auto before = pear->itemImage->GetSprite();
    StorePicture(LevelNameType::Pear, 48); // a new result: another picture
    // Showing the list again must refresh its entries, not add a second set, hence the child count
    // below.
    for (int i = 0; i < 2; ++i) {
        UIController::ShowUIPanelAloneAction.Raise(UIPanelType::Main);
        Frames(1);
    }
    // The new picture is decoded in the background, so its sprite is expected only after the wait
    // and a couple of frames.
    assets->thumbnails->WaitAll();
    Frames(2);
    EXPECT_EQ(main->gridParrent->GetTransform().ChildCount(), assets->levelStorage.LevelsList().size());
    // Looked up again instead of through `pear`, so the check holds whether the list keeps its
    // displayers or makes new ones.
    EXPECT_NE(Entry(LevelNameType::Pear)->itemImage->GetSprite(), before);
}

TEST_F(MenuPanelsTest, TappingAnEntryStartsItsLevel) {
    StoreRecord({{LevelNameType::Pear, 3}});
    Launch();
    // The address of `prepares` is the key for both listeners. They capture locals by reference,
    // so both must be removed before the test returns.
    int prepares = 0, starts = 0;
    GameManager::PrepereLevelAction.AddListener(&prepares, [&] { ++prepares; });
    GameManager::LevelStartAction.AddListener(&prepares, [&] {
        // Checked inside the start listener to pin the order: the level has been prepared exactly
        // once by the time it starts.
        EXPECT_EQ(prepares, 1);
        ++starts;
    });
    Click(Entry(LevelNameType::Cat)->button.Get());
    // Reached even if the click fails, because the assertion in Click() returns only from Click().
    GameManager::PrepereLevelAction.RemoveListener(&prepares);
    GameManager::LevelStartAction.RemoveListener(&prepares);
    EXPECT_EQ(assets->dependencyContainer.currentLevelName, LevelNameType::Cat);
    EXPECT_EQ(requests.back(), UIPanelType::Game);
    EXPECT_EQ(starts, 1);
}

TEST_F(MenuPanelsTest, SettingsShowTheRecordAndSaveOnlyWhenAsked) {
    StoreRecord({{LevelNameType::Pear, 1}}, /*musicOn=*/false);
    Launch();
    // Thousands are set apart by a space.
    EXPECT_EQ(bar->currencySoft->GetText(), "5 000");

    Click(bar->settingsButton.Get());
    Frames(20);
    EXPECT_TRUE(bar->SettingsOpen());
    EXPECT_FALSE(bar->musicButton->IsOn()) << "the stored setting";
    // Saved with nothing changed: the stored "off" must survive the round trip through the
    // toggles.
    Click(bar->saveButton.Get());
    Frames(20);
    EXPECT_FALSE(assets->playerStorage.ConcretePlayer().IsMusicOn());
    EXPECT_FALSE(SoundManager::CanPlayMusic);

    // A change closed without saving is dropped.
    Click(bar->settingsButton.Get());
    Frames(20);
    // Only the toggle changes here. Opening the panel again has to set it from the record, which
    // still says on.
    bar->soundButton->SetIsOn(false);
    Click(bar->closeSettingsButton.Get());
    Frames(20);
    EXPECT_FALSE(bar->settingsPanel->GetGameObject().ActiveSelf());
    Click(bar->settingsButton.Get());
    Frames(20);
    EXPECT_TRUE(bar->soundButton->IsOn());
    EXPECT_TRUE(assets->playerStorage.ConcretePlayer().IsSoundOn());

    // Vibration off, saved: in the record and on disk at once.
    bar->vibrationButton->SetIsOn(false);
    // No frame runs between this click and the checks, so the save has to finish within the click
    // itself.
    Click(bar->saveButton.Get());
    EXPECT_FALSE(assets->playerStorage.ConcretePlayer().IsVibrationcOn());
    // A second Preferences object on the same file reads what was written to disk, not what the
    // default instance holds in memory.
    Preferences disk(Preferences::Default().FilePath());
    std::string error;
    std::vector<std::string> problems;
    auto stored = Player::FromJson(disk.GetString(PlayerStorage::DefaultSaveKey), error, problems);
    ASSERT_TRUE(stored) << error;
    EXPECT_FALSE(stored->IsVibrationcOn());
    // The music setting saved earlier is still off, so saving the vibration change did not
    // overwrite it.
    EXPECT_FALSE(stored->IsMusicOn());
}

TEST_F(MenuPanelsTest, TheBarFollowsThePanelShownAlone) {
    StoreRecord({{LevelNameType::Pear, 1}});
    Launch();
    const struct {
        UIPanelType type;
        bool shown;
    } cases[] = {{UIPanelType::Game, true},   {UIPanelType::LevelResult, false}, {UIPanelType::Main, true},
                 {UIPanelType::Promo, false}, {UIPanelType::PU_RateUs, false},   {UIPanelType::Shop, true}};
    // The bar has to react during Raise() itself, since no frame runs before the check. The cases
    // switch between shown and hidden, so a bar stuck in either state fails.
    for (const auto& c : cases) {
        UIController::ShowUIPanelAloneAction.Raise(c.type);
        EXPECT_EQ(Visible(bar->container), c.shown) << static_cast<int>(c.type);
    }
}

TEST_F(MenuPanelsTest, ACoinStartingAtTheCounterLandsAtOnceAndPulsesIt) {
    StoreRecord({{LevelNameType::Pear, 1}});
    Launch();
    // With no offset and the target's own position as the start, the coins have no distance to
    // travel.
    bar->deltaPosition = 0;
    const Vector3 target = bar->animTarget->GetTransform().Position();
    InfoBarController::ShowMoneyAnimationAction.Raise(target);
    Frames(1);
    // After a single frame the coins are already put away, and the counter has begun its pulse.
    for (Ref<RectTransform>& coin : bar->animsList)
        EXPECT_FALSE(coin->GetGameObject().ActiveSelf());
    EXPECT_GT(bar->currencySoft->GetTransform().LocalScale().x, 1.0f) << "pulsing";
    Frames(40);
    EXPECT_NEAR(bar->currencySoft->GetTransform().LocalScale().x, 1.0f, 1e-4f)
        << "a finished pulse rests at 1";
}

TEST_F(MenuPanelsTest, RateUsIsOfferedAfterAFinishedLevelAndRemembersTheAnswer) {
    StoreRecord({{LevelNameType::Pear, 1}});
    Launch();
    popup->packageIdentifier = "com.example.jelly";
    // The finished level comes first and the return to the list second; the offer appears on that
    // return.
    GameManager::LevelFinishAction.Raise();
    UIController::ShowUIPanelAloneAction.Raise(UIPanelType::Main);
    Frames(1);
    ASSERT_TRUE(popup->Visible());
    EXPECT_TRUE(Visible(main->panelContainer)) << "along the list";
    // The time of the try is stored when the popup appears, before any answer, and the wait for
    // the next offer counts from it.
    EXPECT_NE(assets->playerStorage.ConcretePlayer().DateLastRateTry().value, 0);

    // A no closes the popup but leaves the record open to a later offer.
    Click(popup->notGoodButton.Get());
    EXPECT_FALSE(popup->Visible());
    EXPECT_FALSE(assets->playerStorage.ConcretePlayer().IsRateUs());
    // Not again so soon.
    GameManager::LevelFinishAction.Raise();
    UIController::ShowUIPanelAloneAction.Raise(UIPanelType::Main);
    Frames(1);
    EXPECT_FALSE(popup->Visible());

    // Three days on, it comes back; a yes opens the store and ends the offers.
    const std::int64_t later =
        assets->playerStorage.ConcretePlayer().DateLastRateTry().value +
        static_cast<std::int64_t>(assets->gameStorage.GameBaseParameters().ReRateUsDelta()) * 10'000'000;
    // The time is in ticks of 100 ns, 10 000 000 to the second, so three days, or 259 200 s, are 2
    // 592 000 000 000 ticks. The cast comes before the product because that does not fit in 32
    // bits. `later` is exactly one delta after the last try, so the limit itself already counts as
    // due.
    EXPECT_TRUE(popup->ShouldOffer(later));
    // Shown directly, since the real clock has not moved on by those days.
    popup->Show();
    Click(popup->goodButton.Get());
    EXPECT_FALSE(popup->Visible());
    EXPECT_EQ(LastOpenedUrl(), "market://details?id=com.example.jelly");
    EXPECT_TRUE(assets->playerStorage.ConcretePlayer().IsRateUs());
    EXPECT_FALSE(popup->ShouldOffer(later));
}

TEST_F(MenuPanelsTest, TheBackKeyGoesBackOneStep) {
    StoreRecord({{LevelNameType::Pear, 1}});
    Launch();
    BackKey::Press();
    EXPECT_EQ(requests.back(), UIPanelType::Main) << "the list ignores it";
    // Closing the settings must use up the key press: the count stays the same, so no panel change
    // was requested.
    const std::size_t listed = requests.size();

    Click(bar->settingsButton.Get());
    Frames(20);
    BackKey::Press();
    Frames(20);
    EXPECT_FALSE(bar->SettingsOpen());
    EXPECT_EQ(requests.size(), listed);

    Click(Entry(LevelNameType::Pear)->button.Get());
    BackKey::Press();
    EXPECT_EQ(requests.back(), UIPanelType::Main) << "from a level back home";
}

// The loading screen's logo, title, bar and texts stay apart and on screen upright and in landscape
// windows (a wide window is much shorter in canvas units).
TEST_F(MenuPanelsTest, TheLoadingScreenKeepsItsPartsApartOnEveryShape) {
    // Build() without Launch() keeps the loading screen up: the three frames below are 0.06 s of a
    // one-second fill.
    Build();
    for (const auto& [w, h] : {std::pair{1080, 1920}, std::pair{1280, 720}, std::pair{1024, 768}}) {
        const std::string name = std::to_string(w) + " x " + std::to_string(h);
        Screen::SetSize(w, h);
        Frames(1);
        // World rectangles are read right after this, so each canvas is laid out for the new size
        // first.
        for (Canvas* c : Canvas::All(*scene))
            c->UpdateLayout();
        // The names are repeated in the call below because an initializer_list parameter can't
        // take an array.
        const char* parts[] = {"logo", "title", "loadingLabel", "loadingSlider", "buildVersionText"};
        test::ExpectInsideSafeArea(*scene,
                                   {"logo", "title", "loadingLabel", "loadingSlider", "buildVersionText"},
                                   {0, 0, static_cast<float>(w), static_cast<float>(h)}, name);
        // Starting j at i + 1 compares each pair once and no part with itself: 10 pairs for 5
        // parts.
        for (std::size_t i = 0; i < std::size(parts); ++i)
            for (std::size_t j = i + 1; j < std::size(parts); ++j) {
                const UiRect a = RectOf(*scene->Find(parts[i]))->WorldRect();
                const UiRect b = RectOf(*scene->Find(parts[j]))->WorldRect();
                // The comparisons are strict, so parts that only touch are apart: if one ends at
                // 100 and the next starts at 100, 100 < 100 is false.
                EXPECT_FALSE(a.x < b.XMax() && b.x < a.XMax() && a.y < b.YMax() && b.y < a.YMax())
                    << parts[i] << " and " << parts[j] << " overlap on " << name;
            }
    }
    Screen::SetSize(1080, 1920);
}

TEST_F(MenuPanelsTest, EveryScreenFitsTheSafeAreaUpright) {
    StoreRecord({{LevelNameType::Pear, 1}});
    Launch();
    const struct {
        int width, height;
        // On the phone the safe part runs from 90 up to 90 + 2130 = 2220, which leaves 90 pixels
        // below it and 2340 - 2220 = 120 above.
        UiRect safe;                                  // pixels, origin lower left
    } screens[] = {{1080, 2340, {0, 90, 1080, 2130}}, // a phone with a notch and a home bar
                   {1280, 720, {0, 0, 1280, 720}}};   // a landscape desktop window
    for (const auto& screen : screens) {
        Screen::SetSize(screen.width, screen.height);
        Canvas::SetSafeArea(screen.safe);
        // The settings and the popup are opened together so that the parts of both can be measured
        // in one pass, after 0.6 s to settle.
        bar->SettingsDisplayStatus(true);
        popup->Show();
        Frames(30);
        for (Canvas* c : Canvas::All(*scene)) // what the renderer does before it draws
            c->UpdateLayout();
        test::ExpectInsideSafeArea(*scene,
                                   {"coinsPill", "settingsButton", "levelsButton", "listCard",
                                    "settingsContainer", "card", "goodButton", "saveButton"},
                                   screen.safe,
                                   std::to_string(screen.width) + " x " + std::to_string(screen.height));
        // Both are closed again so that the next size also starts from closed panels.
        popup->Hide();
        bar->SettingsDisplayStatus(false);
        Frames(30);
    }
    // The safe area is set on the Canvas class, not on one canvas, so it would carry over into
    // later tests.
    Canvas::ClearSafeArea();
}

} // namespace
} // namespace jm
