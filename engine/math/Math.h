#pragma once
// Vector, rotation and colour types shared by the engine and the game (GLM underneath).
// Conventions: left-handed-free y-up world, Euler angles in degrees applied Z, then X, then Y.

#include <algorithm>
#include <cmath>
#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>
#include <glm/gtc/type_ptr.hpp>
#include <string_view>

namespace jm {

using Vector2 = glm::vec2;
using Vector3 = glm::vec3;
using Vector4 = glm::vec4;
using Quaternion = glm::quat;
using Matrix4x4 = glm::mat4;

constexpr float Pi = 3.14159265358979323846f;
constexpr float Deg2Rad = Pi / 180.0f;
constexpr float Rad2Deg = 180.0f / Pi;

// RGBA colour, each channel 0..1.
struct Color {
    float r = 0, g = 0, b = 0, a = 1;

    constexpr Color() = default;
    constexpr Color(float r_, float g_, float b_, float a_ = 1.0f) : r(r_), g(g_), b(b_), a(a_) {}

    static constexpr Color White() { return {1, 1, 1, 1}; }
    static constexpr Color Black() { return {0, 0, 0, 1}; }
    static constexpr Color Clear() { return {0, 0, 0, 0}; }
    Vector4 ToVector4() const { return {r, g, b, a}; }
    bool operator==(const Color&) const = default;
};

// A colour as four bytes, the form of captured pixels.
struct Color32 {
    unsigned char r = 0, g = 0, b = 0, a = 0;
    bool operator==(const Color32&) const = default;
};

inline Color32 ToColor32(const Color& c) {
    auto byte = [](float v) {
        return static_cast<unsigned char>(std::lround(std::clamp(v, 0.0f, 1.0f) * 255.0f));
    };
    return {byte(c.r), byte(c.g), byte(c.b), byte(c.a)};
}

// "#RRGGBB" or "#RRGGBBAA" (either case) as a colour; false (out untouched) when the text is neither.
bool ParseHexColor(std::string_view text, Color& out);

inline Color Lerp(const Color& a, const Color& b, float t) {
    return {a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t, a.a + (b.a - a.a) * t};
}

// Rotation from Euler angles in degrees (applied about Z, then X, then Y).
inline Quaternion QuaternionFromEuler(const Vector3& eulerDegrees) {
    const Vector3 r = eulerDegrees * Deg2Rad;
    const Quaternion qx = glm::angleAxis(r.x, Vector3(1, 0, 0));
    const Quaternion qy = glm::angleAxis(r.y, Vector3(0, 1, 0));
    const Quaternion qz = glm::angleAxis(r.z, Vector3(0, 0, 1));
    return qy * qx * qz;
}

// Euler angles in degrees (each in [0, 360)) of a rotation, inverse of QuaternionFromEuler.
Vector3 EulerFromQuaternion(const Quaternion& q);

inline float Repeat(float t, float length) {
    return t - std::floor(t / length) * length;
}

// Shortest signed difference between two angles in degrees, in (-180, 180].
inline float DeltaAngle(float from, float to) {
    float d = Repeat(to - from, 360.0f);
    if (d > 180.0f) d -= 360.0f;
    return d;
}

inline bool Approximately(float a, float b, float eps = 1e-5f) {
    return std::fabs(a - b) <= eps;
}

} // namespace jm
