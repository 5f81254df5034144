#pragma once
// Checks that screens keep clear of a device's notch and home bar.

#include "engine/core/GameObject.h"
#include "engine/core/Scene.h"
#include "engine/ui/RectTransform.h"

#include <gtest/gtest.h>
#include <initializer_list>
#include <string>

namespace jm::test {

// Expects the screen box of each named object inside `safe` (pixels, origin lower left), with half a
// pixel to spare; `screen` names the screen in the messages.
inline void ExpectInsideSafeArea(Scene& scene, std::initializer_list<const char*> names, const UiRect& safe,
                                 const std::string& screen) {
    for (const char* name : names) {
        GameObject* go = scene.Find(name);
        ASSERT_TRUE(go) << name;
        const UiRect r = RectOf(*go)->WorldRect();
        EXPECT_TRUE(r.x >= safe.x - 0.5f && r.y >= safe.y - 0.5f && r.XMax() <= safe.XMax() + 0.5f &&
                    r.YMax() <= safe.YMax() + 0.5f)
            << name << " on " << screen << ": " << r.x << ", " << r.y << ", " << r.width << " x " << r.height;
    }
}

} // namespace jm::test
