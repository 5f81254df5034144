#include "game/scene/AutoPlayer.h"

#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Time.h"
#include "engine/core/Transform.h"
#include "engine/physics/Collider.h"
#include "engine/physics/Physics.h"
#include "engine/render/Camera.h"
#include "engine/render/MeshRenderer.h"
#include "engine/ui/Button.h"
#include "engine/ui/EventTrigger.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/ScrollRect.h"
#include "game/foundation/Layers.h"
#include "game/level/DragAndDrop.h"
#include "game/level/JellyPieceController.h"
#include "game/level/JellyPlaceController.h"
#include "game/level/Joystick.h"
#include "game/level/SyringeController.h"
#include "game/physics/MeshDeformerInput.h"
#include "game/result/UI_Panel_LevelEnd.h"
#include "game/scene/GameScene.h"
#include "game/ui/GamePanelController.h"
#include "game/ui/ItemColorDisplayer.h"

#include <algorithm>
#include <chrono>
#include <cmath>

namespace jm {

namespace {

constexpr float AimSpacing = 0.2f;   // world units between the points the syringe is held over
constexpr float HoldSeconds = 0.6f;  // inject button held at each point
constexpr float DragStepPixels = 24; // largest pointer step of a piece drag, per frame

bool Active(const Component* c) {
    return c && c->GetGameObject().ActiveInHierarchy();
}

Vector2 ScreenOf(Scene& scene, const Vector3& world) {
    const Camera* camera = Camera::Main(scene);
    return camera ? Vector2(camera->WorldToScreenPoint(world)) : Vector2(0.0f);
}

Vector2 CentreOf(const Component* c) {
    RectTransform* rt = c ? RectOf(c->GetGameObject()) : nullptr;
    return rt ? rt->WorldRect().Center() : Vector2(0.0f);
}

// True when a ray straight down at (x, z) meets `piece` first.
bool OnPiece(const JellyPieceController& piece, float x, float z, Vector3& point) {
    RaycastHit hit;
    if (!Physics::Raycast(Vector3(x, 5.0f, z), Vector3(0, -1, 0), 10.0f, Layers::Mask(Layers::Pieces), hit))
        return false;
    const Collider* collider = hit.collider.Get();
    if (!collider) return false;
    const Transform& t = collider->GetTransform();
    if (&t != &piece.GetTransform() && !t.IsChildOf(piece.GetTransform())) return false;
    point = hit.point;
    return true;
}

// Points of the piece's top on a grid of `spacing`, found by rays; the centre-most first when `one`.
std::vector<Vector3> PointsOn(const JellyPieceController& piece, float spacing) {
    std::vector<Vector3> out;
    const MeshRenderer* renderer = piece.meshRenderer.Get();
    const Bounds bounds =
        renderer ? renderer->GetBounds() : Bounds(piece.GetTransform().Position(), Vector3(0.5f));
    const Vector3 lo = bounds.center - bounds.extents, hi = bounds.center + bounds.extents;
    const int nx = std::max(1, static_cast<int>((hi.x - lo.x) / spacing));
    const int nz = std::max(1, static_cast<int>((hi.z - lo.z) / spacing));
    for (int j = 0; j <= nz; ++j)
        for (int k = 0; k <= nx; ++k) {
            // A serpentine path keeps the syringe's moves short.
            const int i = (j % 2 == 0) ? k : nx - k;
            const float x =
                lo.x + (hi.x - lo.x) * (static_cast<float>(i) + 0.5f) / static_cast<float>(nx + 1);
            const float z =
                lo.z + (hi.z - lo.z) * (static_cast<float>(j) + 0.5f) / static_cast<float>(nz + 1);
            Vector3 p;
            if (OnPiece(piece, x, z, p)) out.push_back(p);
        }
    if (out.empty()) out.push_back(bounds.center);
    return out;
}

} // namespace

void AutoPlayer::Start() {
    lastProgress_ = Time::GameTime();
    StartCoroutine(Play());
}

void AutoPlayer::Update() {
    const std::int64_t now = std::chrono::duration_cast<std::chrono::nanoseconds>(
                                 std::chrono::steady_clock::now().time_since_epoch())
                                 .count();
    if (timingFinish_ && lastFrameNs_)
        longestFrameMs_ = std::max(longestFrameMs_, (now - lastFrameNs_) * 1e-6);
    lastFrameNs_ = now;
    if (!done_ && Time::GameTime() - lastProgress_ > stallSeconds)
        Fail("no progress for " + std::to_string(static_cast<int>(stallSeconds)) + " s while " + doing_);
}

void AutoPlayer::Progress(const char* what) {
    if (doing_ != what) Log::Info("autoplay: %s", what);
    doing_ = what;
    lastProgress_ = Time::GameTime();
}

void AutoPlayer::Fail(const std::string& why) {
    if (done_) return;
    done_ = true;
    Log::Error("autoplay: %s", why.c_str());
    StopAllCoroutines();
    if (quit) quit(1);
}

Task AutoPlayer::Frames(int count) {
    for (int i = 0; i < count; ++i)
        co_await NextFrame();
}

Task AutoPlayer::Tap(Vector2 screen) {
    send(Phase::Down, screen);
    co_await NextFrame();
    send(Phase::Up, screen);
    co_await NextFrame();
}

Task AutoPlayer::Play() {
    DependencyContainer& registry = assets->dependencyContainer;
    Progress("waiting for a level");
    while (!(Active(gamePanel.Get()) && gamePanel->panelContainer &&
             gamePanel->panelContainer->ActiveInHierarchy() && registry.currentLevelJellies &&
             !registry.currentLevelJellies->empty()))
        co_await NextFrame();

    const std::vector<Level>& levels = assets->levelStorage.LevelsList();
    LevelNameType level = registry.currentLevelName;
    for (long played = 1;; ++played) {
        co_await PlayLevel(level);
        if (done_) co_return;
        if (!playAll || (levelCount > 0 && played >= levelCount)) break;
        auto it =
            std::find_if(levels.begin(), levels.end(), [&](const Level& l) { return l.levelName == level; });
        if (it == levels.end()) break;
        if (++it == levels.end()) {
            if (levelCount == 0) break;
            it = levels.begin(); // round again
        }
        level = it->levelName;
        if (startLevel) startLevel(level);
        co_await NextFrame();
    }
    done_ = true;
    Log::Info("autoplay: done");
    if (quit) quit(0);
}

Task AutoPlayer::PlayLevel(LevelNameType level) {
    DependencyContainer& registry = assets->dependencyContainer;
    levelStartFrame_ = Time::FrameCount();
    Progress("waiting for the pieces");
    while (!registry.currentLevelJellies || registry.currentLevelJellies->empty())
        co_await NextFrame();
    co_await Frames(10);

    // The puzzle: every piece onto its place.
    Progress("placing the pieces");
    for (;;) {
        bool loose = false;
        for (std::size_t i = 0; i < registry.currentLevelJellies->size(); ++i) {
            JellyPieceController* piece = (*registry.currentLevelJellies)[i].Get();
            const DragAndDrop* drag = piece ? piece->DragAndDrop() : nullptr;
            if (drag && drag->CanDrag()) {
                loose = true;
                co_await PlacePiece(static_cast<int>(i));
            }
        }
        if (!loose) break;
    }

    // The colouring.
    Progress("waiting for the syringe");
    while (!(gamePanel->colorsRect && Active(gamePanel->colorsRect.Get())))
        co_await NextFrame();
    co_await WaitForSeconds(0.3f);
    for (int pass = 0; pass < 3; ++pass) {
        for (std::size_t i = 0; i < registry.currentLevelJellies->size(); ++i) {
            const JellyPieceController* piece = (*registry.currentLevelJellies)[i].Get();
            if (piece && (pass == 0 || !piece->Colored())) co_await ColourPiece(static_cast<int>(i));
        }
        if (gamePanel->finishLevelButton && Active(gamePanel->finishLevelButton.Get())) break;
    }

    // Finish, and wait for the score.
    Progress("waiting for the finish button");
    while (!Active(gamePanel->finishLevelButton.Get()))
        co_await NextFrame();
    longestFrameMs_ = 0;
    timingFinish_ = true;
    co_await Tap(CentreOf(gamePanel->finishLevelButton.Get()));
    Progress("waiting for the result");
    UI_Panel_LevelEnd* result = levelEndPanel.Get();
    while (!(result && result->panelContainer && result->panelContainer->ActiveInHierarchy()))
        co_await NextFrame();
    timingFinish_ = false;
    Log::Info("autoplay: longest frame while finishing %.1f ms", longestFrameMs_);
    co_await WaitForSeconds(1.3f);
    while (result->inPersentage)
        co_await NextFrame();
    Log::Info("autoplay: %s stars=%d percent=%d frames=%ld", ToString(level).c_str(),
              UI_Panel_LevelEnd::GetStarCountFromProcent(result->percent), result->percent,
              Time::FrameCount() - levelStartFrame_);
    Progress("leaving the result");
    co_await Tap(CentreOf(result->backButton.Get()));
    co_await Frames(5);
}

Task AutoPlayer::PlacePiece(int index) {
    DependencyContainer& registry = assets->dependencyContainer;
    JellyPieceController* piece = (*registry.currentLevelJellies)[static_cast<std::size_t>(index)].Get();
    if (!piece || !piece->DragAndDrop()) co_return;
    const JellyPlaceController* place = nullptr;
    for (const Ref<JellyPlaceController>& p : *registry.currentLevelJelliesPlaces)
        if (p && p->PieceType() == piece->PieceType()) place = p.Get();
    if (!place) {
        Fail("piece " + ToString(piece->PieceType()) + " has no place");
        co_return;
    }
    const std::vector<Vector3> grips = PointsOn(*piece, 0.12f);
    // The grip nearest the piece's middle.
    Vector3 grip = grips.front();
    const Vector3 middle = piece->GetTransform().Position();
    for (const Vector3& g : grips)
        if (glm::distance(Vector2(g.x, g.z), Vector2(middle.x, middle.z)) <
            glm::distance(Vector2(grip.x, grip.z), Vector2(middle.x, middle.z)))
            grip = g;
    Vector2 pointer = ScreenOf(GetScene(), grip);
    send(Phase::Down, pointer);
    co_await NextFrame();
    for (int frame = 0; frame < 400 && piece->DragAndDrop() && piece->DragAndDrop()->CanDrag(); ++frame) {
        const Vector3 at = piece->GetTransform().Position();
        const Vector3 to = place->GetTransform().Position();
        const Vector2 delta = ScreenOf(GetScene(), Vector3(to.x, at.y, to.z)) - ScreenOf(GetScene(), at);
        const float length = glm::length(delta);
        pointer += length > DragStepPixels ? delta * (DragStepPixels / length) : delta;
        send(Phase::Move, pointer);
        co_await NextFrame();
    }
    send(Phase::Up, pointer);
    co_await Frames(8);
    if (piece->DragAndDrop() && !piece->DragAndDrop()->CanDrag()) Progress("placing the pieces");
}

Task AutoPlayer::PickColour(ColorType type, bool refill) {
    DependencyContainer& registry = assets->dependencyContainer;
    ItemColorDisplayer* entry = nullptr;
    for (const Ref<ItemColorDisplayer>& e : gamePanel->colorDisplayersList)
        if (e && e->ColorType() == type) entry = e.Get();
    if (!entry) {
        Fail("no palette entry for colour " + ToString(type));
        co_return;
    }
    if (registry.currentColorType == type && !refill) co_return;
    // Scroll the strip until the entry is well inside its viewport.
    ScrollRect* scroll = gamePanel->shopScrollRect.Get();
    for (int attempt = 0; attempt < 6 && scroll; ++attempt) {
        const UiRect view = RectOf(scroll->GetGameObject())->WorldRect();
        const Vector2 at = CentreOf(entry);
        const float margin = RectOf(entry->GetGameObject())->WorldRect().width * 0.7f;
        if (at.x > view.x + margin && at.x < view.XMax() - margin) break;
        const float shift = std::clamp(view.Center().x - at.x, -view.width * 0.4f, view.width * 0.4f);
        Vector2 p(view.Center().x - shift * 0.5f, view.Center().y);
        send(Phase::Down, p);
        co_await NextFrame();
        for (int i = 1; i <= 8; ++i) {
            send(Phase::Move, p + Vector2(shift * static_cast<float>(i) / 8.0f, 0.0f));
            co_await NextFrame();
        }
        co_await Frames(3); // no fling: the pointer rests before it lets go
        send(Phase::Up, p + Vector2(shift, 0.0f));
        co_await WaitForSeconds(0.6f);
    }
    co_await Tap(CentreOf(entry));
    co_await WaitForSeconds(0.45f); // the syringe's reload
    Progress("picking colours");
}

Task AutoPlayer::Stroke(Vector3 target) {
    SyringeController* syringe = assets->dependencyContainer.syringeController.Get();
    Joystick* joystick = stick.Get();
    RectTransform* area = joystick ? RectOf(joystick->GetGameObject()) : nullptr;
    if (!syringe || !area) {
        Fail("no syringe or stick to steer");
        co_return;
    }
    const UiRect r = area->WorldRect();
    const float pixelsPerUnit = area->Size().x > 0 ? r.width / area->Size().x : 1.0f;
    const float reach = joystick->radius * pixelsPerUnit;
    const Vector2 base(r.Center().x, r.y + r.height * 0.45f);
    send(Phase::Down, base);
    co_await NextFrame();
    const Vector3 origin = syringe->StartPos();
    Vector2 input((target.x - origin.x) / syringe->speed, (target.z - origin.z) / syringe->speed);
    if (glm::length(input) > 0.98f) input *= 0.98f / glm::length(input);
    for (int i = 1; i <= 4; ++i) {
        send(Phase::Move, base + input * reach * (static_cast<float>(i) / 4.0f));
        co_await NextFrame();
    }
    co_await NextFrame();
    send(Phase::Up, base + input * reach);
    co_await NextFrame();
}

Task AutoPlayer::SteerSyringe(Vector3 target) {
    SyringeController* syringe = assets->dependencyContainer.syringeController.Get();
    if (!syringe) co_return;
    target.x = std::clamp(target.x, syringe->leftBorder + 0.01f, syringe->rightBorder - 0.01f);
    target.z = std::clamp(target.z, syringe->downBorder + 0.01f, syringe->topBorder - 0.01f);
    const float deadReach = (stick ? stick->deadZone : 0.1f) * syringe->speed + 0.08f;
    for (int attempt = 0; attempt < 4; ++attempt) {
        const Vector3 at = syringe->GetTransform().Position();
        const Vector2 d(target.x - at.x, target.z - at.z);
        const float length = glm::length(d);
        if (length < 0.03f) co_return;
        if (length < deadReach) {
            // Too close for the stick's dead zone: step away first, then come back.
            Vector2 away = length > 1e-4f ? -d / length : Vector2(1.0f, 0.0f);
            Vector3 detour = at + Vector3(away.x, 0.0f, away.y) * (deadReach + 0.15f);
            if (detour.x < syringe->leftBorder || detour.x > syringe->rightBorder ||
                detour.z < syringe->downBorder || detour.z > syringe->topBorder)
                detour = at - Vector3(away.x, 0.0f, away.y) * (deadReach + 0.15f) + Vector3(d.x, 0, d.y);
            co_await Stroke(detour);
        }
        co_await Stroke(target);
    }
}

Task AutoPlayer::ColourPiece(int index) {
    DependencyContainer& registry = assets->dependencyContainer;
    JellyPieceController* piece = (*registry.currentLevelJellies)[static_cast<std::size_t>(index)].Get();
    SyringeController* syringe = registry.syringeController.Get();
    const MeshDeformerInput* aim = registry.deformerInput.Get();
    const Level* level = assets->levelStorage.FindLevel(registry.currentLevelName);
    if (!piece || !syringe || !aim || !level) {
        Fail("the level, its syringe or its aim is missing");
        co_return;
    }
    ColorType colour = ColorType::Alpha;
    for (const Piece& p : level->PiecesList())
        if (p.PieceType() == piece->PieceType()) colour = p.ColorType();
    co_await PickColour(colour);
    if (done_) co_return;

    const std::vector<Vector3> points = PointsOn(*piece, AimSpacing);
    float held = 0.0f; // seconds of pressing since the syringe was last filled
    const float hold = HoldSeconds * holdScale;
    for (const Vector3& point : points) {
        if (held + hold > syringe->colorPressSpeed) {
            // As a player would: the syringe is (nearly) empty, so pick the colour again to refill.
            co_await PickColour(colour, true);
            if (done_) co_return;
            held = 0.0f;
        }
        // Where the tip's ray meets the height of this point, relative to the syringe.
        const Ray ray = aim->LastRay();
        const Vector3 at = syringe->GetTransform().Position();
        Vector3 offset(0.0f);
        if (std::abs(ray.direction.y) > 1e-4f) {
            const float t = (point.y - ray.origin.y) / ray.direction.y;
            offset = ray.origin + ray.direction * t - at;
        }
        co_await SteerSyringe(Vector3(point.x - offset.x, at.y, point.z - offset.z));
        co_await Frames(2);
        for (int wait = 0; wait < 10 && !gamePanel->canPushButton; ++wait)
            co_await NextFrame();
        if (!gamePanel->canPushButton) continue;
        const Vector2 button = CentreOf(gamePanel->setColorButton.Get());
        send(Phase::Down, button);
        co_await WaitForSeconds(hold);
        send(Phase::Up, button);
        held += hold;
        co_await NextFrame();
        Progress("colouring");
    }
}

} // namespace jm
