#pragma once
// Internal to the tween module: one pooled tween, sequence or sequence callback.

#include "engine/core/Object.h"
#include "engine/tween/TweenManager.h"

#include <limits>

namespace jm {

struct TweenManager::Slot {
    static constexpr std::uint32_t NoParent = std::numeric_limits<std::uint32_t>::max();
    enum class State : std::uint8_t { Free, Active, Done };
    struct Child {
        std::uint32_t index;
        float start; // seconds on the parent's timeline
    };

    std::uint32_t serial = 0; // matches the handle's while the slot holds that tween
    State state = State::Free;
    bool isSequence = false;
    bool paused = false;
    bool started = false;    // the start value has been read
    bool completing = false; // inside Complete (a callback completing again is ignored)
    bool unscaled = false;
    Ease ease = DefaultEase;
    std::uint32_t parent = NoParent;
    float delay = 0;    // seconds
    float duration = 0; // seconds (sequences: see SequenceDuration)
    float elapsed = 0;  // seconds since creation, delay included (top level only)
    float played = 0;   // seconds played after the delay

    Setup setup;
    Quaternion rotationFrom{1.0f, 0.0f, 0.0f, 0.0f};
    std::shared_ptr<Object*> subject, target, link; // anchors; a null cell means destroyed
    std::function<void()> onComplete, onUpdate;

    std::vector<Child> children; // sequences: sorted by start, then by insertion
    float intervalEnd = 0;       // sequences: end of the timeline as far as intervals reach
    float lastStart = 0;         // sequences: start of what was added last (for Join)

    bool Nested() const { return parent != NoParent; }
};

} // namespace jm
