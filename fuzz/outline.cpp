// Piece outlines: the path parser and the jelly mesh builder on whatever the path text holds.

#include "FuzzSupport.h"
#include "game/level/JellyMeshBuilder.h"
#include "game/level/ShapePath.h"

#include <cstdint>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace jm;
    fuzz::QuietLog();
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    ShapePath shape;
    std::string error;
    if (!ShapePath::Parse(text, shape, error)) {
        // Refusal is a normal result for arbitrary text; only an empty message or leftover points
        // fail here.
        fuzz::Check(!error.empty() && shape.Empty(), "a refused outline says why and stays empty");
        return 0;
    }
    fuzz::Check(shape.Size() >= 3 && shape.Size() <= ShapePath::kMaxPoints, "points within the limit");
    fuzz::Check(shape.Area() > 0.0f, "a parsed outline encloses an area");
    JellyPieceGeometry geometry;
    // The builder may still refuse an outline that parsed; that is accepted, and the geometry is
    // looked at only after success.
    if (JellyMeshBuilder().Build(shape, geometry, error)) {
        const JellyMeshData& mesh = geometry.mesh;
        fuzz::Check(mesh.indices.size() % 3 == 0, "whole triangles");
        // An index equal to VertexCount is already past the end: with 4 vertices, 0 to 3 pass and
        // 4 fails.
        for (std::uint32_t index : mesh.indices)
            fuzz::Check(index < mesh.VertexCount(), "indices within the vertices");
    }
    return 0;
}
