// One frame of eight placed jelly pieces wobbling: the spring step plus normal recomputation,
// flat arrays against a straightforward array-of-structs version.

#include "BenchReport.h"
#include "engine/core/Scene.h"
#include "engine/render/MeshFilter.h"
#include "game/foundation/GameStorage.h"
#include "game/physics/JellyPhysics.h"
#include "game/physics/JellySpring.h"

#include <cmath>
#include <cstdint>
#include <pmmintrin.h>
#include <vector>
#include <xmmintrin.h>

namespace {

using jm::Vector3;

constexpr int Pieces = 8;
constexpr int Grid = 48; // 48 x 48 vertices = 2304 per piece

struct PieceMesh {
    std::vector<float> rest, displaced, velocity, normals;
    std::vector<std::uint32_t> indices;
    jm::jelly::NormalSolver normalSolver;
};

// A domed grid: enough like a jelly top to exercise the same loops.
PieceMesh MakePiece(int seed) {
    PieceMesh m;
    for (int j = 0; j < Grid; ++j)
        for (int i = 0; i < Grid; ++i) {
            const float x = i / float(Grid - 1) - 0.5f, z = j / float(Grid - 1) - 0.5f;
            const float y = 0.3f * std::exp(-4.0f * (x * x + z * z));
            m.rest.insert(m.rest.end(), {x, y, z});
        }
    for (int j = 0; j + 1 < Grid; ++j)
        for (int i = 0; i + 1 < Grid; ++i) {
            const std::uint32_t a = j * Grid + i, b = a + 1, c = a + Grid, d = c + 1;
            m.indices.insert(m.indices.end(), {a, c, b, b, c, d});
        }
    m.displaced = m.rest;
    m.velocity.assign(m.rest.size(), 0.0f);
    m.normals.assign(m.rest.size(), 0.0f);
    m.normalSolver = jm::jelly::NormalSolver(m.indices, m.rest.size() / 3);
    for (std::size_t k = 0; k < m.velocity.size(); ++k)
        m.velocity[k] = 0.01f * std::sin(float(k + seed));
    return m;
}

// The array-of-structs version: one struct a vertex, glm vectors, normals recomputed into a fresh array.
struct AosVertex {
    Vector3 rest, displaced, velocity;
};
struct AosPiece {
    std::vector<AosVertex> vertices;
    std::vector<std::uint32_t> indices;
    std::vector<Vector3> normals;
};

AosPiece ToAos(const PieceMesh& m) {
    AosPiece p;
    for (std::size_t i = 0; i < m.rest.size() / 3; ++i)
        p.vertices.push_back({{m.rest[3 * i], m.rest[3 * i + 1], m.rest[3 * i + 2]},
                              {m.displaced[3 * i], m.displaced[3 * i + 1], m.displaced[3 * i + 2]},
                              {m.velocity[3 * i], m.velocity[3 * i + 1], m.velocity[3 * i + 2]}});
    p.indices = m.indices;
    return p;
}

void AosFrame(AosPiece& p, float s, float k, float a, float dt) {
    for (AosVertex& v : p.vertices) {
        const Vector3 d = (v.displaced - v.rest) * s;
        Vector3 vel = v.velocity - d * k * dt;
        vel *= (1.0f - a * dt);
        v.velocity = vel;
        v.displaced += vel * (dt / s);
    }
    std::vector<Vector3> normals(p.vertices.size(), Vector3(0.0f));
    for (std::size_t t = 0; t < p.indices.size(); t += 3) {
        const Vector3& A = p.vertices[p.indices[t]].displaced;
        const Vector3& B = p.vertices[p.indices[t + 1]].displaced;
        const Vector3& C = p.vertices[p.indices[t + 2]].displaced;
        const Vector3 n = glm::cross(B - A, C - A);
        normals[p.indices[t]] += n;
        normals[p.indices[t + 1]] += n;
        normals[p.indices[t + 2]] += n;
    }
    for (Vector3& n : normals)
        n = glm::length(n) > 0 ? glm::normalize(n) : n;
    p.normals = std::move(normals);
}

// The game's own soft bodies: eight JellyPhysics components in a scene, one frame per iteration.
void BM_JellyFrameFlat(benchmark::State& state) {
    jm::GameStorage storage;
    jm::Scene scene;
    std::vector<jm::JellyPhysics*> bodies;
    for (int i = 0; i < Pieces; ++i) {
        const PieceMesh m = MakePiece(i);
        auto mesh = jm::Mesh::Create("piece");
        mesh->SetVertices({reinterpret_cast<const Vector3*>(m.rest.data()), m.rest.size() / 3});
        mesh->SetTriangles(m.indices);
        jm::GameObject* go = scene.CreateGameObject("piece");
        go->AddComponent<jm::MeshFilter>(mesh);
        auto* body = go->AddComponent<jm::JellyPhysics>();
        body->gameStorageSO = &storage;
        body->SetInPhysicsFroce(true);
        bodies.push_back(body);
    }
    scene.RunFrame(1.0f / 60.0f); // first frame: rest arrays
    int frame = 0;
    for (auto _ : state) {
        if (frame++ % 30 == 0) // keep them wobbling, as under the syringe
            for (jm::JellyPhysics* b : bodies)
                b->AddForce(jm::Vector3(0.1f, 0.2f, 0.0f), 3000.0f);
        scene.RunFrame(1.0f / 60.0f);
    }
}

void BM_JellyFrameAos(benchmark::State& state) {
    std::vector<AosPiece> pieces;
    for (int i = 0; i < Pieces; ++i)
        pieces.push_back(ToAos(MakePiece(i)));
    for (auto _ : state) {
        for (AosPiece& p : pieces)
            for (AosVertex& v : p.vertices)
                v.velocity += Vector3(1e-4f); // the same kind of kick
        for (AosPiece& p : pieces)
            AosFrame(p, 3.0f, 1100.0f, 15.0f, 1.0f / 60.0f);
        benchmark::DoNotOptimize(pieces.front().normals.data());
    }
}

BENCHMARK(BM_JellyFrameFlat)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_JellyFrameAos)->Unit(benchmark::kMicrosecond);

const bool registered = [] {
    // As in the game: denormal floats flushed to zero (a settling wobble would otherwise crawl).
    _MM_SET_FLUSH_ZERO_MODE(_MM_FLUSH_ZERO_ON);
    _MM_SET_DENORMALS_ZERO_MODE(_MM_DENORMALS_ZERO_ON);
    jm::bench::TimeFigure("jelly frame 8 pieces", "BM_JellyFrameFlat", "us");
    jm::bench::Compare("jelly frame flat vs array-of-structs", "BM_JellyFrameFlat", "BM_JellyFrameAos");
    return true;
}();

} // namespace

JM_BENCH_MAIN()
