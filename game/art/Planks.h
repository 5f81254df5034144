#pragma once
// The wooden table: its planks texture and the grid of its top. The texture holds PlanksPerTile
// planks side by side (along u) and one TileLength of them (along v), and repeats seamlessly in
// both directions; the table top's texture coordinates are laid out to match.

#include "engine/math/Math.h"
#include "engine/render/MeshBuilder.h"

#include <memory>

namespace jm {

class Texture2D;

namespace planks {

constexpr float PlankWidth = 0.9f; // world units across a plank
constexpr int PlanksPerTile = 4;   // the plank texture repeats every 4 planks ...
constexpr float TileLength = 7.2f; // ... and every 7.2 units along them

} // namespace planks

// Honey-coloured planks running along v: per-board tone, wavy grain, fine fibres, a groove
// between the planks and staggered board ends. Mipmapped, trilinear, repeating.
std::shared_ptr<Texture2D> PlankTexture(int width, int height);

// The table top: a grid in y = 0 over x in [-halfSize.x, halfSize.x], z in [-halfSize.y,
// halfSize.y], facing up, whose texture coordinates follow the planks (u across, v along) and whose
// vertex colours darken it away from the play area round the origin, so the eye stays on the mould.
MeshBuilder TableTop(const Vector2& halfSize);

} // namespace jm
