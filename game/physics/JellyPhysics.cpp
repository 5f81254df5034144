#include "game/physics/JellyPhysics.h"

#include "engine/compute/ThreadPool.h"
#include "engine/core/GameObject.h"
#include "engine/core/Time.h"
#include "engine/physics/Collision.h"
#include "engine/render/MeshFilter.h"
#include "game/foundation/GameStorage.h"

#include <algorithm>
#include <cmath>
#include <span>

namespace jm {
namespace {

std::span<float> Floats(std::vector<Vector3>& v) {
    return {reinterpret_cast<float*>(v.data()), v.size() * 3};
}
std::span<const float> Floats(const std::vector<Vector3>& v) {
    return {reinterpret_cast<const float*>(v.data()), v.size() * 3};
}
static_assert(sizeof(Vector3) == 3 * sizeof(float), "vertex arrays are read as flat floats");

// A shape that differs from the one on screen by less than this in every coordinate (mesh units, a
// hundredth of a pixel or so) is not sent again: a settling spring keeps creeping in its last digits
// long after the wobble has gone, and contacts nudge resting bodies now and then.
constexpr float ShapeEpsilon = 1e-4f;

bool ShapeDiffers(std::span<const float> a, std::span<const float> b) {
    if (a.size() != b.size()) return true;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (std::abs(a[i] - b[i]) > ShapeEpsilon) return true;
    return false;
}

} // namespace

void JellyPhysics::OnEnable() {
    Listen<&JellyPhysics::DisablePhysics>(DisablePhysicsAction);
    Listen<&JellyPhysics::PhysicsStatus>(PhysicsStatusAction);
}

void JellyPhysics::OnDisable() {
    std::erase(pendingBodies, this);
}

void JellyPhysics::Start() {
    initialForce = 100.0f;
    if (auto* filter = GetGameObject().GetComponent<MeshFilter>()) mesh = filter->GetMesh();
    if (mesh) {
        mesh->MarkDynamic();
        initialMeshVertices = mesh->Vertices();
        displacedMeshVertices = initialMeshVertices;
        vertexVelocities.assign(initialMeshVertices.size(), Vector3(0.0f));
        normals.assign(initialMeshVertices.size(), Vector3(0.0f));
        normalSolver = jelly::NormalSolver(mesh->AllTriangles(), initialMeshVertices.size());
    }
    started = true;
}

jelly::SpringParams JellyPhysics::Params() const {
    jelly::SpringParams p;
    if (gameStorageSO) {
        p.stiffness = gameStorageSO->GameBaseParameters().JellyStiffness();
        p.attenuation = gameStorageSO->GameBaseParameters().JellyAttenuation();
    }
    p.scale = scaleUniformation;
    return p;
}

void JellyPhysics::Update() {
    if (!started || !mesh) return;
    activeThisFrame = inPhysics && inPhysicsFroce;
    if (activeThisFrame) scaleUniformation = 3.0f * GetTransform().LocalScale().x;
    if (std::find(pendingBodies.begin(), pendingBodies.end(), this) == pendingBodies.end())
        pendingBodies.push_back(this);
}

void JellyPhysics::LateUpdate() {
    StepPendingBodies();
}

void JellyPhysics::StepPendingBodies() {
    if (pendingBodies.empty()) return;
    const float dt = Time::DeltaTime();
    // Each body touches only its own arrays and mesh, so bodies can run side by side.
    ThreadPool::Shared().ParallelFor(static_cast<int>(pendingBodies.size()), [dt](int begin, int end) {
        for (int i = begin; i < end; ++i)
            pendingBodies[static_cast<std::size_t>(i)]->StepFrame(dt);
    });
    pendingBodies.clear();
}

void JellyPhysics::StepFrame(float dt) {
    const std::vector<Vector3>* shape = &initialMeshVertices;
    if (activeThisFrame) {
        jelly::SpringStep(Floats(initialMeshVertices), Floats(displacedMeshVertices),
                          Floats(vertexVelocities), Params(), dt);
        shape = &displacedMeshVertices;
        showingRest = false;
    } else {
        // Rest shape; displaced shape and velocities stay as they were. Once shown, nothing changes
        // until the wobble comes back, so neither the vertices nor the normals need rewriting.
        if (showingRest) return;
        showingRest = true;
    }
    if (!ShapeDiffers(Floats(*shape), Floats(mesh->Vertices()))) return;
    mesh->SetVertices(*shape);
    normalSolver.Solve(Floats(mesh->Vertices()), Floats(normals));
    mesh->SetNormals(normals);
}

void JellyPhysics::UpdateVertices(int i) {
    const auto k = static_cast<std::size_t>(i);
    const jelly::SpringParams p = Params();
    const float dt = Time::DeltaTime();
    const std::span<const float> rest = Floats(initialMeshVertices).subspan(3 * k, 3);
    jelly::SpringStep(rest, Floats(displacedMeshVertices).subspan(3 * k, 3),
                      Floats(vertexVelocities).subspan(3 * k, 3), p, dt);
    vertexDisplacement = (displacedMeshVertices[k] - initialMeshVertices[k]) * p.scale;
    vertexVelocity = vertexVelocities[k];
}

void JellyPhysics::Squash(float depth) {
    if (initialMeshVertices.empty() || depth == 0.0f) return;
    Vector3 lo = initialMeshVertices[0], hi = lo;
    for (const Vector3& v : initialMeshVertices)
        lo = glm::min(lo, v), hi = glm::max(hi, v);
    const float height = hi.y - lo.y;
    const Vector2 centre((lo.x + hi.x) * 0.5f, (lo.z + hi.z) * 0.5f);
    const float reach = std::max(std::max(hi.x - lo.x, hi.z - lo.z) * 0.5f, 1e-4f);
    if (height <= 0.0f) return;
    // Velocities are in the spring's units (displacement x s per second); a speed of omega x depth
    // carries the top down by about depth before the spring turns it round.
    const float s = scaleUniformation > 0.0f ? scaleUniformation : 3.0f * GetTransform().LocalScale().x;
    const float stiffness = gameStorageSO ? gameStorageSO->GameBaseParameters().JellyStiffness() : 1100.0f;
    const float speed = std::sqrt(std::max(stiffness, 0.0f)) * depth * height * s;
    for (std::size_t i = 0; i < initialMeshVertices.size(); ++i) {
        const Vector3& v = initialMeshVertices[i];
        const float up = (v.y - lo.y) / height;
        const Vector2 out = (Vector2(v.x, v.z) - centre) / reach;
        vertexVelocities[i] += Vector3(out.x * 1.8f, -up, out.y * 1.8f) * (speed * (0.35f + 0.65f * up));
    }
}

void JellyPhysics::AddForce(const Vector3& inputPoint, float inputForce) {
    if (!Enabled() || displacedMeshVertices.empty()) return;
    const Vector3 q = GetTransform().InverseTransformPoint(inputPoint);
    const float dt = Time::DeltaTime();
    jelly::PushFrom(Floats(displacedMeshVertices), Floats(vertexVelocities), q, inputForce, scaleUniformation,
                    dt);
    // Working values of the last vertex handled, as the per-vertex form would leave them.
    const Vector3 r = (displacedMeshVertices.back() - q) * scaleUniformation;
    inputPointToVertex = r;
    stationaryForce = inputForce / (glm::dot(r, r) + 1.0f);
    stationaryVelocity = stationaryForce * dt;
}

void JellyPhysics::AddVelocityToVertices(int i, const Vector3& inputPoint, float inputForce) {
    const auto k = static_cast<std::size_t>(i);
    const float dt = Time::DeltaTime();
    jelly::PushFrom(Floats(displacedMeshVertices).subspan(3 * k, 3),
                    Floats(vertexVelocities).subspan(3 * k, 3), inputPoint, inputForce, scaleUniformation,
                    dt);
    inputPointToVertex = (displacedMeshVertices[k] - inputPoint) * scaleUniformation;
    stationaryForce = inputForce / (glm::dot(inputPointToVertex, inputPointToVertex) + 1.0f);
    stationaryVelocity = stationaryForce * dt;
}

void JellyPhysics::OnCollisionStay(const Collision& collision) {
    if (!collision.gameObject || !collision.gameObject->CompareTag("Syringe")) return;
    if (collision.gameObject == &GetGameObject() || collision.ContactCount() == 0) return;
    const float offset = gameStorageSO ? gameStorageSO->GameBaseParameters().JellyForceOffset() : 5.0f;
    for (const ContactPoint& contact : collision.contacts) {
        currentContactPoint = contact.point + contact.normal * offset;
        AddForce(currentContactPoint, initialForce);
    }
}

} // namespace jm
