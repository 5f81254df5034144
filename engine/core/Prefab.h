#pragma once
// A template is a factory: Instantiate builds a fresh object tree and returns its T component.
// (No reflection and no component copying; "cloning a template" means calling its factory.)

#include "engine/core/GameObject.h"
#include "engine/core/Scene.h"

#include <functional>

namespace jm {

template <typename T> class Prefab {
public:
    using Factory = std::function<T*(Scene&, Transform* parent)>;

    Prefab() = default;
    explicit Prefab(Factory factory) : factory_(std::move(factory)) {}

    explicit operator bool() const { return static_cast<bool>(factory_); }

    // Builds the tree under `parent`, keeping the template's own local pose. The factory runs as a
    // loading scope: its components are awoken and enabled after it has filled their fields.
    T* Instantiate(Scene& scene, Transform* parent = nullptr) const {
        assert(factory_ && "Prefab::Instantiate: empty template");
        scene.BeginLoading();
        T* made = factory_(scene, parent);
        scene.EndLoading();
        return made;
    }
    // Builds the tree under `parent` at a world position and rotation (set before Awake).
    T* Instantiate(Scene& scene, const Vector3& position, const Quaternion& rotation,
                   Transform* parent) const {
        assert(factory_ && "Prefab::Instantiate: empty template");
        scene.BeginLoading();
        T* made = factory_(scene, parent);
        Transform& t = made->GetTransform();
        t.SetPosition(position);
        t.SetRotation(rotation);
        scene.EndLoading();
        return made;
    }

private:
    Factory factory_;
};

} // namespace jm
