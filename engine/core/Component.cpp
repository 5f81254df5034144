/*
 * Passes a component's requests on to its game object and scene, so all but the connection and
 * live-state methods need gameObject_ set.
 */
#include "engine/core/Component.h"

#include "engine/core/Coroutine.h"
#include "engine/core/GameObject.h"
#include "engine/core/Scene.h"

namespace jm {

Transform& Component::GetTransform() const {
    return gameObject_->GetTransform();
}
Scene& Component::GetScene() const {
    return gameObject_->GetScene();
}

void Component::SetEnabled(bool enabled) {
    if (enabled_ == enabled) return;
    enabled_ = enabled;
    gameObject_->GetScene().RefreshComponent(*this);
}

bool Component::IsActiveAndEnabled() const {
    // Not enabled_: an enabled component on an inactive object is not live.
    return live_;
}

void Component::ReleaseConnections() {
    // Newest first, so that a method listened to twice leaves in the order Remove expects.
    while (!connections_.empty()) {
        // Off the list before it is released, so a release that calls back finds the list
        // consistent.
        Connection c = std::move(connections_.back());
        connections_.pop_back();
        c.Release();
    }
}

void Component::StartCoroutine(Task task) {
    GetScene().Coroutines().Start(this, std::move(task));
}

void Component::StopAllCoroutines() {
    GetScene().Coroutines().StopOwner(this);
}

} // namespace jm
