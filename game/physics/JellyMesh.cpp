/*
 * Makes a mesh wobble by moving a private clone while the original stays as the rest shape. Awake
 * places one JellyVertex per vertex in world space; each FixedUpdate springs those points after
 * the object's current transform and blends them back into local space. Positions and velocities
 * persist between steps.
 */
#include "game/physics/JellyMesh.h"

#include "engine/core/GameObject.h"
#include "engine/render/MeshFilter.h"
#include "engine/render/MeshRenderer.h"
#include "game/foundation/GameStorage.h"

#include <algorithm>

namespace jm {

void JellyVertex::Shake(const Vector3& target, float m, float s, float d) {
    Force = (target - Position) * s;
    // The new velocity moves the point in the same step: from rest, 1 unit away with m 1, s 0.1
    // and d 0.5, it moves 0.05.
    velocity = (velocity + Force / m) * d;
    Position += velocity;
    if (glm::length(velocity + Force + Force / m) < 0.001f) Position = target;
}

void JellyMesh::Awake() {
    auto* filter = GetGameObject().GetComponent<MeshFilter>();
    if (!filter || !filter->SharedMesh()) return;
    originalMesh = filter->SharedMesh();
    meshClone = originalMesh->Clone();
    meshClone->MarkDynamic();
    filter->SetSharedMesh(meshClone);
    renderer = GetGameObject().GetComponent<MeshRenderer>();
    const Matrix4x4 toWorld = GetTransform().LocalToWorldMatrix();
    const auto& vertices = meshClone->Vertices();
    jv.reserve(vertices.size());
    for (std::size_t i = 0; i < vertices.size(); ++i)
        jv.emplace_back(static_cast<int>(i), Vector3(toWorld * Vector4(vertices[i], 1.0f)));
    vertexArray.resize(vertices.size());
}

void JellyMesh::FixedUpdate() {
    if (!originalMesh || !renderer) return;
    const GameBaseParameters defaults;
    const GameBaseParameters& p = gameStorageSO ? gameStorageSO->GameBaseParameters() : defaults;
    const auto& rest = originalMesh->Vertices();
    // Starts from rest again, since the last step left blended positions here and the targets
    // below are read from this array.
    std::copy(rest.begin(), rest.end(), vertexArray.begin());

    const Matrix4x4 toWorld = GetTransform().LocalToWorldMatrix();
    const Matrix4x4 toLocal = glm::inverse(toWorld);
    const Bounds bounds = renderer->GetBounds();
    const float top = bounds.Max().y;
    const float height = bounds.Size().y;
    for (JellyVertex& v : jv) {
        const auto n = static_cast<std::size_t>(v.ID);
        const Vector3 target(toWorld * Vector4(vertexArray[n], 1.0f));
        v.Shake(target, p.JellyMass(), p.JellyStiffness(), p.JellyDamping());
        const Vector3 local(toLocal * Vector4(v.Position, 1.0f));
        // A flat mesh has no height to weigh by: it keeps its rest shape.
        const float weight = height > 0.0f ? (1.0f - (top - target.y) / height) * p.JellyIntensity() : 0.0f;
        // With top 2, height 2, target y 1.5 and intensity 0.8 the weight is 0.75 * 0.8 = 0.6; the
        // clamp keeps a larger intensity from overshooting the sprung point.
        vertexArray[n] = glm::mix(vertexArray[n], local, std::clamp(weight, 0.0f, 1.0f));
    }
    meshClone->SetVertices(vertexArray);
}

} // namespace jm
