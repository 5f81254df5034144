#pragma once
// The listener list of a widget (a button's onClick, a toggle's onValueChanged): listeners are
// plain callables run in the order they were added. The game wires a widget once: RemoveAllListeners,
// then AddListener. Invoke runs over the list as it was when the call began, so a listener may
// rewire the widget it was called from.

#include <functional>
#include <memory>
#include <utility>
#include <vector>

namespace jm {

template <typename... Args> class UiEvent {
public:
    using Listener = std::function<void(Args...)>;

    void AddListener(Listener listener) {
        auto next = listeners_ ? std::make_shared<std::vector<Listener>>(*listeners_)
                               : std::make_shared<std::vector<Listener>>();
        next->push_back(std::move(listener));
        listeners_ = std::move(next);
    }
    void RemoveAllListeners() { listeners_.reset(); }
    std::size_t ListenerCount() const { return listeners_ ? listeners_->size() : 0; }

    void Invoke(Args... args) const {
        const std::shared_ptr<const std::vector<Listener>> snapshot = listeners_;
        if (!snapshot) return;
        for (const Listener& l : *snapshot)
            if (l) l(args...);
    }

private:
    std::shared_ptr<const std::vector<Listener>> listeners_;
};

} // namespace jm
