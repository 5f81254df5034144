/*
 * Moves a soft body's vertices by damped springs, pushes them and rebuilds their normals, on flat
 * float arrays owned by the caller. PushFrom changes only velocities, so a push reaches the
 * positions at the next SpringStep, which cuts a long frame into equal steps and runs OneStep for
 * each. Normals are stale after a step until recomputed: RecalculateNormals needs no setup, while
 * NormalSolver builds a table of each vertex's faces once and reuses it in Solve. The raw pointers
 * are __restrict, so arrays written in a call must not overlap the others.
 */
#include "game/physics/JellySpring.h"

#include <cassert>
#include <cmath>

namespace jm::jelly {

int SpringSubSteps(float dt) {
    // Negated so that a NaN dt, like zero or a negative one, takes one step instead of reaching
    // the cast to int. A dt of 0.05 gives 2.5, rounded up to 3 steps.
    if (!(dt > MaxSpringStep)) return 1;
    // A hair of tolerance keeps a frame of exactly MaxSpringStep (in float) at one step.
    return static_cast<int>(std::ceil(dt / MaxSpringStep - 1e-4f));
}

namespace {

// The velocity is updated first and the position then moves by the new velocity; moving by the old
// one would make the spring less stable.
void OneStep(std::span<const float> rest, std::span<float> displaced, std::span<float> velocity,
             const SpringParams& params, float dt) {
    const float s = params.scale;
    if (s == 0.0f) {
        // d = 0 and the position step would divide by zero: the velocities only decay.
        const float keep = 1.0f - params.attenuation * dt;
        float* __restrict v = velocity.data();
        for (std::size_t i = 0, n = velocity.size(); i < n; ++i)
            v[i] *= keep;
        return;
    }
    const float pull = s * params.stiffness * dt;
    const float keep = 1.0f - params.attenuation * dt;
    // Velocities are in scaled units, so the move divides the scale out again. With s = 2,
    // stiffness 1100, attenuation 15 and dt = 0.02, a motionless vertex displaced by 0.01 gets v =
    // -0.01 * 44 * 0.7 = -0.308 and moves by -0.00308.
    const float move = dt / s;
    const float* __restrict r = rest.data();
    float* __restrict p = displaced.data();
    float* __restrict v = velocity.data();
    for (std::size_t i = 0, n = rest.size(); i < n; ++i) {
        const float vi = (v[i] - (p[i] - r[i]) * pull) * keep;
        v[i] = vi;
        p[i] += vi * move;
    }
}

} // namespace

void SpringStep(std::span<const float> rest, std::span<float> displaced, std::span<float> velocity,
                const SpringParams& params, float dt) {
    // OneStep loops to rest.size() and indexes the other two arrays with it, so the sizes must
    // match.
    assert(rest.size() == displaced.size() && rest.size() == velocity.size());
    const int steps = SpringSubSteps(dt);
    const float h = dt / static_cast<float>(steps);
    for (int i = 0; i < steps; ++i)
        OneStep(rest, displaced, velocity, params, h);
}

// The offset is scaled before the falloff is taken: with scale 2, a vertex 1 unit away has |r|^2 =
// 4 and gains force * dt / 5.
void PushFrom(std::span<const float> displaced, std::span<float> velocity, const Vector3& point, float force,
              float scale, float dt) {
    assert(displaced.size() == velocity.size());
    const float* __restrict p = displaced.data();
    float* __restrict v = velocity.data();
    const std::size_t count = displaced.size() / 3;
    const float fdt = force * dt;
    for (std::size_t i = 0; i < count; ++i) {
        const float rx = (p[3 * i] - point.x) * scale;
        const float ry = (p[3 * i + 1] - point.y) * scale;
        const float rz = (p[3 * i + 2] - point.z) * scale;
        const float len2 = rx * rx + ry * ry + rz * rz;
        // normalize(r) * f / (|r|^2 + 1) * dt; a zero r normalises to zero.
        const float k = len2 > 0.0f ? fdt / ((len2 + 1.0f) * std::sqrt(len2)) : 0.0f;
        v[3 * i] += rx * k;
        v[3 * i + 1] += ry * k;
        v[3 * i + 2] += rz * k;
    }
}

void RecalculateNormals(std::span<const float> positions, std::span<const std::uint32_t> indices,
                        std::span<float> normals) {
    assert(positions.size() == normals.size());
    float* __restrict n = normals.data();
    const float* __restrict p = positions.data();
    for (std::size_t i = 0, c = normals.size(); i < c; ++i)
        n[i] = 0.0f;
    for (std::size_t t = 0; t + 2 < indices.size(); t += 3) {
        const std::uint32_t a = 3 * indices[t], b = 3 * indices[t + 1], c = 3 * indices[t + 2];
        const float e1x = p[b] - p[a], e1y = p[b + 1] - p[a + 1], e1z = p[b + 2] - p[a + 2];
        const float e2x = p[c] - p[a], e2y = p[c + 1] - p[a + 1], e2z = p[c + 2] - p[a + 2];
        // Cross product, unnormalised: its length is twice the triangle's area (area weighting).
        const float nx = e1y * e2z - e1z * e2y;
        const float ny = e1z * e2x - e1x * e2z;
        const float nz = e1x * e2y - e1y * e2x;
        n[a] += nx, n[a + 1] += ny, n[a + 2] += nz;
        n[b] += nx, n[b + 1] += ny, n[b + 2] += nz;
        n[c] += nx, n[c + 1] += ny, n[c + 2] += nz;
    }
    for (std::size_t i = 0, c = normals.size() / 3; i < c; ++i) {
        const float x = n[3 * i], y = n[3 * i + 1], z = n[3 * i + 2];
        const float len2 = x * x + y * y + z * z;
        // A vertex without triangles, or whose face normals cancel out, gets a zero normal instead
        // of a division by zero.
        const float inv = len2 > 0.0f ? 1.0f / std::sqrt(len2) : 0.0f;
        n[3 * i] = x * inv, n[3 * i + 1] = y * inv, n[3 * i + 2] = z * inv;
    }
}

NormalSolver::NormalSolver(std::span<const std::uint32_t> indices, std::size_t vertexCount)
    : indices_(indices.begin(), indices.end()), vertexCount_(vertexCount) {
    const std::size_t faces = indices.size() / 3;
    faceStart_.assign(vertexCount + 1, 0);
    // Counts go one slot late so that the running sum below turns them into start offsets. For 4
    // vertices and triangles 0,1,2 and 2,1,3 the counts 0,1,2,2,1 become 0,1,3,5,6.
    for (std::uint32_t i : indices)
        ++faceStart_[i + 1];
    for (std::size_t v = 0; v < vertexCount; ++v)
        faceStart_[v + 1] += faceStart_[v];
    faceList_.resize(faceStart_.back());
    // A separate write cursor per vertex, because faceStart_ must keep the starts for Solve.
    std::vector<std::uint32_t> fill(faceStart_.begin(), faceStart_.end() - 1);
    // Faces are filed in rising order, so Solve adds up a vertex's faces in the same order as
    // RecalculateNormals.
    for (std::size_t f = 0; f < faces; ++f)
        for (int k = 0; k < 3; ++k)
            faceList_[fill[indices[3 * f + k]]++] = static_cast<std::uint32_t>(f);
    faceNormals_.assign(faces * 3, 0.0f);
}

// Overwrites faceNormals_ as scratch space, so two threads must not run Solve on one solver at
// once.
void NormalSolver::Solve(std::span<const float> positions, std::span<float> normals) {
    assert(positions.size() == vertexCount_ * 3 && normals.size() == vertexCount_ * 3);
    const float* __restrict p = positions.data();
    const std::uint32_t* __restrict idx = indices_.data();
    float* __restrict fn = faceNormals_.data();
    const std::size_t faces = indices_.size() / 3;
    for (std::size_t f = 0; f < faces; ++f) {
        const std::uint32_t a = 3 * idx[3 * f], b = 3 * idx[3 * f + 1], c = 3 * idx[3 * f + 2];
        const float e1x = p[b] - p[a], e1y = p[b + 1] - p[a + 1], e1z = p[b + 2] - p[a + 2];
        const float e2x = p[c] - p[a], e2y = p[c + 1] - p[a + 1], e2z = p[c + 2] - p[a + 2];
        fn[3 * f] = e1y * e2z - e1z * e2y;
        fn[3 * f + 1] = e1z * e2x - e1x * e2z;
        fn[3 * f + 2] = e1x * e2y - e1y * e2x;
    }
    const std::uint32_t* __restrict start = faceStart_.data();
    const std::uint32_t* __restrict list = faceList_.data();
    float* __restrict n = normals.data();
    for (std::size_t v = 0; v < vertexCount_; ++v) {
        float x = 0, y = 0, z = 0;
        for (std::uint32_t k = start[v]; k < start[v + 1]; ++k) {
            const std::uint32_t f = 3 * list[k];
            x += fn[f], y += fn[f + 1], z += fn[f + 2];
        }
        const float len2 = x * x + y * y + z * z;
        const float inv = len2 > 0.0f ? 1.0f / std::sqrt(len2) : 0.0f;
        n[3 * v] = x * inv, n[3 * v + 1] = y * inv, n[3 * v + 2] = z * inv;
    }
}

} // namespace jm::jelly
