#pragma once
// A self-contained wobble: every vertex chases its rest position in world space with a mass-spring,
// so a moving object's mesh lags behind and settles. Vertices weigh in by height: the top of the
// bounds follows loosely (JellyIntensity), the base stays put. Advances once per physics step.

#include "engine/core/Component.h"
#include "engine/math/Math.h"

#include <memory>
#include <vector>

namespace jm {

class GameStorage;
class Mesh;
class MeshRenderer;

struct JellyVertex {
    int ID = 0;
    Vector3 Position{0.0f}; // world space
    Vector3 velocity{0.0f};
    Vector3 Force{0.0f};

    JellyVertex(int id, const Vector3& position) : ID(id), Position(position) {}

    // One mass-spring step towards `target` (no time factor: once per physics step). Snaps home when
    // the combined motion term falls below 0.001.
    void Shake(const Vector3& target, float m, float s, float d);
};

class JellyMesh : public Component {
public:
    GameStorage* gameStorageSO = nullptr; // editor-set

    void Awake() override;
    void FixedUpdate() override;

    const std::shared_ptr<Mesh>& OriginalMesh() const { return originalMesh; }
    const std::shared_ptr<Mesh>& MeshClone() const { return meshClone; }
    const std::vector<JellyVertex>& Vertices() const { return jv; }

private:
    std::shared_ptr<Mesh> originalMesh;
    std::shared_ptr<Mesh> meshClone;
    MeshRenderer* renderer = nullptr; // same object; lives as long as this component
    std::vector<JellyVertex> jv;
    std::vector<Vector3> vertexArray; // reused every step
};

} // namespace jm
