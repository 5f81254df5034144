#pragma once
// Holds the mesh a MeshRenderer on the same game object draws.

#include "engine/core/Component.h"
#include "engine/render/Mesh.h"

#include <memory>

namespace jm {

class MeshFilter : public Component {
public:
    MeshFilter() = default;
    explicit MeshFilter(std::shared_ptr<Mesh> mesh) : mesh_(std::move(mesh)) {}

    // The mesh as assigned (possibly shared with other objects).
    const std::shared_ptr<Mesh>& SharedMesh() const { return mesh_; }
    void SetSharedMesh(std::shared_ptr<Mesh> mesh) {
        mesh_ = std::move(mesh);
        instanced_ = false;
    }
    // This object's own mesh: on first call a copy of the shared mesh replaces it, so shaping it
    // never touches other objects (null when there is no mesh).
    const std::shared_ptr<Mesh>& GetMesh() {
        if (mesh_ && !instanced_) {
            mesh_ = mesh_->Clone();
            instanced_ = true;
        }
        return mesh_;
    }

private:
    std::shared_ptr<Mesh> mesh_;
    bool instanced_ = false;
};

} // namespace jm
