// The result picture on Mesa: the capture camera's picture, its file, its thumbnail, and the levels'
// example pictures that a perfectly coloured result matches pixel for pixel.

#include "game/result/ScreenshotController.h"

#include "../level/LevelPlayFixture.h"
#include "engine/core/Files.h"
#include "engine/image/Png.h"
#include "engine/platform/DataFolder.h"
#include "engine/platform/sdl/HeadlessGL.h"
#include "engine/render/Camera.h"
#include "engine/render/Material.h"
#include "engine/render/MeshRenderer.h"
#include "engine/render/RenderQuality.h"
#include "engine/render/Screen.h"
#include "engine/render/Sprite.h"
#include "engine/render/Texture.h"
#include "game/result/CaptureCamera.h"
#include "game/result/LevelScore.h"
#include "support/LogCapture.h"

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <random>
#include <thread>

namespace jm::test::play {
namespace {

namespace fs = std::filesystem;

constexpr Color32 Transparent{0, 0, 0, 0};

class Screenshots : public LevelPlayTest {
protected:
    Screenshots() {
        DataFolder::SetPath(data.Path());
        gl = CreateHeadlessGLContext(64, 64);
    }
    ~Screenshots() override { DataFolder::Reset(); }

    void SetUp() override { ASSERT_TRUE(gl) << "no headless GL context"; }

    void PlaceAll() {
        for (std::size_t i = 0; i < Pieces().size(); ++i) {
            Hold(i, Places()[i]->GetTransform().Position());
            Frames(2);
            Release(i);
        }
        Frames(2);
    }
    // Fills piece i's painted texture with one colour, as a finished injection would leave it.
    void Paint(std::size_t i, const Color& color) {
        auto* renderer = Pieces()[i]->GetGameObject().GetComponent<MeshRenderer>();
        renderer->GetMaterial(level_templates::PaintedMaterialIndex)
            ->SetMainTexture(level_templates::FlatTexture(8, color));
    }
    void PaintAsIntended() {
        const Level* level = assets.levelStorage.FindLevel(assets.dependencyContainer.currentLevelName);
        for (std::size_t i = 0; i < Pieces().size(); ++i)
            Paint(i, assets.colorsStorage.FindColor(level->PiecesList()[i].ColorType())->color);
    }
    // The pixel of the picture over a world point of the mould (picture rows bottom-up).
    static Color32 PixelOver(const Texture2D& picture, Vector3 world) {
        const float scale = capture::PictureSize / (2.0f * capture::PictureHalfExtent);
        const int x = static_cast<int>((world.x + capture::PictureHalfExtent) * scale);
        const int y = static_cast<int>((world.z + capture::PictureHalfExtent) * scale);
        return picture.GetPixel(x, y);
    }

