#pragma once
// Checks every procedural model must pass, whatever its shape.

#include "engine/render/MeshBuilder.h"

#include <cmath>
#include <gtest/gtest.h>
#include <string>

namespace jm::test {

// Indices in range, unit normals, a texture coordinate (finite) and a colour per vertex or none, and
// every triangle facing the way its vertices' normals point (a flipped winding is culled away).
inline void ExpectWellFormed(const MeshBuilder& m, const std::string& what) {
    SCOPED_TRACE(what);
    const auto count = static_cast<std::uint32_t>(m.VertexCount());
    ASSERT_GT(count, 0u);
    ASSERT_EQ(m.normals.size(), count);
    ASSERT_TRUE(m.uvs.empty() || m.uvs.size() == count);
    ASSERT_TRUE(m.colors.empty() || m.colors.size() == count);
    for (std::uint32_t i = 0; i < count; ++i) {
        ASSERT_NEAR(glm::length(m.normals[i]), 1.0f, 1e-4f) << "vertex " << i;
        if (!m.uvs.empty()) {
            ASSERT_TRUE(std::isfinite(m.uvs[i].x) && std::isfinite(m.uvs[i].y)) << "vertex " << i;
        }
    }
    for (std::size_t s = 0; s < m.submeshes.size(); ++s) {
        const auto& t = m.submeshes[s];
        ASSERT_FALSE(t.empty()) << "submesh " << s;
        ASSERT_EQ(t.size() % 3, 0u);
        for (std::size_t i = 0; i < t.size(); i += 3) {
            ASSERT_LT(t[i], count);
            ASSERT_LT(t[i + 1], count);
            ASSERT_LT(t[i + 2], count);
            const Vector3 face = glm::cross(m.positions[t[i + 1]] - m.positions[t[i]],
                                            m.positions[t[i + 2]] - m.positions[t[i]]);
            if (glm::length(face) < 1e-9f) continue; // a sliver where a path turns on the spot
            const Vector3 normals = m.normals[t[i]] + m.normals[t[i + 1]] + m.normals[t[i + 2]];
            ASSERT_GT(glm::dot(face, normals), 0.0f) << "submesh " << s << " triangle " << i / 3;
        }
    }
}

} // namespace jm::test
