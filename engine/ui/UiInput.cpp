/*
 * Routes each pointer's events to widgets, keeping one PointerState per pointer id from press to
 * release. HandlePointer picks the state and the phase: Press hit-tests and decides whether the
 * canvas owns the pointer, Move updates hover and drag, and Release sends the closing callbacks
 * and clears the state. Handlers are found by climbing from the hit object to its parents, and are
 * tested with Live before a callback, since an earlier callback may have disabled them.
 */
#include "engine/ui/UiInput.h"

#include "engine/core/GameObject.h"
#include "engine/core/Scene.h"
#include "engine/core/Time.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Graphic.h"

#include <algorithm>
#include <vector>

namespace jm {

// down with ui false is a press that belongs to the world. It is still recorded, so that the
// pointer's later events are refused until it is released.
struct UiInput::PointerState {
    int id = 0;
    bool down = false;
    bool ui = false; // the press was the canvas's
    float dragThresholdPx = UiInput::DragThreshold;
    UiPointerEventData data;
    Ref<UiBehaviour> press; // gets up (and click)
    Ref<UiBehaviour> drag;  // gets begin / drag / end
    Ref<UiBehaviour> enter; // currently entered (hover looks)
};

namespace {

using PointerState = UiInput::PointerState;

bool Live(UiBehaviour* b) {
    return b && b->IsActiveAndEnabled();
}

// The first enabled component up the parent chain from `go` that takes any of `mask`.
UiBehaviour* FindHandler(GameObject* go, unsigned mask) {
    // Starts at go itself, so the nearest object wins, and on one object the first matching
    // component. A null go, when nothing was hit, gives null.
    for (; go; go = go->GetTransform().Parent() ? &go->GetTransform().Parent()->GetGameObject() : nullptr) {
        for (const auto& c : go->Components()) {
            auto* b = dynamic_cast<UiBehaviour*>(c.get());
            if (b && b->IsActiveAndEnabled() && (b->HandledEvents() & mask)) return b;
        }
    }
    return nullptr;
}

void UpdateEnter(PointerState& s, GameObject* hit) {
    UiBehaviour* now = FindHandler(hit, UiPointerEnterEvent | UiPointerExitEvent);
    UiBehaviour* before = s.enter.Get();
    // Handlers are compared, not hit objects: moving from a button's label to its background finds
    // the same handler and sends no exit or enter.
    if (now == before) return;
    if (Live(before)) before->OnUiPointerExit(s.data);
    s.enter = now;
    if (Live(now)) now->OnUiPointerEnter(s.data);
}

// Sends up, click, end of drag and exit in that order, then clears the state. allowClick is false
// for a cancel, a reset or a lost release.
void Release(PointerState& s, bool allowClick) {
    GameObject* hit = s.data.hitObject.Get();
    if (UiBehaviour* press = s.press.Get(); Live(press)) {
        press->OnUiPointerUp(s.data);
        // The click needs the release to lead to the same handler as the press, so letting go over
        // a child of the button still counts. Live is asked again because OnUiPointerUp may have
        // disabled it.
        if (allowClick && s.data.eligibleForClick && Live(press) &&
            FindHandler(hit, UiPointerDownEvent | UiPointerClickEvent) == press)
            press->OnUiPointerClick(s.data);
    }
    if (UiBehaviour* drag = s.drag.Get(); s.data.dragging && Live(drag)) drag->OnUiEndDrag(s.data);
    if (UiBehaviour* enter = s.enter.Get(); Live(enter)) enter->OnUiPointerExit(s.data);
    s.down = false;
    s.ui = false;
    s.press.Reset();
    s.drag.Reset();
    s.enter.Reset();
    s.data = {};
}

} // namespace

UiInput::UiInput(Scene& scene) : scene_(scene) {
    states_.reserve(16); // handlers never see their state move while a few fingers are down
}

UiInput::~UiInput() = default;

UiInput& UiInput::Of(Scene& scene) {
    return scene.System<UiInput>();
}

// Adds a state for an id not seen before; it stays until Reset. The reference holds only while
// states_ neither outgrows its capacity nor is cleared.
UiInput::PointerState& UiInput::StateOf(int id) {
    for (PointerState& s : states_)
        if (s.id == id) return s;
    states_.push_back({});
    states_.back().id = id;
    return states_.back();
}

GameObject* UiInput::HitObject(Vector2 p) const {
    Graphic* g = Canvas::RaycastAll(scene_, p);
    return g ? &g->GetGameObject() : nullptr;
}

bool UiInput::Press(PointerState& s, Vector2 position) {
    GameObject* hit = HitObject(position);
    s.down = true;
    s.ui = hit != nullptr;
    // down stays true here, which marks the pointer as the world's until its release.
    if (!s.ui) return false;

    s.data = {};
    s.data.pointerId = s.id;
    s.data.position = s.data.pressPosition = position;
    s.data.pressTime = Time::RealTime();
    s.data.eligibleForClick = true;
    s.data.hitObject = hit;
    float scale = 1;
    for (Canvas* c : Canvas::All(scene_))
        if (hit->GetTransform().IsChildOf(c->GetTransform())) scale = c->ScaleFactor();
    // The threshold is in canvas units and positions are in pixels: at a scale of 2, 14 units
    // become 28 pixels. Without a matching canvas the scale is 1.
    s.dragThresholdPx = UiInput::DragThreshold * scale;

    UpdateEnter(s, hit);
    UiBehaviour* press = FindHandler(hit, UiPointerDownEvent | UiPointerClickEvent);
    UiBehaviour* drag = FindHandler(hit, UiDragEvents);
    // Stored before the two calls below, so the state is complete when the handlers run.
    s.press = press;
    s.drag = drag;
    s.data.pressObject = press ? &press->GetGameObject() : nullptr;
    if (Live(drag)) drag->OnUiInitializePotentialDrag(s.data);
    if (Live(press)) press->OnUiPointerDown(s.data);
    return true;
}

void UiInput::Move(PointerState& s, Vector2 position) {
    // delta is the step since the last event, while the drag test below measures from the press.
    // With a threshold of 14, a press at (100, 100) is no drag at (110, 100), but becomes one at
    // (110, 110), 14.1 pixels away.
    s.data.delta = position - s.data.position;
    s.data.position = position;
    GameObject* hit = HitObject(position);
    s.data.hitObject = hit;
    UpdateEnter(s, hit);
    UiBehaviour* drag = s.drag.Get();
    if (!s.data.dragging && Live(drag) &&
        glm::distance(position, s.data.pressPosition) >= s.dragThresholdPx) {
        s.data.dragging = true;
        drag->OnUiBeginDrag(s.data);
        // A drag taken by something other than the pressed widget ends the press without a click.
        if (UiBehaviour* press = s.press.Get(); press != drag) {
            // For example, a scroll view takes the drag from a button inside it. The button gets
            // its up here, and clearing press keeps Release from sending a second one.
            s.data.eligibleForClick = false;
            if (Live(press)) press->OnUiPointerUp(s.data);
            s.press.Reset();
            s.data.pressObject.Reset();
        }
    }
    // Runs in the same move that began the drag. The handler is read again because the callbacks
    // above may have ended or disabled it.
    if (s.data.dragging && Live(drag = s.drag.Get())) drag->OnUiDrag(s.data);
}

bool UiInput::HandlePointer(const UiPointerEvent& e) {
    PointerState& s = StateOf(e.pointerId);
    switch (e.phase) {
    case UiPointerPhase::Down:
        if (s.down) Release(s, false); // a lost release: end the old press first
        return Press(s, e.position);
    case UiPointerPhase::Move:
        if (!s.down) { // hover
            s.data.pointerId = e.pointerId;
            s.data.position = e.position;
            GameObject* hit = HitObject(e.position);
            s.data.hitObject = hit;
            UpdateEnter(s, hit);
            return false;
        }
        if (!s.ui) return false;
        Move(s, e.position);
        return true;
    case UiPointerPhase::Up:
    case UiPointerPhase::Cancel: {
        if (!s.down) return false;
        // Copied first, since Release clears s.ui before the result is returned.
        const bool ui = s.ui;
        if (ui) {
            // Brings the hit object and drag up to date, so a quick swipe with no move events in
            // between still begins a drag instead of clicking.
            if (e.position != s.data.position) Move(s, e.position);
            Release(s, e.phase == UiPointerPhase::Up);
        } else {
            s.down = false;
        }
        return ui;
    }
    }
    return false;
}

bool UiInput::HandlePointerTopLeft(int pointerId, UiPointerPhase phase, Vector2 p, float screenHeight) {
    // Flips y: 80 from the top of a 1080 pixel screen becomes 1000 from the bottom.
    return HandlePointer({pointerId, phase, {p.x, screenHeight - p.y}});
}

bool UiInput::IsPointerOverUi(Vector2 p) const {
    return Canvas::RaycastAll(scene_, p) != nullptr;
}

bool UiInput::IsPointerOwnedByUi(int id) const {
    // Searches without StateOf, so asking about an unknown id adds no state.
    for (const PointerState& s : states_)
        if (s.id == id) return s.down && s.ui;
    return false;
}

int UiInput::PressedPointerCount() const {
    return static_cast<int>(
        std::count_if(states_.begin(), states_.end(), [](const PointerState& s) { return s.down; }));
}

void UiInput::Reset() {
    // World presses have no widget to tell and are simply dropped with the list.
    for (PointerState& s : states_)
        if (s.down && s.ui) Release(s, false);
    states_.clear();
}

} // namespace jm
