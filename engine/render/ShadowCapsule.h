#pragma once
// A capsule that stands in for the shadow of the renderers under its game object (itself and every
// descendant) at the quality tiers that trade the shadow map's redraws for a shape worked out in the
// lit shaders (Low: see RenderQualitySettings::capsuleShadows). There, those renderers stay out of
// the key light's map, so a part that moves every frame (a tool in the player's hand) no longer
// redraws it, and every lit pixel darkens by how close the ray towards the key light passes the
// capsule, softer the further it travels. At the other tiers the renderers cast as usual and the
// capsule does nothing.
//
// The ends and the radius are in the object's space (the radius scales with the largest axis of its
// scale). At most MaxShadowCapsules are used, the first enabled.

#include "engine/core/Component.h"
#include "engine/math/Math.h"

#include <vector>

namespace jm {

class MeshRenderer;

class ShadowCapsule : public Component {
public:
    static constexpr int MaxShadowCapsules = 2;

    // Enabled capsules of a scene, in the order they were enabled.
    static const std::vector<ShadowCapsule*>& AllCapsules(Scene& scene);
    // Whether an enabled capsule of the renderer's scene stands in for its shadow.
    static bool StandsInFor(const MeshRenderer& renderer);

    // In the object's own space.
    void Set(const Vector3& start, const Vector3& end, float radius) {
        start_ = start;
        end_ = end;
        radius_ = radius;
    }
    const Vector3& LocalStart() const { return start_; }
    const Vector3& LocalEnd() const { return end_; }
    float Radius() const { return radius_; }

    // In world space.
    Vector3 WorldStart() const;
    Vector3 WorldEnd() const;
    float WorldRadius() const;

    void OnEnable() override;
    void OnDisable() override;

private:
    Vector3 start_{0.0f};
    Vector3 end_{0.0f, 1.0f, 0.0f};
    float radius_ = 0.5f;
};

} // namespace jm
