#pragma once
// The models of the box the jelly is made in: the mould (a tray whose floor is the picture's
// background), the box's walls and floor, the lid with its ribbon and bow. Sizes are world units;
// each model stands on its own y = 0 (the lid lies with its open side down) and is centred on
// the origin. Vertex colours carry baked shading (darker in creases and towards the foot).

#include "engine/render/MeshBuilder.h"

namespace jm {

// The mould of outer half width `halfSize` at its foot, with its floor at `floorY`: submesh 0 is
// the rim (up the outside, over a rounded top 0.108 high, down into a cove), submesh 1 the floor,
// whose edge lies 0.15 inside the foot.
MeshBuilder MouldMesh(float halfSize, float floorY);

// The box's walls: `wall` thick, `height` tall, outer half width `halfSize`, rounded over the top.
MeshBuilder BoxWallsMesh(float halfSize, float wall, float height);
// The floor inside those walls, just above the table.
MeshBuilder BoxFloorMesh(float halfSize, float wall);

// The lid's shell: outer half width `halfSize`, `height` tall, sides `wall` thick, its top edge
// rounded by `round`; the open underside faces down.
MeshBuilder LidShellMesh(float halfSize, float height, float wall, float round);
// One ribbon band over the lid's top at `height` and down its two sides: along x (axis 0) or z (1).
MeshBuilder RibbonBandMesh(int axis, float halfSize, float height);
// One loop of the bow: the ribbon bent into a ring in the x, z plane (radius 0.2, 0.22 wide in y).
MeshBuilder BowLoopMesh();

} // namespace jm
