#pragma once
// A scene with one canvas on a screen of a chosen size, and pointer helpers.

#include "engine/core/Scene.h"
#include "engine/render/Screen.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/UiImage.h"
#include "engine/ui/UiInput.h"

#include <gtest/gtest.h>

namespace jm::test {

class UiFixture : public ::testing::Test {
protected:
    void SetUp() override { UseScreen(1080, 1920); }
    void TearDown() override { Canvas::ClearSafeArea(); }

    void UseScreen(int w, int h) {
        Screen::SetSize(w, h);
        if (!canvas) {
            GameObject* go = scene.CreateGameObject("Canvas");
            canvas = go->AddComponent<Canvas>();
            root = RectOf(*go);
        }
        canvas->UpdateLayout();
    }

    // An element with an image (a raycast target) under `parent` (the canvas when null).
    RectTransform* Box(const char* name, Vector2 anchor, Vector2 size, Vector2 pos = {0, 0},
                       RectTransform* parent = nullptr) {
        RectTransform* rt = CreateUiObject(scene, name, parent ? parent : root);
        rt->Place(anchor, size, pos);
        rt->GetGameObject().AddComponent<UiImage>();
        return rt;
    }

    // Screen position of a point given in canvas units from the canvas's lower-left corner.
    Vector2 At(float x, float y) const {
        return Vector2(x, y) * canvas->ScaleFactor() + Canvas::SafeArea().Min();
    }
    Vector2 CenterOf(const RectTransform& rt) const { return rt.WorldRect().Center(); }

    bool Down(Vector2 p, int id = 0) {
        return UiInput::Of(scene).HandlePointer({id, UiPointerPhase::Down, p});
    }
    bool Move(Vector2 p, int id = 0) {
        return UiInput::Of(scene).HandlePointer({id, UiPointerPhase::Move, p});
    }
    bool Up(Vector2 p, int id = 0) { return UiInput::Of(scene).HandlePointer({id, UiPointerPhase::Up, p}); }
    // Press, move in `steps` equal steps, one frame of `dt` each, and release.
    void Drag(Vector2 from, Vector2 to, int steps = 10, float dt = 1.0f / 60.0f, int id = 0) {
        Down(from, id);
        for (int i = 1; i <= steps; ++i) {
            Move(from + (to - from) * (static_cast<float>(i) / steps), id);
            scene.RunFrame(dt);
        }
        Up(to, id);
    }

    Scene scene;
    Canvas* canvas = nullptr;
    RectTransform* root = nullptr;
};

} // namespace jm::test
