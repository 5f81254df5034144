/*
 * Keeps each scene's list of enabled lights, filled and emptied by OnEnable and OnDisable, and
 * derives the shadow map's camera from a light's direction. The ambient colours are shared by the
 * whole process, not held per scene.
 */
#include "engine/render/Light.h"

#include "engine/core/GameObject.h"
#include "engine/core/Scene.h"

#include <algorithm>

namespace jm {
namespace {

Color ambientSky{0.50f, 0.52f, 0.58f, 1.0f};
Color ambientGround{0.30f, 0.26f, 0.22f, 1.0f};

} // namespace

const std::vector<Light*>& Light::AllLights(Scene& scene) {
    return scene.Components<Light>().Items();
}

void Light::OnEnable() {
    GetScene().Components<Light>().Add(this);
}
void Light::OnDisable() {
    GetScene().Components<Light>().Remove(this);
}

Vector3 Light::Direction() const {
    return glm::normalize(GetTransform().Forward());
}

Matrix4x4 Light::ShadowViewProjection() const {
    const Vector3 dir = Direction();
    const float r = std::max(shadowRadius_, 0.01f);
    // lookAt needs an up vector not parallel to the view, so a nearly vertical light uses z.
    const Vector3 up = std::fabs(dir.y) > 0.99f ? Vector3(0, 0, 1) : Vector3(0, 1, 0);
    // A radius of 6 puts the eye 24 units back with the far plane at 48, so the centre lies near
    // mid-depth.
    const Vector3 eye = shadowCenter_ - dir * (r * 4.0f);
    const Matrix4x4 view = glm::lookAt(eye, shadowCenter_, up);
    const Matrix4x4 projection = glm::ortho(-r, r, -r, r, 0.01f, r * 8.0f);
    return projection * view;
}

Color RenderSettings::AmbientSky() {
    return ambientSky;
}
Color RenderSettings::AmbientGround() {
    return ambientGround;
}
void RenderSettings::SetAmbient(const Color& sky, const Color& ground) {
    ambientSky = sky;
    ambientGround = ground;
}

} // namespace jm
