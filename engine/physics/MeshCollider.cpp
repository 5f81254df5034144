/*
 * Both SetMesh forms end in the shared-data one, which validates, stores and marks the shape
 * changed; null or invalid data empties the collider.
 */
#include "engine/physics/MeshCollider.h"

#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/render/Mesh.h"

namespace jm {

void MeshCollider::SetMesh(std::shared_ptr<const ColliderMeshData> mesh) {
    std::string error;
    if (mesh && !mesh->Validate(error)) {
        Log::Warning("physics: MeshCollider on '%s': %s; the collider is empty",
                     GetGameObject().Name().c_str(), error.c_str());
        mesh.reset();
    }
    sharedMesh = std::move(mesh);
    ShapeChanged();
}

void MeshCollider::SetMesh(const Mesh& mesh) {
    auto data = std::make_shared<ColliderMeshData>();
    data->positions = mesh.Vertices();
    // Uvs are copied only when they match the vertices one to one; a mismatch would make Validate
    // reject the whole mesh.
    if (mesh.Uvs().size() == mesh.Vertices().size()) data->uvs = mesh.Uvs();
    data->indices = mesh.AllTriangles();
    SetMesh(std::shared_ptr<const ColliderMeshData>(std::move(data)));
}

void MeshCollider::SetConvex(bool value) {
    if (convex == value) return;
    convex = value;
    ShapeChanged();
}

} // namespace jm
