/*
 * Vertices are appended to parallel arrays and named by index, triangles go as index triples into
 * the last submesh, and ToMesh passes the arrays to a new Mesh. The corners of a triangle must be
 * added before it, because its winding is worked out from their stored positions. ToMesh leaves
 * the builder as it was, so it can be extended and made into a mesh again.
 */
#include "engine/render/MeshBuilder.h"

#include <cassert>
#include <utility>

namespace jm {

std::uint32_t MeshBuilder::Add(const Vector3& position, const Vector3& normal, const Vector2& uv) {
    // Checked before the push, so an empty builder takes any overload and the first vertex settles
    // which streams the later ones must fill.
    assert(colors.empty() && uvs.size() == positions.size() &&
           "MeshBuilder: add all vertices with the same streams");
    positions.push_back(position);
    normals.push_back(normal);
    uvs.push_back(uv);
    return static_cast<std::uint32_t>(positions.size() - 1);
}

std::uint32_t MeshBuilder::Add(const Vector3& position, const Vector3& normal, const Vector2& uv,
                               const Color& color) {
    assert(colors.size() == positions.size() && uvs.size() == positions.size() &&
           "MeshBuilder: add all vertices with the same streams");
    positions.push_back(position);
    normals.push_back(normal);
    uvs.push_back(uv);
    colors.push_back(color);
    return static_cast<std::uint32_t>(positions.size() - 1);
}

std::uint32_t MeshBuilder::Add(const Vector3& position, const Vector3& normal, const Color& color) {
    assert(uvs.empty() && colors.size() == positions.size() &&
           "MeshBuilder: add all vertices with the same streams");
    positions.push_back(position);
    normals.push_back(normal);
    colors.push_back(color);
    return static_cast<std::uint32_t>(positions.size() - 1);
}

void MeshBuilder::Triangle(std::uint32_t a, std::uint32_t b, std::uint32_t c, const Vector3& outward) {
    // With a (0,0,0), b (1,0,0), c (0,1,0) the cross product is (0,0,1); an outward of (0,0,-1)
    // gives -1, so a, c, b is stored. A dot of zero keeps the order given.
    const Vector3 face = glm::cross(positions[b] - positions[a], positions[c] - positions[a]);
    if (glm::dot(face, outward) < 0.0f) std::swap(b, c);
    submeshes.back().insert(submeshes.back().end(), {a, b, c});
}

void MeshBuilder::Quad(std::uint32_t a, std::uint32_t b, std::uint32_t c, std::uint32_t d,
                       const Vector3& outward) {
    Triangle(a, b, c, outward);
    Triangle(a, c, d, outward);
}

std::shared_ptr<Mesh> MeshBuilder::ToMesh(std::string name) const {
    auto mesh = Mesh::Create(std::move(name));
    mesh->SetVertices(positions);
    mesh->SetNormals(normals);
    if (!uvs.empty() && uvs.size() == positions.size()) mesh->SetUvs(uvs);
    if (!colors.empty() && colors.size() == positions.size()) mesh->SetColors(colors);
    // A submesh left without triangles still counts, so the ones after it keep their numbers.
    mesh->SetSubMeshCount(static_cast<int>(submeshes.size()));
    for (std::size_t i = 0; i < submeshes.size(); ++i)
        mesh->SetTriangles(submeshes[i], static_cast<int>(i));
    mesh->RecalculateBounds();
    return mesh;
}

} // namespace jm
