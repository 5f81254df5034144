#pragma once
// Renders the scene in the loop's render phase: the key light's shadow map, then every enabled
// camera of the scene by ascending depth (each followed by its after-render callbacks), then the
// overlays (the UI canvas) into the screen, then presents. When the quality tier draws the scene
// below the screen's resolution, the cameras without a target texture draw into a smaller target
// that is stretched (bilinear) over the whole screen before the overlays, which stay sharp.
//
// Overlays start with the screen's framebuffer bound, the viewport over the whole screen
// (Screen::Width() x Screen::Height()) and may change any GL state: the render module forgets its
// cached state after them. Without a GL context the system does nothing (logic tests can keep it).

#include "engine/core/Scene.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

namespace jm {

class Camera;
class RenderTexture;

class RenderSystem : public SceneSystem {
public:
    explicit RenderSystem(Scene& scene);
    ~RenderSystem() override;
    RenderSystem(const RenderSystem&) = delete;
    RenderSystem& operator=(const RenderSystem&) = delete;

    // Returns a handle for RemoveOverlay. Overlays run in the order they were added.
    int AddOverlay(std::function<void()> draw);
    void RemoveOverlay(int handle);
    // Called at the end of every rendered frame (the platform swaps the window's buffers).
    void SetPresent(std::function<void()> present) { present_ = std::move(present); }
    // Rendering can be switched off (a minimised window).
    void SetEnabled(bool enabled) { enabled_ = enabled; }
    bool Enabled() const { return enabled_; }

    // One frame: shadows, cameras, overlays and (when asked) the present.
    void RenderFrame(bool present);
    void Render() override { RenderFrame(true); }

    // True when what the cameras would draw differs from the last time this was asked: a renderer
    // came, went, moved, or changed its mesh's shape or its materials; a camera or a light moved or
    // changed. What the GPU holds (painted textures) and the overlays are not looked at. Allocates
    // nothing. A loop that sleeps while nothing changes asks it after every frame.
    bool SceneChanged();

    // Cameras drawn in the last frame.
    int CamerasRendered() const { return camerasRendered_; }
    // The smaller target the screen's cameras drew into in the last frame (null at full scale).
    const RenderTexture* LastSceneTarget() const { return sceneTarget_.get(); }
    Scene& GetScene() const { return scene_; }

private:
    // The target for this frame's screen cameras at the tier's scale (made or resized as needed),
    // or null when they draw straight into the screen.
    RenderTexture* SceneTarget();

    Scene& scene_;
    std::shared_ptr<RenderTexture> sceneTarget_;
    std::vector<std::pair<int, std::function<void()>>> overlays_;
    std::function<void()> present_;
    std::vector<Camera*> cameras_; // per-frame, capacity kept
    std::uint64_t signature_ = 0;
    int nextHandle_ = 1;
    int camerasRendered_ = 0;
    bool enabled_ = true;
};

} // namespace jm
