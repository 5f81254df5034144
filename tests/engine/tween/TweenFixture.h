#pragma once
// A scene with its tween manager installed, stepped at 1/16 s a frame (exact in binary, so
// frame counts land exactly on tween ends).

#include "engine/core/GameObject.h"
#include "engine/core/Scene.h"
#include "engine/core/Time.h"
#include "engine/tween/TweenManager.h"
#include "engine/tween/Tweens.h"
#include "support/TestLoop.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace jm::test {

class TweenFixture : public ::testing::Test {
protected:
    static constexpr float Dt = 1.0f / 16.0f;

    TweenFixture() { TweenManager::Install(scene); }

    void Frames(int count) { RunFrames(scene, count, Dt); }
    // A callback that notes its name and the frame it ran in ("A@4").
    std::function<void()> Mark(std::string name) {
        return [this, name] { journal.push_back(name + "@" + std::to_string(Time::FrameCount())); };
    }

    Scene scene;
    GameObject* object = scene.CreateGameObject("object");
    Transform& transform = object->GetTransform();
    std::vector<std::string> journal;
};

// Angle in degrees between two rotations.
inline float AngleBetween(const Quaternion& a, const Quaternion& b) {
    const float d = std::min(1.0f, std::fabs(glm::dot(glm::normalize(a), glm::normalize(b))));
    return 2.0f * std::acos(d) * Rad2Deg;
}

} // namespace jm::test
