#pragma once
// A spring deformer for a mesh with its own parameters (DeformSpringForce, DeformDamping,
// DeformSpeed): pushes kick vertices away from a point and damped springs pull them back to the
// rest shape. DeformSpeed multiplies every use of the frame time, so the deformer runs that many
// times faster than real time. The syringe's dent goes through JellyPhysics; nothing in the game
// pushes a MeshDeformer, so one in the scene only holds its rest shape.

#include "engine/core/Component.h"
#include "engine/math/Math.h"

#include <memory>
#include <vector>

namespace jm {

class GameStorage;
class Mesh;

class MeshDeformer : public Component {
public:
    GameStorage* gameStorageSO = nullptr; // editor-set: the deform parameters
    float uniformScale = 0.01f;           // working-unit factor u

    // Pushes the mesh away from a world-space point.
    void AddDeformingForce(const Vector3& point, float force);
    // The push on one vertex; `point` in local space.
    void AddForceToVertex(int i, const Vector3& point, float force);
    // One spring step of one vertex.
    void UpdateVertex(int i);

    const std::shared_ptr<Mesh>& DeformingMesh() const { return deformingMesh; }
    const std::vector<Vector3>& OriginalVertices() const { return originalVertices; }
    const std::vector<Vector3>& DisplacedVertices() const { return displacedVertices; }
    const std::vector<Vector3>& VertexVelocities() const { return vertexVelocities; }

    void Awake() override;
    void Update() override;

private:
    struct Params {
        float k, d, s;
    };
    Params Parameters() const;

    std::shared_ptr<Mesh> deformingMesh;
    std::vector<Vector3> originalVertices;
    std::vector<Vector3> displacedVertices;
    std::vector<Vector3> vertexVelocities;
};

} // namespace jm
