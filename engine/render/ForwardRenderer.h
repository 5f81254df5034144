#pragma once
// Internal to the render module: how one camera and the key light's shadow map are drawn.

#include <cstdint>

namespace jm {

class Camera;
class RenderTexture;
class Scene;

namespace render {

// Sets the light globals for the scene and, when the key light casts shadows, renders its shadow
// map (renderShadows false: only the globals).
void PrepareLights(Scene& scene, bool renderShadows);
// Whether an unchanged shadow map is kept and still casters come from a layer of their own (on by
// default); off, the map is drawn whole every frame, as it was before either.
void SetShadowMapReuse(bool on);
// How many times the shadow map has been drawn: only in frames where a caster (its pose or shape),
// the key light or the map's size changed since the last drawing.
std::uint64_t ShadowMapRenderCount();
// How often the layer of casters that keep still was drawn (a redraw of the map then copies it and
// draws only the casters that move).
std::uint64_t ShadowStillLayerRenderCount();
// Renders one camera into its target (without its after-render callbacks). A camera without a
// target draws into the screen or, when `screenTarget` is given, into that stand-in for the screen
// (its viewport scaled to the stand-in's size).
//
// `keepsScreen`: the stand-in is the renderer's own, kept from frame to frame, and this is the only
// camera that draws into it. The camera then redraws only the part of the picture that can have
// changed since its last drawing there: the screen rectangle of every renderer that moved, changed
// its shape or material (or what a texture of it shows), appeared or went away, where it is now and
// where it was, and the ground that the shadows of such renderers fall on. Inside that rectangle it
// clears and draws everything that reaches it, in the usual order, so the picture is the one a whole
// redraw gives; outside it the last picture is still right. A change of camera, target, lights,
// shadow settings or quality tier redraws the whole picture.
void RenderCamera(Camera& camera, RenderTexture* screenTarget = nullptr, bool keepsScreen = false);

// Redrawing only what changed (on by default); off, a kept screen is redrawn whole every frame.
void SetIncrementalRedraw(bool on);
bool IncrementalRedraw();
// What kept-screen drawings did: whole redraws, partial ones, and ones that found nothing changed.
struct RedrawCounts {
    std::uint64_t whole = 0;
    std::uint64_t partial = 0;
    std::uint64_t unchanged = 0;
    double lastFraction = 0.0; // of the viewport's pixels redrawn by the last one
    // Triangles of renderers reaching past a part redraw that were not drawn: they lie outside it.
    std::uint64_t trianglesLeftOut = 0;
};
const RedrawCounts& KeptScreenRedraws();

} // namespace render
} // namespace jm
