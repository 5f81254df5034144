#pragma once
// Renders the scene in the loop's render phase: the key light's shadow map, then every enabled
// camera of the scene by ascending depth (each followed by its after-render callbacks), then the
// overlays (the UI canvas) into the screen, then presents.
//
// Overlays start with the screen's framebuffer bound, the viewport over the whole screen
// (Screen::Width() x Screen::Height()) and may change any GL state: the render module forgets its
// cached state after them. Without a GL context the system does nothing (logic tests can keep it).

#include "engine/core/Scene.h"

#include <cstdint>
#include <functional>
#include <vector>

namespace jm {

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
    Scene& GetScene() const { return scene_; }

private:
    Scene& scene_;
    std::vector<std::pair<int, std::function<void()>>> overlays_;
    std::function<void()> present_;
    std::vector<class Camera*> cameras_; // per-frame, capacity kept
    std::uint64_t signature_ = 0;
    int nextHandle_ = 1;
    int camerasRendered_ = 0;
    bool enabled_ = true;
};

} // namespace jm
