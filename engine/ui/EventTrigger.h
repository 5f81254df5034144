#pragma once
// Runs callbacks on pointer events of its object: a list of entries, each an event kind and its
// listeners. The game replaces the entries wholesale (Triggers().clear(), then AddEntry).
// Every PointerDown is followed by exactly one PointerUp for that pointer: on release (wherever the
// pointer is then, or when it is cancelled), or, if the trigger is disabled or its object switched
// off while the pointer is held, at that moment.

#include "engine/ui/UiBehaviour.h"
#include "engine/ui/UiEvent.h"

#include <vector>

namespace jm {

enum class EventTriggerType { PointerDown, PointerUp, PointerClick, PointerEnter, PointerExit, Drag };

class EventTrigger : public UiBehaviour {
public:
    struct Entry {
        EventTriggerType eventID = EventTriggerType::PointerDown;
        UiEvent<const UiPointerEventData&> callback;
    };

    std::vector<Entry>& Triggers() { return triggers_; }
    // Appends an entry with one listener.
    void AddEntry(EventTriggerType type, std::function<void(const UiPointerEventData&)> listener) {
        Entry e;
        e.eventID = type;
        e.callback.AddListener(std::move(listener));
        triggers_.push_back(std::move(e));
    }

    unsigned HandledEvents() const override {
        return UiPointerDownEvent | UiPointerUpEvent | UiPointerClickEvent | UiPointerEnterEvent |
               UiPointerExitEvent | (Has(EventTriggerType::Drag) ? UiDragEvents : 0u);
    }
    void OnUiPointerDown(UiPointerEventData& d) override {
        held_.push_back(d);
        Run(EventTriggerType::PointerDown, d);
    }
    void OnUiPointerUp(UiPointerEventData& d) override {
        for (std::size_t i = 0; i < held_.size(); ++i)
            if (held_[i].pointerId == d.pointerId) {
                held_.erase(held_.begin() + static_cast<std::ptrdiff_t>(i));
                Run(EventTriggerType::PointerUp, d);
                return;
            }
    }
    void OnDisable() override {
        std::vector<UiPointerEventData> released;
        released.swap(held_);
        for (UiPointerEventData& d : released)
            Run(EventTriggerType::PointerUp, d);
    }
    void OnUiPointerClick(UiPointerEventData& d) override { Run(EventTriggerType::PointerClick, d); }
    void OnUiPointerEnter(UiPointerEventData& d) override { Run(EventTriggerType::PointerEnter, d); }
    void OnUiPointerExit(UiPointerEventData& d) override { Run(EventTriggerType::PointerExit, d); }
    void OnUiDrag(UiPointerEventData& d) override { Run(EventTriggerType::Drag, d); }

private:
    bool Has(EventTriggerType type) const {
        for (const Entry& e : triggers_)
            if (e.eventID == type) return true;
        return false;
    }
    void Run(EventTriggerType type, const UiPointerEventData& d) {
        // By index: a callback may replace the entries.
        for (std::size_t i = 0; i < triggers_.size(); ++i)
            if (triggers_[i].eventID == type) {
                const auto callback = triggers_[i].callback; // a copy survives the list changing
                callback.Invoke(d);
            }
    }

    std::vector<Entry> triggers_;
    std::vector<UiPointerEventData> held_; // presses not yet released
};

} // namespace jm
