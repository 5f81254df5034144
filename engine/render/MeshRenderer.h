#pragma once
// Draws the mesh of the MeshFilter on the same game object with a list of materials: material i
// draws submesh i; materials beyond the submesh count draw the last submesh again (a second look
// layered over the first).

#include "engine/core/Component.h"
#include "engine/render/Bounds.h"
#include "engine/render/Material.h"

#include <cstdint>
#include <memory>
#include <vector>

namespace jm {

class Mesh;
class MeshFilter;

class MeshRenderer : public Component {
public:
    // Enabled renderers of a scene, in the order they were enabled.
    static const std::vector<MeshRenderer*>& AllRenderers(Scene& scene);

    const std::vector<std::shared_ptr<Material>>& SharedMaterials() const { return materials_; }
    void SetSharedMaterials(std::vector<std::shared_ptr<Material>> materials);
    std::shared_ptr<Material> SharedMaterial() const { return materials_.empty() ? nullptr : materials_[0]; }
    // Replaces the list with this one material.
    void SetSharedMaterial(std::shared_ptr<Material> material);
    int MaterialCount() const { return static_cast<int>(materials_.size()); }

    // This renderer's own copy of material `index` (made from the shared one on first use; later
    // calls return the same copy). Null when the index is out of range.
    std::shared_ptr<Material> GetMaterial(int index = 0);
    // Every material as this renderer's own copy.
    const std::vector<std::shared_ptr<Material>>& GetMaterials();

    bool CastShadows() const { return castShadows_; }
    void SetCastShadows(bool cast) { castShadows_ = cast; }
    // Drawn later than others of the same queue when higher (transparent ones: still far to near).
    int SortingOrder() const { return sortingOrder_; }
    void SetSortingOrder(int order) { sortingOrder_ = order; }

    // The mesh drawn (the MeshFilter's), or null.
    Mesh* GetMesh() const;
    // World-space bounds of the mesh (empty at the object's position without a mesh).
    Bounds GetBounds() const;

    void OnEnable() override;
    void OnDisable() override;

private:
    std::vector<std::shared_ptr<Material>> materials_;
    std::vector<bool> instanced_;
    bool castShadows_ = true;
    int sortingOrder_ = 0;
    mutable Ref<MeshFilter> filter_;
};

} // namespace jm
