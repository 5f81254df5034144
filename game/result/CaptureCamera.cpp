#include "game/result/CaptureCamera.h"

#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Scene.h"
#include "engine/core/Threads.h"
#include "engine/render/Camera.h"
#include "engine/render/GraphicsDevice.h"
#include "engine/render/RenderTexture.h"
#include "engine/render/Shader.h"
#include "engine/render/Texture.h"
#include "game/foundation/ColorsStorage.h"
#include "game/foundation/Layers.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <vector>

namespace jm::capture {

void ConfigureCaptureCamera(Camera& camera) {
    Transform& t = camera.GetTransform();
    t.SetLocalPosition({0.0f, CameraHeight, 0.0f});
    t.SetLocalEulerAngles({90.0f, 0.0f, 0.0f}); // forward down, up along +z
    camera.SetOrthographic(true);
    camera.SetOrthographicSize(PictureHalfExtent);
    camera.SetNearClipPlane(0.05f);
    camera.SetFarClipPlane(CameraHeight + 2.0f);
    camera.SetCullingMask(Layers::Mask(Layers::Pieces));
    camera.SetClearFlags(CameraClearFlags::SolidColor);
    camera.SetBackgroundColor(Color::Clear());
    camera.SetReplacementShader(Shader::Find("Unlit/Texture"));
    camera.SetEnabled(false);
}

Camera* CreateCaptureCamera(Scene& scene, Transform* mouldFrame) {
    // Always under a frame: a picture is compared pixel by pixel with one taken in another scene, so
    // the camera's pose must come out of the same arithmetic in both (a child of a frame at the origin
    // and a root object differ in the last bit).
    if (!mouldFrame) mouldFrame = &scene.CreateGameObject("CaptureFrame")->GetTransform();
    GameObject* object = scene.CreateGameObject("CaptureCamera", mouldFrame);
    object->SetLayer(Layers::Capture);
    auto* camera = object->AddComponent<Camera>();
    ConfigureCaptureCamera(*camera);
    return camera;
}

std::shared_ptr<RenderTexture> MakeTarget(int width, int height) {
    if (!GraphicsDevice::Available()) return nullptr;
    // A depth buffer, so that the top of the jelly (what the player sees) is what gets photographed,
    // not whichever of its faces happens to be drawn last.
    auto target = RenderTexture::Create(width, height, RenderTextureFormat::RGBA8, true);
    if (!target->Create()) {
        Log::Warning("capture: cannot make a %dx%d render target", width, height);
        return nullptr;
    }
    return target;
}

std::shared_ptr<RenderTexture> RenderToTarget(Camera& camera, int width, int height,
                                              std::shared_ptr<RenderTexture> reuse) {
    if (!GraphicsDevice::Available()) {
        Log::Warning("capture: no GL context; nothing photographed");
        return nullptr;
    }
    std::shared_ptr<RenderTexture> target = std::move(reuse);
    if (!target || target->Width() != width || target->Height() != height || !target->HasDepth() ||
        target->Format() != RenderTextureFormat::RGBA8 || !target->Create())
        target = MakeTarget(width, height);
    if (!target) return nullptr;
    const std::shared_ptr<RenderTexture> previous = camera.TargetTexture();
    camera.SetTargetTexture(target);
    camera.Render();
    camera.SetTargetTexture(previous);
    return target;
}

std::shared_ptr<Texture2D> RenderToTexture(Camera& camera, int width, int height) {
    const std::shared_ptr<RenderTexture> target = RenderToTarget(camera, width, height);
    if (!target) return nullptr;
    auto texture = Texture2D::Create(width, height);
    const bool read =
        texture->ReadPixels(*target, Rect(0, 0, static_cast<float>(width), static_cast<float>(height)));
    target->Release();
    if (!read) {
        Log::Warning("capture: cannot read the %dx%d picture back", width, height);
        return nullptr;
    }
    texture->Apply();
    return texture;
}

} // namespace jm::capture

namespace jm::capture {

namespace {

// Which colours a pixel may lie within the tolerance of, looked up on a coarse grid over red, green
// and blue: each cell (16 levels a side) holds the set of colours whose tolerance reaches into it.
// Most of a picture lies far from every jelly colour and is settled by one look-up; the rest is
// compared with the few colours of its cell, in the colours' order, which gives the answer that
// comparing with every colour gives.
class NearColors {
public:
    static constexpr std::size_t MaxColors = 64;

