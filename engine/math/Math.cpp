#include "engine/math/Math.h"

namespace jm {

Vector3 EulerFromQuaternion(const Quaternion& qIn) {
    // R = Ry * Rx * Rz. Read the angles back from the rotation matrix.
    const glm::mat3 m = glm::mat3_cast(glm::normalize(qIn));
    // Column-major: m[col][row].
    const float sinX = std::clamp(-m[2][1], -1.0f, 1.0f);
    float x = std::asin(sinX);
    float y, z;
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
        if (e[i] >= 360.0f - 1e-4f) e[i] = 0.0f;
    }
    return e;
}

} // namespace jm
