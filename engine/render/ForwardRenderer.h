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
// How many times the shadow map has been drawn: only in frames where a caster (its pose or shape),
// the key light or the map's size changed since the last drawing.
std::uint64_t ShadowMapRenderCount();
// How often the layer of casters that keep still was drawn (a redraw of the map then copies it and
// draws only the casters that move).
std::uint64_t ShadowStillLayerRenderCount();
// Renders one camera into its target (without its after-render callbacks). A camera without a
// target draws into the screen or, when `screenTarget` is given, into that stand-in for the screen
// (its viewport scaled to the stand-in's size).
void RenderCamera(Camera& camera, RenderTexture* screenTarget = nullptr);

} // namespace render
} // namespace jm