    // At most MaxColors colours.
    explicit NearColors(std::span<const Color32> colors) {
        for (std::size_t i = 0; i < colors.size(); ++i) {
            const Color32& c = colors[i];
            const auto [r0, r1] = CellsReached(c.r);
            const auto [g0, g1] = CellsReached(c.g);
            const auto [b0, b1] = CellsReached(c.b);
            for (int r = r0; r <= r1; ++r)
                for (int g = g0; g <= g1; ++g)
                    for (int b = b0; b <= b1; ++b)
                        cells_[CellIndex(r, g, b)] |= std::uint64_t{1} << i;
        }
    }
    std::uint64_t At(const Color32& p) const {
        return cells_[CellIndex(p.r >> Shift, p.g >> Shift, p.b >> Shift)];
    }

private:
    static constexpr int Shift = 4, Side = 256 >> Shift;
    static std::size_t CellIndex(int r, int g, int b) {
        return static_cast<std::size_t>((r * Side + g) * Side + b);
    }
    static std::pair<int, int> CellsReached(int channel) {
        return {std::max(channel - SaturationTolerance, 0) >> Shift,
                std::min(channel + SaturationTolerance, 255) >> Shift};
    }
    std::array<std::uint64_t, Side * Side * Side> cells_{};
};

// `p` takes the colour of `c` if it lies nearer to it than `best` (which becomes the distance).
void TakeIfNearer(Color32& p, const Color32& in, const Color32& c, int& best) {
    const int d = std::max({std::abs(in.r - c.r), std::abs(in.g - c.g), std::abs(in.b - c.b)});
    if (d < best) {
        best = d;
        p.r = c.r, p.g = c.g, p.b = c.b;
    }
}

// `near` is null for more colours than it can hold: every pixel is compared with every colour.
void SaturateRange(std::span<Color32> pixels, std::span<const Color32> colors, const NearColors* near) {
    for (Color32& p : pixels) {
        if (p.a == 0) continue;
        const Color32 in = p;
        int best = SaturationTolerance + 1;
        if (!near) {
            for (const Color32& c : colors)
                TakeIfNearer(p, in, c, best);
            continue;
        }
        for (std::uint64_t candidates = near->At(p); candidates; candidates &= candidates - 1)
            TakeIfNearer(p, in, colors[static_cast<std::size_t>(std::countr_zero(candidates))], best);
    }
}

// Below this many pixels a part is not worth a thread of its own.
constexpr std::size_t MinPartPixels = 64 * 1024;
constexpr int MaxParts = 8;

} // namespace

void SaturateToColors(std::span<Color32> pixels, std::span<const Color32> colors) {
    if (colors.empty()) return;
    // 32 KiB: not on the stack.
    const auto near =
        colors.size() <= NearColors::MaxColors ? std::make_unique<const NearColors>(colors) : nullptr;
    // Every pixel's answer depends on that pixel alone: contiguous parts on several threads at once.
    const int parts = PartsFor(pixels.size(), MinPartPixels, MaxParts);
    RunParts(parts, [&](int i) {
        const std::size_t begin =
            pixels.size() * static_cast<std::size_t>(i) / static_cast<std::size_t>(parts);
        const std::size_t end =
            pixels.size() * static_cast<std::size_t>(i + 1) / static_cast<std::size_t>(parts);
        SaturateRange(pixels.subspan(begin, end - begin), colors, near.get());
    });
}

std::vector<Color32> JellyColors(const ColorsStorage& colors) {
    std::vector<Color32> targets;
    for (const PieceColor& c : colors.Colors())
        targets.push_back(ToColor32(c.color));
    return targets;
}

void SaturateToJellyColors(Texture2D& picture, const ColorsStorage& colors) {
    const std::vector<Color32> targets = JellyColors(colors);
    std::vector<Color32> pixels = picture.GetPixels32();
    SaturateToColors(pixels, targets);
    picture.SetPixels32(pixels);
    picture.Apply();
}

} // namespace jm::capture
