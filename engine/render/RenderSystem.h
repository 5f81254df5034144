#pragma once
// Renders the scene in the loop's render phase: the key light's shadow map, then every enabled
// camera of the scene by ascending depth (each followed by its after-render callbacks), then the
// overlays (the UI canvas) into the screen, then presents. When the quality tier draws the scene
// below the screen's resolution, the cameras without a target texture draw into a smaller target
// that is stretched (bilinear) over the whole screen before the overlays, which stay sharp.
//
// Below full scale, when every overlay has a signature, the overlays draw into a screen-sized
// layer of premultiplied colour (cleared to transparent) only in frames where a signature changed
// (or the layer is new: a first frame, a resize, a new context), and one pass puts the stretched
// scene and the layer over it on the screen: layer + scene * (1 - layer alpha). An interface that
// stands still costs one more texture read a pixel in the stretch, not its draws. An overlay
// without a signature changes every frame: then, and at full scale, the overlays draw straight
// into the screen.
//
// Overlays start with their target's framebuffer bound (the screen's or the layer's), the viewport
// over the whole screen (Screen::Width() x Screen::Height()) and may change any GL state: the render
// module forgets its cached state after them. An overlay with a signature must leave in the
// transparent layer what it would leave over the screen: premultiplied colour blended One,
// OneMinusSrcAlpha (alpha too), as the canvas draws. Without a GL context the system does nothing
// (logic tests can keep it).

#include "engine/core/Scene.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

namespace jm {

class Camera;
class Material;
class RenderTexture;

class RenderSystem : public SceneSystem {
public:
    explicit RenderSystem(Scene& scene);
    ~RenderSystem() override;
    RenderSystem(const RenderSystem&) = delete;
    RenderSystem& operator=(const RenderSystem&) = delete;

    // Returns a handle for RemoveOverlay. Overlays run in the order they were added. `signature`
    // (optional) fingerprints what `draw` would draw now: equal values, equal pixels. It is asked
    // once in every rendered frame, before any overlay draws (an overlay can build its picture
    // there and draw it as built).
    int AddOverlay(std::function<void()> draw, std::function<std::uint64_t()> signature = {});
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
    // The layer the overlays were kept in during the last frame (null when they drew into the screen).
    const RenderTexture* LastOverlayLayer() const { return layer_.get(); }
    // Frames so far in which the overlays drew (into the screen or into the layer).
    std::uint64_t OverlayDraws() const { return overlayDraws_; }
    Scene& GetScene() const { return scene_; }

private:
    struct Overlay {
        int handle = 0;
        std::function<void()> draw;
        std::function<std::uint64_t()> signature;
    };

    // The target for this frame's screen cameras at the tier's scale (made or resized as needed),
    // or null when they draw straight into the screen.
    RenderTexture* SceneTarget();
    // Asks every overlay's signature; true, with their fingerprint in `signature`, when each has one.
    bool OverlaySignatures(std::uint64_t& signature);
    // The layer holding the overlays' picture of `signature`, drawn again when it does not; null
    // when this context cannot keep one (then they draw into the screen).
    RenderTexture* OverlayLayer(std::uint64_t signature);
    // Draws every overlay into `target` (null: the screen).
    void DrawOverlays(RenderTexture* target);

    Scene& scene_;
    std::shared_ptr<RenderTexture> sceneTarget_;
    std::vector<Overlay> overlays_;
    std::shared_ptr<RenderTexture> layer_;
    std::shared_ptr<Material> compose_; // the stretched scene under the layer
    std::uint64_t layerSignature_ = 0;
    std::uint64_t layerVersion_ = 0;   // the layer's ContentVersion once the overlays drew into it
    std::uint32_t composeChecked_ = 0; // context generation the compose program was built for
    bool composeReady_ = false;
    std::uint64_t overlayDraws_ = 0;
    std::function<void()> present_;
    std::vector<Camera*> cameras_; // per-frame, capacity kept
    std::uint64_t signature_ = 0;
    int nextHandle_ = 1;
    int camerasRendered_ = 0;
    bool enabled_ = true;
};

} // namespace jm
