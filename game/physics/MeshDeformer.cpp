/*
 * Deforms a mesh by keeping three parallel arrays: rest positions, displaced positions and
 * velocities, all filled in Awake. AddDeformingForce alters only velocities; Update then
 * integrates each vertex, uploads the displaced positions and has the mesh rebuild its normals.
 * Without a mesh the arrays stay empty and both calls do nothing.
 */
#include "game/physics/MeshDeformer.h"

#include "engine/core/GameObject.h"
#include "engine/core/Time.h"
#include "engine/render/MeshFilter.h"
#include "game/foundation/GameStorage.h"

namespace jm {

void MeshDeformer::Awake() {
    auto* filter = GetGameObject().GetComponent<MeshFilter>();
    if (!filter) return;
    deformingMesh = filter->GetMesh();
    if (!deformingMesh) return;
    deformingMesh->MarkDynamic();
    originalVertices = deformingMesh->Vertices();
    displacedVertices = originalVertices;
    vertexVelocities.assign(originalVertices.size(), Vector3(0.0f));
}

MeshDeformer::Params MeshDeformer::Parameters() const {
    // Must outlive p, which refers to it when no storage is set; the result holds plain floats.
    const GameBaseParameters defaults;
    const GameBaseParameters& p = gameStorageSO ? gameStorageSO->GameBaseParameters() : defaults;
    return {p.DeformSpringForce(), p.DeformDamping(), p.DeformSpeed()};
}

void MeshDeformer::Update() {
    if (!deformingMesh || displacedVertices.empty()) return;
    for (int i = 0; i < static_cast<int>(displacedVertices.size()); ++i)
        UpdateVertex(i);
    deformingMesh->SetVertices(displacedVertices);
    deformingMesh->RecalculateNormals();
}

void MeshDeformer::UpdateVertex(int i) {
    const auto k = static_cast<std::size_t>(i);
    const Params p = Parameters();
    const float u = uniformScale;
    const float dt = Time::DeltaTime();
    // The spring works on the displacement times u, and the position step below divides u out
    // again.
    const Vector3 d = (displacedVertices[k] - originalVertices[k]) * u;
    Vector3 v = vertexVelocities[k] - d * p.k * dt * p.s;
    v *= 1.0f - p.d * dt * p.s;
    vertexVelocities[k] = v;
    // NOTE: u = 0 would divide by zero; such a deformer cannot measure its springs and stays put.
    if (u != 0.0f) displacedVertices[k] += v * (dt / u) * p.s;
}

void MeshDeformer::AddDeformingForce(const Vector3& point, float force) {
    if (displacedVertices.empty()) return;
    // Converted once here, because the vertices are stored in the mesh's local space.
    const Vector3 q = GetTransform().InverseTransformPoint(point);
    for (int i = 0; i < static_cast<int>(displacedVertices.size()); ++i)
        AddForceToVertex(i, q, force);
}

void MeshDeformer::AddForceToVertex(int i, const Vector3& point, float force) {
    const auto k = static_cast<std::size_t>(i);
    const Params p = Parameters();
    const float dt = Time::DeltaTime();
    const Vector3 r = (displacedVertices[k] - point) * uniformScale;
    const float fa = force / (1.0f + glm::dot(r, r));
    const float dv = fa * dt * p.s;
    // Halving x and z tilts every push towards the local y axis.
    const Vector3 tilted(0.5f * r.x, r.y, 0.5f * r.z);
    // Only the direction is tilted; the falloff above uses the full r. For r = (2, 1, 0) the force
    // is divided by 6 and the direction is (0.71, 0.71, 0).
    const float length = glm::length(tilted);
    const Vector3 dir = length > 0.0f ? tilted / length : Vector3(0.0f);
    vertexVelocities[k] += dir * dv;
}

} // namespace jm
