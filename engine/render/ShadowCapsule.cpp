/*
 * Keeps the enabled capsules in a per-scene list that they join in OnEnable and leave in
 * OnDisable, and answers from it which renderers a capsule covers. The shape is stored in object
 * space and converted on each call, so a moving object needs no update.
 */
#include "engine/render/ShadowCapsule.h"

#include "engine/core/GameObject.h"
#include "engine/core/Scene.h"
#include "engine/core/Transform.h"
#include "engine/render/MeshRenderer.h"

#include <algorithm>
#include <cmath>

namespace jm {

const std::vector<ShadowCapsule*>& ShadowCapsule::AllCapsules(Scene& scene) {
    return scene.Components<ShadowCapsule>().Items();
}

bool ShadowCapsule::StandsInFor(const MeshRenderer& renderer) {
    const std::vector<ShadowCapsule*>& capsules = AllCapsules(renderer.GetScene());
    if (capsules.empty()) return false;
    for (const Transform* t = &renderer.GetTransform(); t; t = t->Parent())
        for (const ShadowCapsule* c : capsules)
            if (&c->GetTransform() == t) return true;
    return false;
}

Vector3 ShadowCapsule::WorldStart() const {
    return GetTransform().TransformPoint(start_);
}

Vector3 ShadowCapsule::WorldEnd() const {
    return GetTransform().TransformPoint(end_);
}

float ShadowCapsule::WorldRadius() const {
    // Mirrored axes count by size: radius 0.5 at scale (-2, 1, 1) gives 1, where a signed maximum
    // would give 0.5.
    const Vector3 s = glm::abs(GetTransform().LossyScale());
    return radius_ * std::max({s.x, s.y, s.z});
}

void ShadowCapsule::OnEnable() {
    GetScene().Components<ShadowCapsule>().Add(this);
}

void ShadowCapsule::OnDisable() {
    GetScene().Components<ShadowCapsule>().Remove(this);
}

} // namespace jm
