#pragma once
// A collider made from a mesh: its convex hull (`Convex()` true) or its triangles.
//
// The collider keeps its own snapshot of the mesh, taken when SetMesh is called; later edits of the
// mesh (a wobbling jelly) do not move the collider. Switching between hull and triangles with
// SetConvex takes effect before the next physics step or ray cast.
//
// Triangle meshes collide with convex shapes (boxes, hulls) on static colliders and on kinematic
// bodies, including kinematic bodies that game code moves every frame: each step the triangles are
// tested against the convex shapes around them (Bullet's BVH triangle mesh, placed where the
// transform says). Two triangle meshes never collide with each other. A dynamic (non-kinematic)
// body collides through the hull of its mesh colliders even when they are not convex, and the log
// says so once per collider.
//
// Ray casts that hit a mesh collider report the mesh's texture coordinate at the hit point, from
// the hit triangle's barycentric weights; for a hull the ray is tested against the mesh triangles.

#include "engine/physics/Collider.h"
#include "engine/physics/ColliderMesh.h"

#include <memory>

namespace jm {

class Mesh;

class MeshCollider final : public Collider {
public:
    // Uses `mesh` (shared, never modified). Invalid data is logged and leaves the collider empty.
    void SetMesh(std::shared_ptr<const ColliderMeshData> mesh);
    // Snapshot of the mesh's current positions, uvs and triangles.
    void SetMesh(const Mesh& mesh);
    // The mesh in use; null when none (or the last one given was invalid).
    const std::shared_ptr<const ColliderMeshData>& SharedMesh() const { return sharedMesh; }

    bool Convex() const { return convex; }
    void SetConvex(bool value);

private:
    std::shared_ptr<const ColliderMeshData> sharedMesh;
    bool convex = false;
};

} // namespace jm
