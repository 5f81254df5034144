// Lighting shared by the lit shaders (Standard, Lit): key light (with shadow), fill light and the
// hemisphere ambient. Included into fragment stages.

// Unit vector from the surface towards the eye (orthographic cameras: the view direction).
vec3 ViewDirection(vec3 worldPos) {
    if (jm_ProjectionParams.z > 0.5) return normalize(vec3(jm_MatrixV[0][2], jm_MatrixV[1][2], jm_MatrixV[2][2]));
    return normalize(jm_CameraPosition - worldPos);
}

// Lambert wrapped around the terminator: wrap 0 is plain Lambert, 1 lights the whole sphere.
float WrapDiffuse(vec3 n, vec3 l, float wrap) { return max((dot(n, l) + wrap) / (1.0 + wrap), 0.0); }

// Normalised Blinn-Phong lobe.
float BlinnPhong(vec3 n, vec3 v, vec3 l, float shininess) {
    vec3 h = normalize(l + v);
    return pow(max(dot(n, h), 0.0), shininess) * (shininess + 8.0) / 25.1327;
}

// 0..1 glossiness to a Blinn-Phong exponent (0.5 -> 64, 0.8 -> 362, 1 -> 2048).
float Shininess(float glossiness) { return exp2(clamp(glossiness, 0.0, 1.0) * 10.0 + 1.0); }

bool HasLight(vec3 color) { return dot(color, vec3(1.0)) > 0.0; }

// Rolls values above `knee` off towards 1 instead of clipping them (continuous slope at the knee),
// so bright surfaces keep their shading.
vec3 SoftLimit(vec3 c, float knee) {
    vec3 over = max(c - knee, 0.0);
    float range = 1.0 - knee;
    return min(c, vec3(knee)) + range * (1.0 - exp(-over / range));
}
