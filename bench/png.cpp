// The result picture: capture + PNG encode + atomic write of a 1080 x 1080 picture, as the game does
// it when a level is finished (ScreenshotController::SaveScreenshot: the capture on the calling
// thread, the encode and write on a worker, waited for), against the same capture and write with
// libpng at its defaults on the calling thread; the main thread's part of a photo taken as the game
// takes it (TakeScreenshot, the read-back a frame later); the encode + write alone on
// that picture; and reading the 20 levels' pictures back as the thumbnails of the level list.
//
// The pictures are real captures: a headless GL context, the shipped content's level templates, every
// piece snapped into its place and photographed by the capture camera. Each piece's texture stands in
// for what the player's injections leave: its colour with swirls of a second one, 256 x 256 as the
// painter's, blurred by magnification in the picture.

#include "engine/image/Png.h"

#include "BenchReport.h"
#include "engine/core/Files.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Scene.h"
#include "engine/platform/DataFolder.h"
#include "engine/platform/sdl/HeadlessGL.h"
#include "engine/render/Camera.h"
#include "engine/render/Material.h"
#include "engine/render/MeshRenderer.h"
#include "engine/render/Shader.h"
#include "engine/render/Sprite.h"
#include "engine/render/Texture.h"
#include "game/level/JellyPieceController.h"
#include "game/level/JellyPlaceController.h"
#include "game/result/CaptureCamera.h"
#include "game/result/ScreenshotController.h"
#include "game/scene/GameScene.h"
#include "game/scene/LevelTemplates.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <png.h>
#include <random>
#include <string>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

namespace fs = std::filesystem;
using namespace jm;

constexpr LevelNameType BenchLevel = LevelNameType::Chick;
const Rect PictureRect(0, 0, capture::PictureSize, capture::PictureSize);

// ---- a painted piece texture: the piece's colour with swirls of injected colour around where the
// syringe went in, fading out away from it.

float Smoothstep(float edge0, float edge1, float x) {
    const float t = std::clamp((x - edge0) / (edge1 - edge0), 0.0f, 1.0f);
    return t * t * (3.0f - 2.0f * t);
}

std::shared_ptr<Texture2D> PaintedTexture(const Color& base, const Color& inject, std::mt19937& rng) {
    constexpr int Side = level_templates::PaintTextureSize;
    std::uniform_real_distribution<float> unit(0.0f, 1.0f);
    const float cx = Side * (0.3f + 0.4f * unit(rng)), cy = Side * (0.3f + 0.4f * unit(rng));
    const float reach = Side * (0.35f + 0.3f * unit(rng));
    const float frequency = 3.0f + 5.0f * unit(rng), phase = 6.283f * unit(rng);
    const float twist = static_cast<float>(1 + rng() % 3); // whole turns: no seam where the angle wraps
    std::vector<Color32> pixels(static_cast<std::size_t>(Side) * Side);
    for (int y = 0; y < Side; ++y)
        for (int x = 0; x < Side; ++x) {
            const float dx = static_cast<float>(x) - cx, dy = static_cast<float>(y) - cy;
            const float r = std::sqrt(dx * dx + dy * dy) / reach;
            const float swirl =
                std::sin(frequency * r + twist * std::atan2(dy, dx) + phase + 1.5f * std::sin(2.0f * r));
            const float dye = Smoothstep(-0.3f, 0.3f, swirl) * Smoothstep(1.0f, 0.55f, r);
            Color c = Lerp(base, inject, dye);
            c.a = 1.0f;
            pixels[static_cast<std::size_t>(y) * Side + x] = ToColor32(c);
        }
    auto texture = Texture2D::Create(Side, Side);
    texture->SetPixels32(pixels);
    texture->Apply();
    return texture;
}

// ---- the reference: libpng with every setting at its default

void AppendToVector(png_structp png, png_bytep data, png_size_t length) {
    auto* out = static_cast<std::vector<std::uint8_t>*>(png_get_io_ptr(png));
    out->insert(out->end(), data, data + length);
}

std::vector<std::uint8_t> EncodeWithLibpng(const Image& image) {
    std::vector<std::uint8_t> out;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        return {};
    }
    png_set_write_fn(png, &out, AppendToVector, nullptr);
    png_set_IHDR(png, info, static_cast<png_uint_32>(image.width), static_cast<png_uint_32>(image.height), 8,
                 PNG_COLOR_TYPE_RGBA, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
                 PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    for (int y = 0; y < image.height; ++y)
        png_write_row(png, image.PixelAt(0, y));
    png_write_end(png, info);
    png_destroy_write_struct(&png, &info);
    return out;
}

