#pragma once
// The scene's wires to the running platform: what the painter and the jelly's pointer push read of
// the pointers, and the painter's wake source (the swirl changes the painted texture, which the loop
// cannot see in the scene's renderers). Call once the game scene and the painter are built.

namespace jm {

class Fluid;
class Platform;
class Scene;

void WirePlatformInput(Scene& scene, Platform& platform, Fluid& painter);

} // namespace jm
