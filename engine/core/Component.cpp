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
    return live_;
}

void Component::StartCoroutine(Task task) {
    GetScene().Coroutines().Start(this, std::move(task));
}

void Component::StopAllCoroutines() {
    GetScene().Coroutines().StopOwner(this);
}

} // namespace jm
