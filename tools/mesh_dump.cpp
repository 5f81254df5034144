// Development tool: builds a piece's jelly mesh from an outline path and writes it as OBJ.
//   tools/mesh_preview.sh builds and runs it; not part of the game.
#include "game/level/JellyMeshBuilder.h"

#include <cstdio>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>

// Exits with 2 when arguments are missing and with 1 when the path does not parse or the mesh
// cannot be built, printing the message that the failing step left in error.
int main(int argc, char** argv) {
    if (argc < 3) {
        std::fprintf(stderr, "usage: mesh_dump PATH_STRING OUT.obj [collider|hull|outline]\n");
        return 2;
    }
    jm::ShapePath shape;
    std::string error;
    if (!jm::ShapePath::Parse(argv[1], shape, error)) {
        std::fprintf(stderr, "bad path: %s\n", error.c_str());
        return 1;
    }
    jm::JellyPieceGeometry g;
    if (!jm::JellyMeshBuilder().Build(shape, g, error)) {
        std::fprintf(stderr, "build failed: %s\n", error.c_str());
        return 1;
    }
    const std::string which = argc > 3 ? argv[3] : "mesh";
    // Any other word selects the full mesh, just as leaving the argument out does.
    const jm::JellyMeshData& m = which == "collider"  ? g.placedCollider
                                 : which == "hull"    ? g.tableHull
                                 : which == "outline" ? g.placeOutline
                                                      : g.mesh;
    std::ofstream out(argv[2]);
    for (const auto& p : m.positions)
        out << "v " << p.x << ' ' << p.y << ' ' << p.z << '\n';
    for (const auto& n : m.normals)
        out << "vn " << n.x << ' ' << n.y << ' ' << n.z << '\n';
    for (const auto& t : m.uvs)
        out << "vt " << t.x << ' ' << t.y << '\n';
    // OBJ counts vertices from 1, so indices 0 1 2 are written as f 1 2 3. Testing i + 2 against
    // the size leaves out an incomplete last triple and, unlike size - 2, cannot wrap around on an
    // empty list.
    for (size_t i = 0; i + 2 < m.indices.size(); i += 3)
        out << "f " << m.indices[i] + 1 << ' ' << m.indices[i + 1] + 1 << ' ' << m.indices[i + 2] + 1 << '\n';
    std::printf("%zu vertices, %zu triangles\n", m.positions.size(), m.indices.size() / 3);
    return 0;
}
