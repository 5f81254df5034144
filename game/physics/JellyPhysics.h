#pragma once
// The soft body of a jelly piece: every vertex of the piece's own mesh carries a velocity and is
// pulled back to its rest position by a damped spring; pushes kick vertices away from a point.
// Two switches gate the wobble: InPhysics (the piece's own: off on the table, on once placed, off
// at the finish) and InPhysicsFroce (the painter's quality check). While either is off the rest
// shape is shown and the motion is frozen, but pushes still add velocity.
//
// The per-frame spring step of every active body runs as one batch after Update (bodies spread
// over the worker threads), which is why Update only takes note and LateUpdate does the work.

#include "engine/core/Component.h"
#include "engine/core/Event.h"
#include "engine/math/Math.h"
#include "game/physics/JellySpring.h"

#include <memory>
#include <vector>

namespace jm {

class GameStorage;
class Mesh;

class JellyPhysics : public Component {
public:
    // The finish button: every enabled body stops wobbling.
    static inline Event<> DisablePhysicsAction;
    // The painter's quality check: whether the wobble may run at the chosen quality level.
    static inline Event<bool> PhysicsStatusAction;

    GameStorage* gameStorageSO = nullptr; // editor-set
    // How deep a snap into place squashes the jelly: the top sinks by this share of the height at
    // the start of the wobble, the sides bulge (editor-set).
    float snapSquash = 0.3f;

    bool InPhysics() const { return inPhysics; }
    void SetInPhysics(bool on) { inPhysics = on; }
    bool InPhysicsFroce() const { return inPhysicsFroce; }
    void SetInPhysicsFroce(bool on) { inPhysicsFroce = on; }

    void DisablePhysics() { inPhysics = false; }
    void PhysicsStatus(bool use) { inPhysicsFroce = use; }

    // Pushes the body away from a world-space point (nothing while the component is disabled).
    void AddForce(const Vector3& inputPoint, float inputForce);
    // The push on one vertex; `inputPoint` in local space.
    void AddVelocityToVertices(int vertexIndex, const Vector3& inputPoint, float inputForce);
    // One spring step of one vertex.
    void UpdateVertices(int vertexIndex);
    // Sets the jelly squashing down and bulging out from where it stands, by `depth` (a share of
    // its height): the spring then bounces it back in a wobble that dies out within about a second.
    // Shows while the wobble is on, like every motion of the body.
    void Squash(float depth);

    float InitialForce() const { return initialForce; }
    float ScaleUniformation() const { return scaleUniformation; }
    const std::vector<Vector3>& InitialMeshVertices() const { return initialMeshVertices; }
    const std::vector<Vector3>& DisplacedMeshVertices() const { return displacedMeshVertices; }
    const std::vector<Vector3>& VertexVelocities() const { return vertexVelocities; }
    const Vector3& CurrentContactPoint() const { return currentContactPoint; }

    void OnEnable() override;
    void OnDisable() override;
    void Start() override;
    void Update() override;
    void LateUpdate() override;
    void OnCollisionStay(const Collision& collision) override;

    // Runs the spring step of every body that asked for one this frame (normally from LateUpdate).
    static void StepPendingBodies();

private:
    // The frame's work for this body: spring step (when active), the shape written into the mesh,
    // normals recomputed when the shape changed.
    void StepFrame(float dt);
    jelly::SpringParams Params() const;

    std::shared_ptr<Mesh> mesh;
    float initialForce = 0;
    float scaleUniformation = 0;
    std::vector<Vector3> initialMeshVertices;
    std::vector<Vector3> displacedMeshVertices;
    std::vector<Vector3> vertexVelocities;
    std::vector<Vector3> normals; // scratch for the normal solver, same length as the vertices
    jelly::NormalSolver normalSolver;
    Vector3 inputPointToVertex{0.0f}, vertexVelocity{0.0f}, vertexDisplacement{0.0f},
        currentContactPoint{0.0f};
    float stationaryForce = 0, stationaryVelocity = 0;
    bool inPhysics = true;
    bool inPhysicsFroce = false;

    bool started = false;
    bool activeThisFrame = false;
    bool showingRest = false; // the mesh holds the rest shape and its normals

    static inline std::vector<JellyPhysics*> pendingBodies;
};

} // namespace jm
