#include "game/result/CaptureCamera.h"

#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Scene.h"
#include "engine/render/Camera.h"
#include "engine/render/GraphicsDevice.h"
#include "engine/render/RenderTexture.h"
#include "engine/render/Shader.h"
#include "engine/render/Texture.h"
#include "game/foundation/Layers.h"

#include <algorithm>
#include <cstdlib>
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

std::shared_ptr<Texture2D> RenderToTexture(Camera& camera, int width, int height) {
    if (!GraphicsDevice::Available()) {
        Log::Warning("capture: no GL context; nothing photographed");
        return nullptr;
    }
    // A depth buffer, so that the top of the jelly (what the player sees) is what gets photographed,
    // not whichever of its faces happens to be drawn last.
    auto target = RenderTexture::Create(width, height, RenderTextureFormat::RGBA8, true);
    if (!target->Create()) {
        Log::Warning("capture: cannot make a %dx%d render target", width, height);
        return nullptr;
    }
    const std::shared_ptr<RenderTexture> previous = camera.TargetTexture();
    camera.SetTargetTexture(target);
    camera.Render();
    auto texture = Texture2D::Create(width, height);
    const bool read =
        texture->ReadPixels(*target, Rect(0, 0, static_cast<float>(width), static_cast<float>(height)));
    camera.SetTargetTexture(previous);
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

void SaturateToColors(Image& image, std::span<const Color> colors) {
    if (!image.IsValid() || colors.empty()) return;
    std::vector<Color32> targets;
    targets.reserve(colors.size());
    for (const Color& c : colors)
        targets.push_back(ToColor32(c));
    std::uint8_t* p = image.pixels.data();
    const std::size_t count = image.pixels.size() / 4;
    for (std::size_t i = 0; i < count; ++i, p += 4) {
        if (p[3] == 0) continue;
        int best = SaturationTolerance + 1;
        const Color32* nearest = nullptr;
        for (const Color32& t : targets) {
            const int d = std::max({std::abs(p[0] - t.r), std::abs(p[1] - t.g), std::abs(p[2] - t.b)});
            if (d < best) {
                best = d;
                nearest = &t;
            }
        }
        if (nearest) {
            p[0] = nearest->r;
            p[1] = nearest->g;
            p[2] = nearest->b;
        }
    }
}

} // namespace jm::capture
