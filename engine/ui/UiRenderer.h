#pragma once
// Draws the canvases through the render module's device calls: one dynamic vertex buffer, one
// program for every kind of quad (shapes by signed distance, sprites, glyphs, icons), batches split
// only where the sprite texture or the clip rectangle changes. GLSL in the subset OpenGL 3.3 core
// and OpenGL ES 3.0 / WebGL2 share, after the render module's shader header.
//
// The app draws the canvases after the 3D cameras through the render system's overlay hook:
//     AddCanvasOverlay(renderSystem);
// The overlay builds the draw list once a frame (its signature) and draws it only when the render
// system needs the pixels: below full scale an interface that did not change is not drawn again.

#include "engine/render/DynamicGeometry.h"
#include "engine/render/GpuProgram.h"
#include "engine/ui/UiDrawList.h"

#include <cstdint>
#include <memory>

namespace jm {

class R8Texture;
class RenderSystem;
class Scene;

class UiRenderer {
public:
    // The process-wide renderer (its GL objects live in the current context).
    static UiRenderer& Shared();

    // Builds and draws every enabled canvas of the scene into the bound framebuffer of width x height
    // pixels.
    void RenderCanvases(Scene& scene, int width, int height);
    // Builds the draw list of every enabled canvas of the scene (LastDrawList()), drawing nothing.
    void BuildCanvases(Scene& scene);
    // Draws a built draw list into the bound framebuffer of width x height pixels.
    void Draw(const UiDrawList& list, int width, int height);
    // A fingerprint of what Draw(list, width, height) puts into a framebuffer: the quads, their
    // batches and clips, what the sprite textures and the glyph atlas hold, the size. Equal
    // fingerprints, equal pixels (within one GL context). Allocates nothing.
    static std::uint64_t Signature(const UiDrawList& list, int width, int height);

    const UiDrawList& LastDrawList() const { return list_; }
    int LastDrawCalls() const { return drawCalls_; }

private:
    UiRenderer() = default;
    bool Prepare();
    void Release();
    void UploadAtlases();

    UiDrawList list_;
    std::uint32_t generation_ = 0;
    GpuProgram program_;      // every kind of quad
    GpuProgram plainProgram_; // plain-colour quads only: reads no texture
    DynamicGeometry geometry_;
    std::shared_ptr<R8Texture> glyphTexture_, iconTexture_;
    int viewportLoc_ = -1, plainViewportLoc_ = -1;
    std::uint64_t glyphVersion_ = 0;
    bool failed_ = false;
    bool releaseHooked_ = false;
    int drawCalls_ = 0;
};

// Adds the canvases as an overlay of the render system (drawn after every camera, over the whole
// screen), with their draw list's Signature as the overlay's; returns the overlay's handle.
int AddCanvasOverlay(RenderSystem& renderSystem);

} // namespace jm