    std::unique_ptr<HeadlessGLContext> gl;
};

TEST_F(Screenshots, TheControllerRegistersAndTheCameraLooksStraightDownAtThePicture) {
    EXPECT_EQ(assets.dependencyContainer.screenshotController.Get(), objects.screenshotController);
    const Camera& camera = *objects.captureCamera;
    EXPECT_TRUE(camera.Orthographic());
    EXPECT_FLOAT_EQ(camera.OrthographicSize(), capture::PictureHalfExtent);
    EXPECT_EQ(camera.CullingMask(), Layers::Mask(Layers::Pieces));
    EXPECT_EQ(camera.BackgroundColor(), Color::Clear());
    EXPECT_FALSE(camera.Enabled()) << "it renders only when asked";
    const Vector3 forward = camera.GetTransform().Forward();
    EXPECT_NEAR(forward.y, -1.0f, 1e-6f);
    EXPECT_NEAR(camera.GetTransform().Up().z, 1.0f, 1e-6f)
        << "the far side of the mould is the top of the picture";
}

TEST_F(Screenshots, ThePictureIs1080SquareWhateverTheWindowAndTransparentAroundTheFlatColouredPiece) {
    Start(LevelNameType::Pear);
    Frames(5);
    Hold(0, Places()[0]->GetTransform().Position());
    Frames(2);
    const Color32 flat{201, 13, 77, 255};
    Paint(0, Color(201 / 255.0f, 13 / 255.0f, 77 / 255.0f, 1.0f));

    for (const auto& [w, h] : {std::pair{64, 64}, std::pair{300, 700}}) {
        SCOPED_TRACE(testing::Message() << w << "x" << h);
        gl.reset();
        gl = CreateHeadlessGLContext(w, h);
        ASSERT_TRUE(gl);
        const std::shared_ptr<Texture2D> picture =
            objects.screenshotController->SaveScreenshot(*objects.captureCamera, Rect(0, 0, 1080, 1080));
        ASSERT_TRUE(picture);
        EXPECT_EQ(picture->Width(), 1080);
        EXPECT_EQ(picture->Height(), 1080);
        EXPECT_EQ(Screen::Width(), w) << "the window is left alone";
        EXPECT_EQ(PixelOver(*picture, Places()[0]->GetTransform().Position()), flat);
        EXPECT_EQ(picture->GetPixel(0, 0), Transparent);
        EXPECT_EQ(picture->GetPixel(1079, 1079), Transparent);
        // Over a free place (its faint outline is on another layer) and the loose pieces: nothing.
        EXPECT_EQ(PixelOver(*picture, Places()[1]->GetTransform().Position()), Transparent);
        EXPECT_EQ(PixelOver(*picture, Places()[2]->GetTransform().Position()), Transparent);
    }
}

TEST_F(Screenshots, TakeScreenshotWritesTheLevelsFileRecordsItAndReadsItBack) {
    Start(LevelNameType::Strawberry);
    Frames(5);
    PlaceAll();
    PaintAsIntended();
    // The first piece all but saturated: the picture shows its jelly colour exactly.
    const Level* level = assets.levelStorage.FindLevel(LevelNameType::Strawberry);
    const Color jelly = assets.colorsStorage.FindColor(level->PiecesList()[0].ColorType())->color;
    const Color32 exact = ToColor32(jelly);
    auto nudge = [](std::uint8_t c) { return (c > 128 ? c - 5 : c + 5) / 255.0f; };
    Paint(0, Color(nudge(exact.r), nudge(exact.g), nudge(exact.b), 1.0f));
    const fs::path file = data.Path() / "ScreenshotPreviewStrawberry.png";
    EXPECT_EQ(ScreenshotController::ScreenshotPath("Strawberry").string(),
              data.Path().string() + "//ScreenshotPreviewStrawberry.png");

    test::LogCapture log;
    std::shared_ptr<Sprite> handedBack;
    int calls = 0;
    objects.screenshotController->TakeScreenshot([&](const std::shared_ptr<Sprite>& sprite) {
        handedBack = sprite;
        ++calls;
    });
    EXPECT_FALSE(ScreenshotController::currentTexture) << "no older picture stands in for the new one";
    EXPECT_TRUE(objects.screenshotController->SavePending());
    // The file is written on a worker; a later frame hands the outcome back.
    for (int i = 0; i < 2000 && calls == 0; ++i) {
        Frames(1);
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    ASSERT_EQ(calls, 1);
    EXPECT_FALSE(objects.screenshotController->SavePending());
    EXPECT_EQ(handedBack, ScreenshotController::currentSprite);
    ASSERT_TRUE(FileExists(file));
    EXPECT_TRUE(
        log.Contains("截屏了一张照片: " + ScreenshotController::ScreenshotPath("Strawberry").string()));
    ASSERT_TRUE(ScreenshotController::currentTexture);
    ASSERT_TRUE(ScreenshotController::currentSprite);
    const auto& read = static_cast<const Texture2D&>(*ScreenshotController::currentSprite->GetTexture());
    EXPECT_TRUE(std::ranges::equal(read.Pixels32(), ScreenshotController::currentTexture->Pixels32()))
        << "the file holds exactly the picture";
    const std::optional<Image> onDisk = LoadPng(file);
    ASSERT_TRUE(onDisk);
    EXPECT_TRUE(read.ToImage() == *onDisk) << "the sprite shows what the file holds";
    EXPECT_EQ(PixelOver(*ScreenshotController::currentTexture, Places()[0]->GetTransform().Position()),
              exact);
    EXPECT_EQ(ScreenshotController::currentSprite->Pivot(), Vector2(0.5f, 0.5f));
    EXPECT_EQ(ScreenshotController::currentSprite->PixelsPerUnit(), 100.0f);
    const auto& results = assets.playerStorage.ConcretePlayer().LevelScreenshots();
    ASSERT_EQ(results.size(), 1u);
    EXPECT_EQ(results[0].LevelNameType(), LevelNameType::Strawberry);
    EXPECT_EQ(results[0].Sprite(), ScreenshotController::currentSprite);

    // Finished again in other colours: the file is replaced, the record keeps one entry.
    for (std::size_t i = 0; i < Pieces().size(); ++i)
        Paint(i, Color(0.2f, 0.4f, 0.6f, 1.0f));
    objects.screenshotController->TakeScreenshot();
    objects.screenshotController->FinishPendingSave();
    const std::optional<Image> again = LoadPng(file);
    ASSERT_TRUE(again);
    EXPECT_EQ(PixelOver(*Texture2D::FromImage(*again), Places()[0]->GetTransform().Position()),
              ToColor32(Color(0.2f, 0.4f, 0.6f, 1.0f)));
    EXPECT_EQ(assets.playerStorage.ConcretePlayer().LevelScreenshots().size(), 1u);
    int files = 0;
    for (const auto& entry : fs::directory_iterator(data.Path()))
        files += entry.path().extension() == ".png";
    EXPECT_EQ(files, 1) << "no temporary file is left behind";
}

TEST_F(Screenshots, AMissingOrUnreadablePictureIsNoSprite) {
    EXPECT_EQ(ScreenshotController::LoadSprite("Peach"), nullptr) << "never finished";
    EXPECT_EQ(ScreenshotController::LoadSprite(""), nullptr);

    test::LogCapture log;
    ASSERT_TRUE(AtomicWriteFile(ScreenshotController::ScreenshotPath("Gift"), "not a picture at all"));
    EXPECT_EQ(ScreenshotController::LoadSprite("Gift"), nullptr);
    EXPECT_TRUE(log.Contains("ScreenshotPreviewGift.png"));

    // A picture cut short (a full one, truncated half-way).
    std::vector<std::uint8_t> png = EncodePng(Image(16, 16));
    ASSERT_FALSE(png.empty());
    png.resize(png.size() / 2);
    ASSERT_TRUE(AtomicWriteFile(ScreenshotController::ScreenshotPath("Cat"),
                                std::string_view(reinterpret_cast<const char*>(png.data()), png.size())));
    EXPECT_EQ(ScreenshotController::LoadSprite("Cat"), nullptr);
}

class EveryExample : public Screenshots, public ::testing::WithParamInterface<LevelNameType> {};

TEST_P(EveryExample, APerfectlyColouredResultMatchesTheExamplePixelForPixel) {
    const std::shared_ptr<Texture2D> example = RenderExampleScreenshot(assets, GetParam());
    ASSERT_TRUE(example);
    ASSERT_EQ(example->Width(), 1080);
    ASSERT_EQ(example->Height(), 1080);

    Start(GetParam());
    Frames(5);
    PlaceAll();
    PaintAsIntended();
    const std::shared_ptr<Texture2D> result = capture::RenderToTexture(*objects.captureCamera, 1080, 1080);
    ASSERT_TRUE(result);

    // Scored as the level-end panel scores: every pixel where the example is not transparent.
    std::size_t counted = 0, different = 0, opaqueOutside = 0;
    const auto examplePixels = example->Pixels32();
    const auto resultPixels = result->Pixels32();
    for (std::size_t i = 0; i < examplePixels.size(); ++i) {
        const Color32 e = examplePixels[i], r = resultPixels[i];
        if (e.a == 0) {
            opaqueOutside += r.a != 0;
            continue;
        }
        ++counted;
        different += e.r != r.r || e.g != r.g || e.b != r.b;
    }
    EXPECT_EQ(different, 0u);
    EXPECT_EQ(opaqueOutside, 0u);
    EXPECT_GT(counted, 1080u * 1080u / 10) << "the picture covers a fair part of the photograph";
    EXPECT_EQ(example->GetPixel(0, 0), Transparent);

    // One piece in the wrong colour: its pixels no longer match.
    Paint(0, Color(0.0f, 0.0f, 0.0f, 1.0f));
    const std::shared_ptr<Texture2D> wrong = capture::RenderToTexture(*objects.captureCamera, 1080, 1080);
    ASSERT_TRUE(wrong);
    const auto wrongPixels = wrong->Pixels32();
    std::size_t mismatched = 0;
    for (std::size_t i = 0; i < examplePixels.size(); ++i)
        mismatched += examplePixels[i].a != 0 &&
                      !(examplePixels[i].r == wrongPixels[i].r && examplePixels[i].g == wrongPixels[i].g &&
                        examplePixels[i].b == wrongPixels[i].b);
    EXPECT_GT(mismatched, 1000u);

    // Scored: the perfect picture makes 100 and 3 stars; the wrong piece takes its pixels off the
    // raw score, and a picture with every piece wrong makes the lowest score.
    const auto shown = [&](std::span<const Color32> pixels, int& raw) {
        const PixelCounts counts = score::ComparePixels(pixels, examplePixels);
        raw = score::RawScore(static_cast<float>(counts.same), static_cast<float>(counts.diff), 1);
        return score::ShownPercent(raw);
    };
    int perfectRaw = 0, wrongRaw = 0, allWrongRaw = 0;
    EXPECT_EQ(shown(resultPixels, perfectRaw), 100);
    EXPECT_EQ(score::StarsForPercent(100), 3);
    shown(wrongPixels, wrongRaw);
    EXPECT_LT(wrongRaw, perfectRaw);
    for (std::size_t piece = 1; piece < Pieces().size(); ++piece)
        Paint(piece, Color(0.0f, 0.0f, 0.0f, 1.0f));
    const std::shared_ptr<Texture2D> allWrong = capture::RenderToTexture(*objects.captureCamera, 1080, 1080);
    ASSERT_TRUE(allWrong);
    const int allWrongShown = shown(allWrong->Pixels32(), allWrongRaw);
    EXPECT_EQ(allWrongRaw, 1);
    EXPECT_EQ(score::StarsForPercent(allWrongShown), 1);
}

std::vector<LevelNameType> AllLevels() {
    std::vector<LevelNameType> levels;
    for (int i = 0; i < EnumCount<LevelNameType>(); ++i)
        levels.push_back(static_cast<LevelNameType>(i));
    return levels;
}

INSTANTIATE_TEST_SUITE_P(Levels, EveryExample, ::testing::ValuesIn(AllLevels()),
                         [](const auto& info) { return ToString(info.param); });

TEST_F(Screenshots, TheLevelsGetTheirExamplesAtLoad) {
    std::string error;
    const char* env = std::getenv("JM_CONTENT_DIR");
    std::unique_ptr<GameAssets> loaded = LoadGameAssets(env ? env : JM_SOURCE_CONTENT_DIR, error);
    ASSERT_TRUE(loaded && BuildLevelTemplates(*loaded, error)) << error;
    EXPECT_EQ(RenderExampleScreenshots(*loaded), 20);
    for (const Level& level : loaded->levelStorage.LevelsList()) {
        ASSERT_TRUE(level.ExampleScreenshot()) << ToString(level.LevelName());
        EXPECT_EQ(level.ExampleScreenshot()->Width(), 1080);
    }
    gl.reset();
    test::LogCapture log;
    EXPECT_EQ(RenderExampleScreenshots(*loaded), 0) << "no GL, no pictures";
    EXPECT_TRUE(log.Contains("no GL context"));
}

} // namespace
} // namespace jm::test::play

namespace jm::test::play {
namespace {

// The box standing somewhere else (and turned) while the level is played: the example is made under
// a frame posed like it, and the photograph still matches.
TEST_F(Screenshots, TheExampleFollowsTheBoxsPose) {
    scene.BeginLoading();
    GameObject* box = scene.CreateGameObject("Box");
    box->GetTransform().SetPosition({0.35f, 0.0f, -0.6f});
    box->GetTransform().SetEulerAngles({0.0f, 20.0f, 0.0f});
    Camera* camera = capture::CreateCaptureCamera(scene, &box->GetTransform());
    scene.EndLoading();
    assets.dependencyContainer.jellyesContainer = box;

    const std::shared_ptr<Texture2D> example =
        RenderExampleScreenshot(assets, LevelNameType::Flower, &box->GetTransform());
    Start(LevelNameType::Flower);
    Frames(5);
    PlaceAll();
    PaintAsIntended();
    const std::shared_ptr<Texture2D> result = capture::RenderToTexture(*camera, 1080, 1080);
    ASSERT_TRUE(example && result);
    EXPECT_TRUE(std::ranges::equal(example->Pixels32(), result->Pixels32()));
    // The tier may change between the example and the photo: the Low tier's coarser lists give the
    // same picture.
    const RenderQualityTier tier = RenderQuality::Current();
    RenderQuality::SetTier(RenderQualityTier::Low);
    ASSERT_TRUE(RenderQuality::CurrentSettings().lowDetailMeshes);
    const std::shared_ptr<Texture2D> low = capture::RenderToTexture(*camera, 1080, 1080);
    RenderQuality::SetTier(tier);
    ASSERT_TRUE(low);
    EXPECT_TRUE(std::ranges::equal(example->Pixels32(), low->Pixels32()));
}

// Nearly saturated dye photographs as its jelly colour; other colours, mixes and the transparent
// background stay as they were.
TEST(SaturateToColors, NearColoursTakeTheJellyColourAndNothingElseChanges) {
    const Color green(165 / 255.0f, 210 / 255.0f, 75 / 255.0f, 1.0f), red(1.0f, 0.2f, 0.2f, 1.0f);
    const Color32 in[] = {
        {170, 205, 80, 255}, // within the tolerance of green
        {165, 210, 75, 128}, // green already, half transparent: alpha is kept
        {200, 210, 75, 255}, // a mix, too far from either
        {250, 60, 45, 255},  // near red
        {170, 205, 80, 0},   // transparent background: left alone
        {200, 210, 75, 255}, // the mix again, right after the red: not the red's answer
        {170, 205, 80, 255}, // and green again
    };
    const Color32 want[] = {{165, 210, 75, 255}, {165, 210, 75, 128}, {200, 210, 75, 255}, {255, 51, 51, 255},
                            {170, 205, 80, 0},   {200, 210, 75, 255}, {165, 210, 75, 255}};
    std::vector<Color32> pixels(std::begin(in), std::end(in));
    const Color32 colors[] = {ToColor32(green), ToColor32(red)};
    capture::SaturateToColors(pixels, colors);
    for (std::size_t i = 0; i < pixels.size(); ++i) {
        EXPECT_EQ(pixels[i].r, want[i].r) << "pixel " << i;
        EXPECT_EQ(pixels[i].g, want[i].g) << "pixel " << i;
        EXPECT_EQ(pixels[i].b, want[i].b) << "pixel " << i;
        EXPECT_EQ(pixels[i].a, want[i].a) << "pixel " << i;
    }
    // A picture-sized run of the same pixels is cut into parts on several threads: every pixel
    // comes out the same wherever the cuts fall.
    constexpr std::size_t Repeats = 100000;
    std::vector<Color32> large;
    for (std::size_t r = 0; r < Repeats; ++r)
        large.insert(large.end(), std::begin(in), std::end(in));
    capture::SaturateToColors(large, colors);
    std::size_t wrong = 0;
    for (std::size_t i = 0; i < large.size(); ++i)
        if (!(large[i] == want[i % std::size(want)])) ++wrong;
    EXPECT_EQ(wrong, 0u);
}

// Each pixel compared with every colour in order: the nearest within the tolerance, the first of
// equally near ones.
Color32 NearestByHand(Color32 p, std::span<const Color32> colors) {
    if (p.a == 0) return p;
    int best = capture::SaturationTolerance + 1;
    Color32 out = p;
    for (const Color32& c : colors) {
        const int d = std::max({std::abs(p.r - c.r), std::abs(p.g - c.g), std::abs(p.b - c.b)});
        if (d < best) best = d, out = {c.r, c.g, c.b, p.a};
    }
    return out;
}

// Random pixels around random colours, some colours close enough together that both reach a pixel
// and some at the ends of the channels, with a palette the look-up grid holds and one too large for
// it: every pixel comes out as comparing with every colour makes it.
TEST(SaturateToColors, GivesWhatComparingWithEveryColourGives) {
    std::mt19937 rng(11);
    std::uniform_int_distribution<int> byte(0, 255), offset(-20, 20);
    const auto clampByte = [](int v) { return static_cast<std::uint8_t>(std::clamp(v, 0, 255)); };
    for (const std::size_t count : {std::size_t{3}, std::size_t{40}, std::size_t{64}, std::size_t{70}}) {
        std::vector<Color32> colors;
        for (std::size_t i = 0; i < count; ++i) {
            if (i % 5 == 4) { // close to the one before
                const Color32& c = colors.back();
                colors.push_back({clampByte(c.r + offset(rng) / 2), clampByte(c.g + offset(rng) / 2),
                                  clampByte(c.b + offset(rng) / 2), 255});
            } else if (i % 7 == 6) { // at the ends of the channels
                colors.push_back({static_cast<std::uint8_t>(byte(rng) < 128 ? 0 : 255),
                                  static_cast<std::uint8_t>(byte(rng) < 128 ? 0 : 255), clampByte(byte(rng)),
                                  255});
            } else {
                colors.push_back({clampByte(byte(rng)), clampByte(byte(rng)), clampByte(byte(rng)), 255});
            }
        }
        std::vector<Color32> pixels(300000);
        for (Color32& p : pixels) {
            const Color32& c = colors[static_cast<std::size_t>(byte(rng)) % count];
            p = {clampByte(c.r + offset(rng)), clampByte(c.g + offset(rng)), clampByte(c.b + offset(rng)),
                 static_cast<std::uint8_t>(byte(rng) < 16 ? 0 : byte(rng))};
        }
        std::vector<Color32> want(pixels.size());
        std::ranges::transform(pixels, want.begin(), [&](Color32 p) { return NearestByHand(p, colors); });
        capture::SaturateToColors(pixels, colors);
        std::size_t wrong = 0;
        for (std::size_t i = 0; i < pixels.size(); ++i)
            if (!(pixels[i] == want[i])) ++wrong;
        EXPECT_EQ(wrong, 0u) << count << " colours";
    }
}

} // namespace
} // namespace jm::test::play
