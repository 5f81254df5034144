/*
 * Parses hex colours and turns quaternions back into Euler angles in degrees. Both work on plain
 * values and keep no state.
 */
#include "engine/math/Math.h"

namespace jm {
namespace {

int HexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

} // namespace

bool ParseHexColor(std::string_view text, Color& out) {
    // Accepts #RRGGBB or #RRGGBBAA; on failure `out` is left untouched.
    if (text.size() != 7 && text.size() != 9) return false;
    if (text[0] != '#') return false;
    float channels[4] = {0, 0, 0, 1};
    // "#FF8000" runs three rounds and gives 1, 128 / 255 (about 0.502) and 0, with alpha keeping
    // its preset 1.
    for (std::size_t i = 0; i * 2 + 1 < text.size(); ++i) {
        const int high = HexDigit(text[1 + i * 2]);
        const int low = HexDigit(text[2 + i * 2]);
        if (high < 0 || low < 0) return false;
        channels[i] = static_cast<float>(high * 16 + low) / 255.0f;
    }
    out = Color(channels[0], channels[1], channels[2], channels[3]);
    return true;
}

Vector3 EulerFromQuaternion(const Quaternion& qIn) {
    // R = Ry * Rx * Rz. Read the angles back from the rotation matrix.
    const glm::mat3 m = glm::mat3_cast(glm::normalize(qIn));
    // Column-major: m[col][row].
    const float sinX = std::clamp(-m[2][1], -1.0f, 1.0f);
    float x = std::asin(sinX);
    float y, z;
    // Beyond roughly 89.2 degrees of pitch, cos x nears zero and both atan2 calls would get
    // vanishing arguments, leaving y and z ill-defined.
    if (std::fabs(sinX) < 0.9999f) {
        y = std::atan2(m[2][0], m[2][2]);
        z = std::atan2(m[0][1], m[1][1]);
    } else {
        // Gimbal lock: put everything into y.
        y = std::atan2(-m[0][2], m[0][0]);
        z = 0.0f;
    }
    Vector3 e(x * Rad2Deg, y * Rad2Deg, z * Rad2Deg);
    for (int i = 0; i < 3; ++i) {
        e[i] = Repeat(e[i], 360.0f);
        // Rounding can leave an angle just under a full turn; 359.99995 is reported as 0.
        if (e[i] >= 360.0f - 1e-4f) e[i] = 0.0f;
    }
    return e;
}

} // namespace jm