bool WriteBytes(const fs::path& path, const std::vector<std::uint8_t>& bytes) {
    return AtomicWriteFile(path, std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
}

// ---- the rig: GL, content, and one scene per level with its pieces in place, painted

struct LevelShot {
    LevelNameType level;
    std::unique_ptr<Scene> scene;
    Camera* camera = nullptr;
    ScreenshotController* controller = nullptr;
};

struct Rig {
    // Members go in reverse: the scenes, then the templates' GL objects, then the context.
    std::unique_ptr<HeadlessGLContext> gl;
    std::unique_ptr<GameAssets> assets;
    std::vector<LevelShot> shots;
    fs::path dataFolder = fs::temp_directory_path() / ("jm-bench-png-" + std::to_string(::getpid()));
    std::string error;

    Rig() {
        Log::SetQuiet(true); // one line per picture written otherwise
        fs::create_directories(dataFolder);
        DataFolder::SetPath(dataFolder);
        fs::path content = JM_SOURCE_CONTENT_DIR;
        if (const char* dir = std::getenv("JM_CONTENT_DIR"); dir && *dir) content = dir;
        Shader::SetFolder(content / "shaders");

        gl = CreateHeadlessGLContext(64, 64);
        if (!gl) {
            error = "no headless GL context";
            return;
        }
        assets = LoadGameAssets(content.string(), error);
        if (!assets || !BuildLevelTemplates(*assets, error)) {
            if (error.empty()) error = "cannot load the content";
            return;
        }
        std::mt19937 rng(7);
        for (const Level& level : assets->levelStorage.LevelsList())
            shots.push_back(Build(level, rng));
    }
    ~Rig() {
        shots.clear();
        assets.reset();
        gl.reset();
        std::error_code ignored;
        fs::remove_all(dataFolder, ignored);
        DataFolder::Reset();
    }

    // The level's pieces each in its place, painted in its colour with swirls of the next colour of
    // the palette, under a capture camera and a screenshot controller set up as in the game.
    LevelShot Build(const Level& level, std::mt19937& rng) {
        LevelShot shot{level.LevelName(), std::make_unique<Scene>()};
        Scene& scene = *shot.scene;
        scene.BeginLoading();
        GameObject* mould = scene.CreateGameObject("Mould");
        shot.camera = capture::CreateCaptureCamera(scene, &mould->GetTransform());
        const std::vector<PieceColor>& palette = assets->colorsStorage.colors;
        for (const Piece& record : level.PiecesList()) {
            if (!record.PieceObject() || !record.PiecePlace()) continue;
            JellyPlaceController* place = record.PiecePlace().Instantiate(scene, &mould->GetTransform());
            JellyPieceController* piece = record.PieceObject().Instantiate(scene, &mould->GetTransform());
            piece->GetTransform().SetPosition(place->GetTransform().Position());
            piece->GetTransform().SetRotation(place->GetTransform().Rotation());
            const auto own = std::ranges::find(palette, record.ColorType(), &PieceColor::colorType);
            if (own == palette.end()) continue;
            const PieceColor& other = own + 1 == palette.end() ? palette.front() : *(own + 1);
            auto* renderer = piece->GetGameObject().GetComponent<MeshRenderer>();
            if (std::shared_ptr<Material> painted =
                    renderer ? renderer->GetMaterial(level_templates::PaintedMaterialIndex) : nullptr)
                painted->SetMainTexture(PaintedTexture(own->color, other.color, rng));
        }
        shot.controller =
            scene.CreateGameObject("ScreenshotController")->AddComponent<ScreenshotController>();
        shot.controller->dependencyContainerSO = &assets->dependencyContainer;
        shot.controller->colorsStorageSO = &assets->colorsStorage; // saturated as in the game
        shot.controller->playerStorageSO = &assets->playerStorage;
        shot.controller->m_Camera = shot.camera;
        scene.EndLoading();
        return shot;
    }

    // SaveScreenshot names the file after the registry's current level.
    std::shared_ptr<Texture2D> SaveScreenshot(LevelShot& shot) {
        assets->dependencyContainer.currentLevelName = shot.level;
        return shot.controller->SaveScreenshot(*shot.camera, PictureRect);
    }
    // The same, returning once the file is written.
    std::shared_ptr<Texture2D> SaveScreenshotAndWait(LevelShot& shot) {
        std::shared_ptr<Texture2D> picture = SaveScreenshot(shot);
        shot.controller->FinishPendingSave();
        return picture;
    }
    LevelShot* Find(LevelNameType level) {
        for (LevelShot& shot : shots)
            if (shot.level == level) return &shot;
        return nullptr;
    }
};

Rig& TheRig() {
    static Rig rig;
    return rig;
}

// The rig's shot of the benchmark level, or null with the benchmark skipped.
LevelShot* ShotOrSkip(benchmark::State& state) {
    Rig& rig = TheRig();
    LevelShot* shot = rig.error.empty() ? rig.Find(BenchLevel) : nullptr;
    if (!shot) state.SkipWithError(rig.error.empty() ? "no such level" : rig.error.c_str());
    return shot;
}

// The benchmark level's picture as captured (once), as a texture and as an image.
const std::shared_ptr<Texture2D>& CapturedTexture() {
    static const std::shared_ptr<Texture2D> texture = [] {
        LevelShot* shot = TheRig().Find(BenchLevel);
        return shot ? capture::RenderToTexture(*shot->camera, capture::PictureSize, capture::PictureSize)
                    : nullptr;
    }();
    return texture;
}
const Image& CapturedPicture() {
    static const Image picture = CapturedTexture() ? CapturedTexture()->ToImage() : Image();
    return picture;
}

double Milliseconds(std::chrono::steady_clock::duration d) {
    return std::chrono::duration<double, std::milli>(d).count();
}

double FileKiB(const fs::path& path) {
    std::error_code error;
    const auto bytes = fs::file_size(path, error);
    return error ? 0.0 : static_cast<double>(bytes) / 1024.0;
}

// ---- capture + encode + write

void BM_CaptureEncodeWrite(benchmark::State& state) {
    LevelShot* shot = ShotOrSkip(state);
    if (!shot) return;
    const fs::path path = ScreenshotController::ScreenshotPath(ToString(BenchLevel));
    std::shared_ptr<Texture2D> picture;
    for (auto _ : state) {
        picture = TheRig().SaveScreenshotAndWait(*shot); // until the worker has written the file
        if (!picture) state.SkipWithError("SaveScreenshot captured nothing");
    }
    // The file must hold exactly the picture, or the time measured nothing worth having.
    const std::optional<Image> written = LoadPng(path);
    if (!picture || !written || *written != picture->ToImage()) {
        state.SkipWithError("the file does not hold the captured picture");
        return;
    }
    state.counters["file_KiB"] = FileKiB(path);
    jm::bench::Figure("result picture file 1080x1080", FileKiB(path), "KiB");
}
BENCHMARK(BM_CaptureEncodeWrite)->Unit(benchmark::kMillisecond)->MinTime(1.0);

// What the main thread pays for a photo as the game takes it (ScreenshotController::TakeScreenshot
// at the end of a frame, then the controller's Update once a frame until it hands the picture
// back): the capture and the queued read-back, the frame that takes the pixels and starts the
// worker, the hand-back. Frames are a millisecond apart here; the time between them (the GPU
// finishing the copy, the worker saturating, encoding and writing) is not the main thread's and is
// not counted. Reports the sum per photo and the longest single frame's part.
void BM_CaptureMainThread(benchmark::State& state) {
    LevelShot* shot = ShotOrSkip(state);
    if (!shot) return;
    using Clock = std::chrono::steady_clock;
    std::vector<double> longestParts; // per photo
    for (auto _ : state) {
        double longest = 0.0;
        TheRig().assets->dependencyContainer.currentLevelName = shot->level;
        auto start = Clock::now();
        shot->controller->TakeScreenshot();
        double part = Milliseconds(Clock::now() - start), total = part;
        longest = std::max(longest, part);
        for (int frame = 0; shot->controller->SavePending() && frame < 10000; ++frame) {
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
            start = Clock::now();
            shot->controller->Update();
            part = Milliseconds(Clock::now() - start);
            total += part;
            longest = std::max(longest, part);
        }
        if (!ScreenshotController::currentTexture) state.SkipWithError("TakeScreenshot captured nothing");
        state.SetIterationTime(total / 1000.0);
        longestParts.push_back(longest);
    }
    std::sort(longestParts.begin(), longestParts.end());
    if (longestParts.empty()) return;
    jm::bench::Figure("result picture main thread, longest frame's part, median of photos",
                      longestParts[longestParts.size() / 2], "ms");
    jm::bench::Figure("result picture main thread, longest frame's part, worst photo", longestParts.back(),
                      "ms");
}
BENCHMARK(BM_CaptureMainThread)->Unit(benchmark::kMillisecond)->UseManualTime()->MinTime(1.0);

// The same as SaveScreenshot (the saturation included) with libpng's encoder in place of ours, all
// on the calling thread.
void BM_CaptureEncodeWriteLibpng(benchmark::State& state) {
    LevelShot* shot = ShotOrSkip(state);
    if (!shot) return;
    const fs::path path = DataFolder::Path() / "libpng.png";
    for (auto _ : state) {
        std::shared_ptr<Texture2D> texture =
            capture::RenderToTexture(*shot->camera, capture::PictureSize, capture::PictureSize);
        if (!texture) {
            state.SkipWithError("capture failed");
            break;
        }
        capture::SaturateToJellyColors(*texture, TheRig().assets->colorsStorage); // as SaveScreenshot does
        const std::vector<std::uint8_t> png = EncodeWithLibpng(texture->ToImage());
        if (png.empty() || !WriteBytes(path, png)) state.SkipWithError("libpng encode or write failed");
    }
    const double ours = FileKiB(ScreenshotController::ScreenshotPath(ToString(BenchLevel)));
    state.counters["file_KiB"] = FileKiB(path);
    jm::bench::Figure("result picture file 1080x1080 with libpng", FileKiB(path), "KiB");
    // How much larger our file is than libpng's; the budget is 1.6.
    if (ours > 0 && FileKiB(path) > 0)
        jm::bench::Figure("result picture file size vs libpng", ours / FileKiB(path), "x");
}
BENCHMARK(BM_CaptureEncodeWriteLibpng)->Unit(benchmark::kMillisecond)->MinTime(1.0);

// The capture alone (render, read back, the picture as an image): the part no encoder changes.
void BM_Capture(benchmark::State& state) {
    LevelShot* shot = ShotOrSkip(state);
    if (!shot) return;
    for (auto _ : state) {
        std::shared_ptr<Texture2D> texture =
            capture::RenderToTexture(*shot->camera, capture::PictureSize, capture::PictureSize);
        if (!texture) state.SkipWithError("capture failed");
        Image image = texture ? texture->ToImage() : Image();
        benchmark::DoNotOptimize(image.pixels.data());
    }
}
BENCHMARK(BM_Capture)->Unit(benchmark::kMillisecond)->MinTime(1.0);

// The steps between the read-back and the encoder, on the captured picture: the saturation to
// the jelly colours, and the picture as a texture (its upload) and as an image for the encoder.
void BM_Saturate(benchmark::State& state) {
    if (!ShotOrSkip(state)) return;
    const std::shared_ptr<Texture2D>& source = CapturedTexture();
    if (!source) {
        state.SkipWithError("capture failed");
        return;
    }
    const std::vector<Color32> colors = capture::JellyColors(TheRig().assets->colorsStorage);
    std::vector<Color32> pixels;
    for (auto _ : state) {
        state.PauseTiming();
        pixels = source->GetPixels32();
        state.ResumeTiming();
        capture::SaturateToColors(pixels, colors);
        benchmark::DoNotOptimize(pixels.data());
    }
}
BENCHMARK(BM_Saturate)->Unit(benchmark::kMillisecond)->MinTime(1.0);

void BM_TextureAndImage(benchmark::State& state) {
    if (!ShotOrSkip(state)) return;
    const std::shared_ptr<Texture2D>& source = CapturedTexture();
    if (!source) {
        state.SkipWithError("capture failed");
        return;
    }
    for (auto _ : state) {
        std::shared_ptr<Texture2D> texture =
            Texture2D::FromPixels(source->Width(), source->Height(), source->GetPixels32());
        Image image = texture ? texture->ToImage() : Image();
        benchmark::DoNotOptimize(image.pixels.data());
    }
}
BENCHMARK(BM_TextureAndImage)->Unit(benchmark::kMillisecond)->MinTime(1.0);

// ---- encode + write of the captured picture

void BM_PngEncodeWrite(benchmark::State& state) {
    if (!ShotOrSkip(state)) return;
    const Image& picture = CapturedPicture();
    if (!picture.IsValid()) {
        state.SkipWithError("capture failed");
        return;
    }
    const fs::path path = DataFolder::Path() / "ours.png";
    for (auto _ : state)
        if (!SavePng(path, picture)) state.SkipWithError("SavePng failed");
    state.counters["file_KiB"] = FileKiB(path);
}
BENCHMARK(BM_PngEncodeWrite)->Unit(benchmark::kMillisecond)->MinTime(1.0);

// The encode alone, no file: what is left of the encode + write is the write and its flush.
void BM_PngEncode(benchmark::State& state) {
    if (!ShotOrSkip(state)) return;
    const Image& picture = CapturedPicture();
    if (!picture.IsValid()) {
        state.SkipWithError("capture failed");
        return;
    }
    for (auto _ : state) {
        std::vector<std::uint8_t> png = EncodePng(picture);
        benchmark::DoNotOptimize(png.data());
    }
}
BENCHMARK(BM_PngEncode)->Unit(benchmark::kMillisecond)->MinTime(1.0);

void BM_PngEncodeWriteLibpng(benchmark::State& state) {
    if (!ShotOrSkip(state)) return;
    const Image& picture = CapturedPicture();
    if (!picture.IsValid()) {
        state.SkipWithError("capture failed");
        return;
    }
    const fs::path path = DataFolder::Path() / "libpng-only.png";
    for (auto _ : state) {
        const std::vector<std::uint8_t> png = EncodeWithLibpng(picture);
        if (png.empty() || !WriteBytes(path, png)) state.SkipWithError("libpng encode or write failed");
    }
    state.counters["file_KiB"] = FileKiB(path);
}
BENCHMARK(BM_PngEncodeWriteLibpng)->Unit(benchmark::kMillisecond)->MinTime(1.0);

// ---- the level list's thumbnails: every level's picture read back as a sprite

void BM_ThumbnailsDecode20(benchmark::State& state) {
    Rig& rig = TheRig();
    if (!ShotOrSkip(state)) return;
    // Every level's result as the game writes it; on the way, how much larger each file is than
    // libpng's of the same picture (the budget is 1.6 for every level, not just on average).
    std::vector<std::string> names;
    double sizeRatioSum = 0.0, sizeRatioWorst = 0.0;
    for (LevelShot& shot : rig.shots) {
        const std::shared_ptr<Texture2D> picture = rig.SaveScreenshotAndWait(shot);
        const std::vector<std::uint8_t> reference =
            picture ? EncodeWithLibpng(picture->ToImage()) : std::vector<std::uint8_t>();
        const double ours = FileKiB(ScreenshotController::ScreenshotPath(ToString(shot.level)));
        if (reference.empty() || ours <= 0) {
            state.SkipWithError("cannot capture the thumbnails");
            return;
        }
        const double ratio = ours * 1024.0 / static_cast<double>(reference.size());
        sizeRatioSum += ratio;
        sizeRatioWorst = std::max(sizeRatioWorst, ratio);
        names.push_back(ToString(shot.level));
    }
    if (names.size() != 20) {
        state.SkipWithError("the content does not have 20 levels");
        return;
    }
    auto start = std::chrono::steady_clock::now();
    for (auto _ : state)
        for (const std::string& name : names) {
            std::shared_ptr<Sprite> sprite = ScreenshotController::LoadSprite(name);
            if (!sprite) state.SkipWithError("a thumbnail does not decode");
            benchmark::DoNotOptimize(sprite.get());
        }
    const double perSet =
        Milliseconds(std::chrono::steady_clock::now() - start) / static_cast<double>(state.iterations());
    jm::bench::Figure("result pictures decode 20 thumbnails 1080x1080", perSet, "ms");
    jm::bench::Figure("result picture file size vs libpng, 20 levels mean",
                      sizeRatioSum / static_cast<double>(names.size()), "x");
    jm::bench::Figure("result picture file size vs libpng, 20 levels worst", sizeRatioWorst, "x");
}
BENCHMARK(BM_ThumbnailsDecode20)->Unit(benchmark::kMillisecond)->MinTime(1.0);

const bool comparisons = [] {
    jm::bench::TimeFigure("result picture capture+encode+write 1080x1080", "BM_CaptureEncodeWrite");
    jm::bench::TimeFigure("result picture capture+encode+write 1080x1080 with libpng",
                          "BM_CaptureEncodeWriteLibpng");
    jm::bench::TimeFigure("result picture capture alone 1080x1080", "BM_Capture");
    jm::bench::TimeFigure("result picture main thread part 1080x1080, per photo", "BM_CaptureMainThread");
    jm::bench::TimeFigure("result picture saturation 1080x1080", "BM_Saturate");
    jm::bench::TimeFigure("result picture as texture and image 1080x1080", "BM_TextureAndImage");
    jm::bench::TimeFigure("png encode and write 1080x1080", "BM_PngEncodeWrite");
    jm::bench::TimeFigure("png encode alone 1080x1080", "BM_PngEncode");
    jm::bench::Compare("result picture capture+encode+write vs libpng", "BM_CaptureEncodeWrite",
                       "BM_CaptureEncodeWriteLibpng");
    jm::bench::Compare("png encode and write vs libpng", "BM_PngEncodeWrite", "BM_PngEncodeWriteLibpng");
    return true;
}();

} // namespace

JM_BENCH_MAIN()
