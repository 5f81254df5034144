#pragma once
// A camera component: renders the mesh renderers of its scene whose layer is in its culling mask,
// into its target texture or the screen.
//
// The camera looks along its transform's forward (+z), with +x to the right and +y up on screen.
// Screen positions are pixels with the origin at the bottom-left of the camera's target (the
// screen, or the target texture), y up; viewport positions run 0..1 over the camera's rect.
// Enabled cameras are rendered by the RenderSystem every frame in ascending Depth() (ties: the order
// they were enabled); Render() draws one at once (a disabled capture camera, for instance). After
// each render the camera's after-render callbacks run, in the order they were added.

#include "engine/core/Component.h"
#include "engine/math/Math.h"
#include "engine/render/Ray.h"
#include "engine/render/Rect.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

namespace jm {

class RenderTexture;
class Shader;

enum class CameraClearFlags {
    SolidColor, // colour and depth
    Depth,      // depth only: draws over what earlier cameras drew
    Nothing
};

class Camera : public Component {
public:
    using AfterRender = std::function<void(Camera&)>;
    static constexpr std::uint32_t AllLayers = 0xffffffffu;

    // The first enabled camera of the scene tagged "MainCamera", or null.
    static Camera* Main(Scene& scene);
    // Enabled cameras of a scene, in the order they were enabled.
    static const std::vector<Camera*>& AllCameras(Scene& scene);

    bool Orthographic() const { return orthographic_; }
    void SetOrthographic(bool orthographic) { orthographic_ = orthographic; }
    // Vertical field of view in degrees (perspective).
    float FieldOfView() const { return fieldOfView_; }
    void SetFieldOfView(float degrees) { fieldOfView_ = degrees; }
    // Half the vertical size of the view in world units (orthographic).
    float OrthographicSize() const { return orthographicSize_; }
    void SetOrthographicSize(float size) { orthographicSize_ = size; }
    float NearClipPlane() const { return near_; }
    void SetNearClipPlane(float d) { near_ = d; }
    float FarClipPlane() const { return far_; }
    void SetFarClipPlane(float d) { far_ = d; }

    // Bit i set: objects on layer i are drawn.
    std::uint32_t CullingMask() const { return cullingMask_; }
    void SetCullingMask(std::uint32_t mask) { cullingMask_ = mask; }
    CameraClearFlags ClearFlags() const { return clearFlags_; }
    void SetClearFlags(CameraClearFlags flags) { clearFlags_ = flags; }
    const Color& BackgroundColor() const { return background_; }
    void SetBackgroundColor(const Color& color) { background_ = color; }
    float Depth() const { return depth_; }
    void SetDepth(float depth) { depth_ = depth; }
    // Part of the target drawn into, in 0..1 of its size (default: all of it).
    const Rect& ViewportRect() const { return rect_; }
    void SetViewportRect(const Rect& rect) { rect_ = rect; }

    // Null: the screen.
    const std::shared_ptr<RenderTexture>& TargetTexture() const { return target_; }
    void SetTargetTexture(std::shared_ptr<RenderTexture> target) { target_ = std::move(target); }

    // Draws every material with this shader instead of its own (the material's values still
    // apply): the capture camera's unlit look. Null returns to the materials' shaders.
    void SetReplacementShader(std::shared_ptr<Shader> shader) { replacement_ = std::move(shader); }
    const std::shared_ptr<Shader>& ReplacementShader() const { return replacement_; }

    // Size of what the camera draws into, in pixels (its rect of the target).
    Rect PixelRect() const;
    int PixelWidth() const { return static_cast<int>(PixelRect().width); }
    int PixelHeight() const { return static_cast<int>(PixelRect().height); }
    // Width over height of the pixel rect (1 when it is empty).
    float Aspect() const;

    // World to camera space (camera space: x right, y up, looking down -z, as GL has it).
    Matrix4x4 WorldToCameraMatrix() const;
    Matrix4x4 ProjectionMatrix() const;

    // The ray from the camera through a screen position (pixels, y up).
    Ray ScreenPointToRay(const Vector2& screenPosition) const;
    Ray ViewportPointToRay(const Vector2& viewportPosition) const;
    // Screen position (pixels, y up) of a world point; z is its distance in front of the camera
    // along the view direction (negative behind it).
    Vector3 WorldToScreenPoint(const Vector3& worldPosition) const;
    Vector3 WorldToViewportPoint(const Vector3& worldPosition) const;
    // The world point at screen position (x, y) and distance z in front of the camera.
    Vector3 ScreenToWorldPoint(const Vector3& screenPosition) const;

    // Renders the camera now (enabled or not), then runs its after-render callbacks.
    void Render();

    // Returns a handle for RemoveAfterRenderCallback. Callbacks may add or remove callbacks.
    int AddAfterRenderCallback(AfterRender callback);
    void RemoveAfterRenderCallback(int handle);
    // Renderer side.
    void RunAfterRenderCallbacks();

    void OnEnable() override;
    void OnDisable() override;

    // The order cameras were enabled in (ties of Depth).
    std::uint64_t EnableOrder() const { return enableOrder_; }

private:
    bool orthographic_ = false;
    float fieldOfView_ = 60.0f;
    float orthographicSize_ = 5.0f;
    float near_ = 0.3f;
    float far_ = 1000.0f;
    std::uint32_t cullingMask_ = AllLayers;
    CameraClearFlags clearFlags_ = CameraClearFlags::SolidColor;
    Color background_{0.19f, 0.30f, 0.47f, 1.0f};
    float depth_ = 0.0f;
    Rect rect_{0, 0, 1, 1};
    std::shared_ptr<RenderTexture> target_;
    std::shared_ptr<Shader> replacement_;
    std::vector<std::pair<int, std::shared_ptr<AfterRender>>> afterRender_;
    int nextHandle_ = 1;
    bool runningCallbacks_ = false;
    std::uint64_t enableOrder_ = 0;
};

} // namespace jm
