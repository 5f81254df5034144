/*
 * Registers cameras with their scene, derives their matrices, rays and screen positions, and draws
 * them. PixelRect is the base of the geometry: Aspect, and through it the projection, and the
 * screen conversions read it afresh on each call, so a resized target or a new rect counts at
 * once. Main and AllCameras see a camera only between OnEnable and OnDisable, while Render hands
 * any camera to the forward renderer and then runs its callbacks.
 */
#include "engine/render/Camera.h"

#include "engine/core/GameObject.h"
#include "engine/core/Scene.h"
#include "engine/render/ForwardRenderer.h"
#include "engine/render/RenderTexture.h"
#include "engine/render/Screen.h"

#include <algorithm>

namespace jm {
namespace {

// Shared by the cameras of every scene. It starts at 1, so an enableOrder_ of 0 means not enabled
// yet.
std::uint64_t nextEnableOrder = 1;

} // namespace

Camera* Camera::Main(Scene& scene) {
    for (Camera* c : AllCameras(scene))
        if (c->GetGameObject().CompareTag("MainCamera")) return c;
    return nullptr;
}

const std::vector<Camera*>& Camera::AllCameras(Scene& scene) {
    return scene.Components<Camera>().Items();
}

void Camera::OnEnable() {
    // Enabling again takes a new number, which puts the camera behind others of equal depth.
    enableOrder_ = nextEnableOrder++;
    GetScene().Components<Camera>().Add(this);
}

void Camera::OnDisable() {
    GetScene().Components<Camera>().Remove(this);
}

Rect Camera::PixelRect() const {
    float w = 0, h = 0;
    if (target_) {
        w = static_cast<float>(target_->Width());
        h = static_cast<float>(target_->Height());
    } else {
        w = static_cast<float>(Screen::Width());
        h = static_cast<float>(Screen::Height());
    }
    // Both edges are clamped, not the size, so a rect hanging over the target loses only the part
    // outside: x -0.25 with width 0.5 on 800 pixels gives x 0 and width 200.
    const float x0 = std::clamp(rect_.x, 0.0f, 1.0f), y0 = std::clamp(rect_.y, 0.0f, 1.0f);
    const float x1 = std::clamp(rect_.x + rect_.width, 0.0f, 1.0f),
                y1 = std::clamp(rect_.y + rect_.height, 0.0f, 1.0f);
    return {x0 * w, y0 * h, std::max(x1 - x0, 0.0f) * w, std::max(y1 - y0, 0.0f) * h};
}

float Camera::Aspect() const {
    const Rect r = PixelRect();
    return r.width > 0 && r.height > 0 ? r.width / r.height : 1.0f;
}

Matrix4x4 Camera::WorldToCameraMatrix() const {
    const Transform& t = GetTransform();
    // Rotation and position only (a scaled camera does not zoom), then z flipped: GL looks down -z.
    const Matrix4x4 cameraToWorld =
        glm::translate(Matrix4x4(1.0f), t.Position()) * glm::mat4_cast(t.Rotation());
    // The flip is applied last: a point 5 units ahead has z 5 in the camera's own axes and -5
    // here.
    return glm::scale(Matrix4x4(1.0f), Vector3(1, 1, -1)) * glm::inverse(cameraToWorld);
}

Matrix4x4 Camera::ProjectionMatrix() const {
    const float aspect = Aspect();
    // A near plane at zero, or a far plane equal to it, would make the projection degenerate.
    const float n = std::max(near_, 1e-5f);
    const float f = std::max(far_, n + 1e-4f);
    if (orthographic_)
        return glm::ortho(-orthographicSize_ * aspect, orthographicSize_ * aspect, -orthographicSize_,
                          orthographicSize_, n, f);
    return glm::perspective(std::clamp(fieldOfView_, 0.01f, 179.0f) * Deg2Rad, aspect, n, f);
}

Ray Camera::ViewportPointToRay(const Vector2& viewport) const {
    // Unprojects the same position on the near and far planes, which serves perspective and
    // orthographic views alike. The ray therefore starts on the near plane, not at the camera.
    const Matrix4x4 inv = glm::inverse(ProjectionMatrix() * WorldToCameraMatrix());
    const Vector2 ndc = viewport * 2.0f - 1.0f;
    Vector4 nearPoint = inv * Vector4(ndc, -1.0f, 1.0f);
    Vector4 farPoint = inv * Vector4(ndc, 1.0f, 1.0f);
    const Vector3 a = Vector3(nearPoint) / nearPoint.w;
    const Vector3 b = Vector3(farPoint) / farPoint.w;
    return Ray(a, glm::normalize(b - a));
}

Ray Camera::ScreenPointToRay(const Vector2& screen) const {
    const Rect r = PixelRect();
    if (r.width <= 0 || r.height <= 0) return Ray(GetTransform().Position(), GetTransform().Forward());
    return ViewportPointToRay({(screen.x - r.x) / r.width, (screen.y - r.y) / r.height});
}

Vector3 Camera::WorldToViewportPoint(const Vector3& world) const {
    const Vector4 clip = ProjectionMatrix() * WorldToCameraMatrix() * Vector4(world, 1.0f);
    // In perspective, w is 0 for points level with the eye, hence the guard. Behind the eye w is
    // negative and mirrors x and y, so check the sign of the returned z before using them.
    const Vector3 ndc = std::fabs(clip.w) > 1e-12f ? Vector3(clip) / clip.w : Vector3(clip);
    const float distance = glm::dot(world - GetTransform().Position(), GetTransform().Forward());
    return {ndc.x * 0.5f + 0.5f, ndc.y * 0.5f + 0.5f, distance};
}

Vector3 Camera::WorldToScreenPoint(const Vector3& world) const {
    const Vector3 v = WorldToViewportPoint(world);
    const Rect r = PixelRect();
    return {r.x + v.x * r.width, r.y + v.y * r.height, v.z};
}

Vector3 Camera::ScreenToWorldPoint(const Vector3& screen) const {
    const Ray ray = ScreenPointToRay(Vector2(screen));
    const Vector3 forward = GetTransform().Forward();
    // Turns a depth along forward into a length along the slanted ray. With the origin at depth
    // 0.3, z 10 and a cosine of 0.8, that is (10 - 0.3) / 0.8 = 12.125.
    const float startDepth = glm::dot(ray.origin - GetTransform().Position(), forward);
    const float along = glm::dot(ray.direction, forward);
    return ray.GetPoint(along > 1e-6f ? (screen.z - startDepth) / along : 0.0f);
}

void Camera::Render() {
    render::RenderCamera(*this);
    RunAfterRenderCallbacks();
}

int Camera::AddAfterRenderCallback(AfterRender callback) {
    const int handle = nextHandle_++;
    afterRender_.emplace_back(handle, std::make_shared<AfterRender>(std::move(callback)));
    return handle;
}

void Camera::RemoveAfterRenderCallback(int handle) {
    for (auto& entry : afterRender_)
        if (entry.first == handle) {
            entry.first = 0; // removed; compacted when no callback is running
            entry.second = nullptr;
        }
    // Erasing in the middle of a run would shift later entries under the loop's index and skip
    // one, so the run itself compacts the list at its end.
    if (!runningCallbacks_) std::erase_if(afterRender_, [](const auto& e) { return e.first == 0; });
}

void Camera::RunAfterRenderCallbacks() {
    if (runningCallbacks_) return; // a callback rendering its own camera again does not recurse
    runningCallbacks_ = true;
    // Index loop: callbacks added meanwhile run from the next render on.
    const std::size_t count = afterRender_.size();
    for (std::size_t i = 0; i < count && i < afterRender_.size(); ++i) {
        if (afterRender_[i].first == 0) continue;
        // This copy also keeps the function alive when the callback removes itself.
        const std::shared_ptr<AfterRender> callback = afterRender_[i].second; // the list may grow meanwhile
        (*callback)(*this);
    }
    runningCallbacks_ = false;
    std::erase_if(afterRender_, [](const auto& e) { return e.first == 0; });
}

} // namespace jm
