/*
 * Keeps a scene node's layer, active flag and component list, and leaves the live state of
 * components to its Scene. Both attaching a component and flipping the active flag end in
 * Scene::RefreshComponent, for one component or for the whole subtree. The flag is per node: an
 * object counts as active when it and its ancestors all have it set.
 */
#include "engine/core/GameObject.h"

#include "engine/core/Scene.h"

#include <cassert>

namespace jm {

GameObject::GameObject(Scene& scene, std::string name)
    : scene_(scene), name_(std::move(name)), transform_(*this) {}

GameObject::~GameObject() {
    // Children go first so that their transforms never see a dead parent.
    children_.clear();
    components_.clear();
}

void GameObject::SetLayer(int layer) {
    assert(layer >= 0 && layer < 32 && "GameObject::SetLayer: layers are 0..31");
    layer_ = layer;
}

void GameObject::SetLayerRecursively(int layer) {
    SetLayer(layer);
    for (auto& child : children_)
        child->SetLayerRecursively(layer);
}

bool GameObject::ActiveInHierarchy() const {
    for (const Transform* t = &transform_; t; t = t->Parent())
        if (!t->GetGameObject().activeSelf_) return false;
    return true;
}

void GameObject::SetActive(bool active) {
    if (activeSelf_ == active) return;
    activeSelf_ = active;
    if (!active) {
        // Deactivation ends the coroutines of every component underneath.
        std::vector<Component*> all;
        // Collects this object's own components too, and those of inactive descendants, but not
        // ones already marked destroying_.
        GetComponentsInChildren(all);
        for (Component* c : all)
            scene_.Coroutines().StopOwner(c);
    }
    RefreshHierarchy();
}

void GameObject::Attach(std::unique_ptr<Component> component) {
    Component* raw = component.get();
    // The owner is set before the scene sees the component, so callbacks run by the refresh can
    // already reach their object.
    raw->gameObject_ = this;
    components_.push_back(std::move(component));
    scene_.Register(raw);
    scene_.RefreshComponent(*raw);
}

void GameObject::RefreshHierarchy() {
    // Index loops: callbacks may add components or children.
    for (std::size_t i = 0; i < components_.size(); ++i)
        scene_.RefreshComponent(*components_[i]);
    for (std::size_t i = 0; i < children_.size(); ++i)
        children_[i]->RefreshHierarchy();
}

} // namespace jm
