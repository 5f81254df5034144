#pragma once
// The soft body's per-vertex work over flat arrays: vertices are stored as x, y, z floats one after
// another (the layout of a mesh's position array), so the spring step is one straight loop the
// compiler vectorises. Nothing here allocates.

#include "engine/math/Math.h"

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

namespace jm::jelly {

struct SpringParams {
    float stiffness = 1100; // k
    float attenuation = 15; // a, per second
    float scale = 0;        // s = 3 x local scale x; 0 before the first active frame
};

// The longest step the spring takes at once. The explicit step below amplifies motion once
// a * dt > 1 or sqrt(k) * dt nears 2 (about 60 ms with the shipped values), so a longer frame is
// split into equal sub-steps no longer than this; frames up to this long (60 fps, the fixed step)
// take exactly one step.
constexpr float MaxSpringStep = 0.02f;

// Sub-steps a frame of dt seconds is split into.
int SpringSubSteps(float dt);

// The spring over dt seconds, in SpringSubSteps(dt) equal steps, each for every vertex (all three
// spans hold 3 x vertexCount floats):
//   d = (displaced - rest) * s;  v = (v - d * k * h) * (1 - a * h);  displaced += v * (h / s)
// With s = 0 nothing moves (there is no scale to measure the spring in yet).
void SpringStep(std::span<const float> rest, std::span<float> displaced, std::span<float> velocity,
                const SpringParams& params, float dt);

// Pushes every vertex away from `point` (local space): r = (displaced - point) * s,
// velocity += normalize(r) * force / (|r|^2 + 1) * dt. A vertex exactly at the point gets nothing.
void PushFrom(std::span<const float> displaced, std::span<float> velocity, const Vector3& point, float force,
              float scale, float dt);

// Area-weighted smooth normals of an indexed triangle mesh, written into `normals` (3 floats a vertex).
void RecalculateNormals(std::span<const float> positions, std::span<const std::uint32_t> indices,
                        std::span<float> normals);

// The same normals for a mesh whose triangles never change, computed in two passes that write every
// value once (face normals, then a gather per vertex over its faces). Build once per mesh.
class NormalSolver {
public:
    NormalSolver() = default;
    NormalSolver(std::span<const std::uint32_t> indices, std::size_t vertexCount);

    void Solve(std::span<const float> positions, std::span<float> normals);
    std::size_t VertexCount() const { return vertexCount_; }

private:
    std::vector<std::uint32_t> indices_;
    std::vector<std::uint32_t>
        faceStart_; // CSR: faces of vertex v are faceList_[faceStart_[v] .. faceStart_[v+1])
    std::vector<std::uint32_t> faceList_;
    std::vector<float> faceNormals_; // 3 floats a face
    std::size_t vertexCount_ = 0;
};

} // namespace jm::jelly
