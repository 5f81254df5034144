#pragma once
// Internal to the particle module: the one shader every particle system draws with, and how a
// system's look becomes that shader's values.
//
// Each particle is a quad of four vertices: a_Position holds the particle's centre (object space),
// a_Normal.xy the corner's offset in the view plane (world units, already rotated and sized),
// a_UV the corner's texture coordinate and a_Color the particle's colour. The vertex stage puts the
// corner beside the centre in view space, so the quad faces whichever camera draws it.

#include <memory>

namespace jm {

class Material;
class Shader;
struct ParticleSettings;

namespace particles {

// "Particles/Billboard", made from the module's own text on first use.
std::shared_ptr<Shader> BillboardShader();
// The texture, procedural shape, blending and sheet of `settings` as the material's values.
void SetLook(Material& material, const ParticleSettings& settings);

} // namespace particles
} // namespace jm
