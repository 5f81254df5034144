#pragma once
// Simple meshes made in code: a start for procedural scene pieces and for tests. All are centred on
// the origin, with normals, texture coordinates (0..1 per face or around the surface) and
// clockwise-front triangles (see Mesh.h).

#include "engine/math/Math.h"
#include "engine/render/Mesh.h"

#include <memory>

namespace jm::Primitives {

// width x height in the z = 0 plane, facing -z.
std::shared_ptr<Mesh> Quad(float width = 1.0f, float height = 1.0f);
// width (x) x depth (z) in the y = 0 plane, facing +y, split into segments x segments squares.
std::shared_ptr<Mesh> Plane(float width = 10.0f, float depth = 10.0f, int segments = 1);
// A box of this size with flat faces (24 vertices).
std::shared_ptr<Mesh> Box(const Vector3& size = Vector3(1.0f));
// A UV sphere.
std::shared_ptr<Mesh> Sphere(float radius = 0.5f, int longitude = 32, int latitude = 16);
// A cylinder along y, of this height, with flat caps when `caps` is set.
std::shared_ptr<Mesh> Cylinder(float radius = 0.5f, float height = 2.0f, int segments = 32, bool caps = true);

} // namespace jm::Primitives
