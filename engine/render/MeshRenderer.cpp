/*
 * Enabling and disabling keep the scene's renderer list current, while materials stay shared until
 * GetMaterial swaps a slot for a clone. The flags in instanced_ run parallel to materials_ and
 * must change size with it.
 */
#include "engine/render/MeshRenderer.h"

#include "engine/core/GameObject.h"
#include "engine/core/Scene.h"
#include "engine/render/Mesh.h"
#include "engine/render/MeshFilter.h"

#include <algorithm>

namespace jm {
const std::vector<MeshRenderer*>& MeshRenderer::AllRenderers(Scene& scene) {
    return scene.Components<MeshRenderer>().Items();
}

void MeshRenderer::OnEnable() {
    GetScene().Components<MeshRenderer>().Add(this);
}
void MeshRenderer::OnDisable() {
    GetScene().Components<MeshRenderer>().Remove(this);
}

void MeshRenderer::SetSharedMaterials(std::vector<std::shared_ptr<Material>> materials) {
    materials_ = std::move(materials);
    // Every slot counts as shared again, so the next GetMaterial clones even a material that was
    // already a private copy.
    instanced_.assign(materials_.size(), false);
}

void MeshRenderer::SetSharedMaterial(std::shared_ptr<Material> material) {
    SetSharedMaterials({std::move(material)});
}

std::shared_ptr<Material> MeshRenderer::GetMaterial(int index) {
    if (index < 0 || index >= MaterialCount()) return nullptr;
    const auto i = static_cast<std::size_t>(index);
    // A null slot stays null and unflagged.
    if (!instanced_[i] && materials_[i]) {
        materials_[i] = materials_[i]->Clone();
        instanced_[i] = true;
    }
    return materials_[i];
}

const std::vector<std::shared_ptr<Material>>& MeshRenderer::GetMaterials() {
    for (int i = 0; i < MaterialCount(); ++i)
        GetMaterial(i);
    return materials_;
}

Mesh* MeshRenderer::GetMesh() const {
    // The lookup is kept once it succeeds; until then each call searches again, so a MeshFilter
    // added later is found. Reading SharedMesh avoids the clone that the filter's own GetMesh
    // would make.
    if (!filter_) filter_ = GetGameObject().GetComponent<MeshFilter>();
    return filter_ ? filter_->SharedMesh().get() : nullptr;
}

Bounds MeshRenderer::GetBounds() const {
    const Mesh* mesh = GetMesh();
    if (!mesh) return Bounds(GetTransform().Position(), Vector3(0.0f));
    return mesh->GetBounds().Transformed(GetTransform().LocalToWorldMatrix());
}

} // namespace jm
