#pragma once
// Vertex streams and index lists built up in code and then made into a Mesh: what the primitives
// and the game's procedural models are made of. Every vertex has a position and a normal; texture
// coordinates and colours are streams of their own, which the mesh gets only when every vertex
// has one (add all vertices of a builder the same way).

#include "engine/math/Math.h"
#include "engine/render/Mesh.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace jm {

struct MeshBuilder {
    std::vector<Vector3> positions;
    std::vector<Vector3> normals;
    std::vector<Vector2> uvs;
    std::vector<Color> colors;
    std::vector<std::vector<std::uint32_t>> submeshes{1};

    // Adds a vertex and returns its index.
    std::uint32_t Add(const Vector3& position, const Vector3& normal, const Vector2& uv);
    std::uint32_t Add(const Vector3& position, const Vector3& normal, const Vector2& uv, const Color& color);
    // A vertex with a colour and no texture coordinate (the mesh reads them as (0, 0)).
    std::uint32_t Add(const Vector3& position, const Vector3& normal, const Color& color);
    // A triangle of the current (last) submesh, wound so that its front faces `outward`.
    void Triangle(std::uint32_t a, std::uint32_t b, std::uint32_t c, const Vector3& outward);
    // The quad a-b-c-d (in order round its edge) as two triangles facing `outward`.
    void Quad(std::uint32_t a, std::uint32_t b, std::uint32_t c, std::uint32_t d, const Vector3& outward);
    // Later triangles go into a new submesh.
    void NextSubmesh() { submeshes.emplace_back(); }

    int VertexCount() const { return static_cast<int>(positions.size()); }
    // A mesh of every stream and submesh, its bounds calculated.
    std::shared_ptr<Mesh> ToMesh(std::string name) const;
};

} // namespace jm
