#pragma once
// A directional light: it shines along its transform's forward. The renderer uses the two brightest
// enabled lights of the scene (intensity x brightest channel; ties: the one enabled first) as the key
// (jm_LightDir0 / jm_LightColor0) and the fill (jm_LightDir1 / jm_LightColor1); the key casts soft
// shadows when its Shadows() is Soft.
//
// Shadows: the key light renders the shadow casters (layers in its culling mask) into a depth map
// that covers a square of ShadowRadius() around ShadowCenter() (world units, seen along the light),
// and the lit shaders sample it with a 12-tap filter of ShadowSoftness() texels radius. Keep the
// area tight around what must cast (the table top) for crisp contact shadows.

#include "engine/core/Component.h"
#include "engine/math/Math.h"

#include <cstdint>
#include <vector>

namespace jm {

enum class LightShadows { None, Soft };

class Light : public Component {
public:
    // Enabled lights of a scene, in the order they were enabled.
    static const std::vector<Light*>& AllLights(Scene& scene);

    const Color& GetColor() const { return color_; }
    void SetColor(const Color& c) { color_ = c; }
    float Intensity() const { return intensity_; }
    void SetIntensity(float i) { intensity_ = i; }
    LightShadows Shadows() const { return shadows_; }
    void SetShadows(LightShadows s) { shadows_ = s; }
    // 0: no darkening, 1: shadowed parts get no light from this lamp.
    float ShadowStrength() const { return shadowStrength_; }
    void SetShadowStrength(float s) { shadowStrength_ = s; }
    // Depth bias (0..1 of the map's depth range) and normal offset (world units) against acne.
    float ShadowBias() const { return shadowBias_; }
    void SetShadowBias(float b) { shadowBias_ = b; }
    float ShadowNormalBias() const { return shadowNormalBias_; }
    void SetShadowNormalBias(float b) { shadowNormalBias_ = b; }
    // Filter radius in shadow-map texels: larger is softer.
    float ShadowSoftness() const { return shadowSoftness_; }
    void SetShadowSoftness(float s) { shadowSoftness_ = s; }
    int ShadowResolution() const { return shadowResolution_; }
    void SetShadowResolution(int r) { shadowResolution_ = r; }
    const Vector3& ShadowCenter() const { return shadowCenter_; }
    void SetShadowCenter(const Vector3& c) { shadowCenter_ = c; }
    float ShadowRadius() const { return shadowRadius_; }
    void SetShadowRadius(float r) { shadowRadius_ = r; }
    std::uint32_t CullingMask() const { return cullingMask_; }
    void SetCullingMask(std::uint32_t m) { cullingMask_ = m; }

    // Unit vector the light travels along (the transform's forward).
    Vector3 Direction() const;
    // Light-space view-projection of the shadow area (world -> clip space of the shadow map).
    Matrix4x4 ShadowViewProjection() const;

    void OnEnable() override;
    void OnDisable() override;

private:
    Color color_ = Color::White();
    float intensity_ = 1.0f;
    LightShadows shadows_ = LightShadows::None;
    float shadowStrength_ = 0.6f;
    float shadowBias_ = 0.0015f;
    float shadowNormalBias_ = 0.02f;
    float shadowSoftness_ = 1.5f;
    int shadowResolution_ = 1024;
    Vector3 shadowCenter_{0.0f};
    float shadowRadius_ = 6.0f;
    std::uint32_t cullingMask_ = 0xffffffffu;
};

// Scene-wide lighting values.
class RenderSettings {
public:
    // Hemisphere ambient: sky colour from above, ground colour from below.
    static Color AmbientSky();
    static Color AmbientGround();
    static void SetAmbient(const Color& sky, const Color& ground);
};

} // namespace jm
