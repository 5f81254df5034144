#include "game/scene/AutoPlayer.h"

#include "engine/compute/ComputeTexture.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Time.h"
#include "engine/core/Transform.h"
#include "engine/physics/Collider.h"
#include "engine/physics/Physics.h"
#include "engine/render/Camera.h"
#include "engine/render/Material.h"
#include "engine/render/MeshRenderer.h"
#include "engine/render/RenderTexture.h"
#include "engine/ui/Button.h"
#include "engine/ui/EventTrigger.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/ScrollRect.h"
#include "game/foundation/ColorsStorage.h"
#include "game/foundation/Layers.h"
#include "game/level/DragAndDrop.h"
#include "game/level/JellyPieceController.h"
#include "game/level/JellyPlaceController.h"
#include "game/level/Joystick.h"
#include "game/level/SyringeController.h"
#include "game/paint/Fluid.h"
#include "game/paint/FluidStep.h"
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

constexpr float HoldSeconds = 0.5f;  // inject button held at each point
constexpr float DragStepPixels = 24; // largest pointer step of a piece drag, per frame
constexpr int CoverCells = 40;       // the piece's texture is judged on this many cells a side
constexpr float DyeReach = 0.2f;     // texture units around a hold that it colours through
constexpr int DoneTolerance = 8;     // bytes per channel: a texel this close to the colour is done
constexpr int MaxHolds = 40;         // holds per piece before it moves on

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

// How a piece's texture lies on the table: world (x, z) = origin + u * alongU + v * alongV, fitted
// to the texture coordinates that rays straight down report on the piece.
struct TextureFrame {
    Vector2 origin{0.0f}, alongU{1.0f, 0.0f}, alongV{0.0f, 1.0f};
    float height = 0.0f; // of the piece's top

    Vector3 At(Vector2 uv) const {
        const Vector2 p = origin + alongU * uv.x + alongV * uv.y;
        return Vector3(p.x, height, p.y);
    }
};

bool FitTextureFrame(const JellyPieceController& piece, TextureFrame& frame) {
    // Least squares over the hits: [x z] = [1 u v] * M.
    double ata[3][3] = {}, atx[3] = {}, atz[3] = {};
    int hits = 0;
    float height = 0.0f;
    const MeshRenderer* renderer = piece.meshRenderer.Get();
    if (!renderer) return false;
    const Bounds bounds = renderer->GetBounds();
    const Vector3 lo = bounds.center - bounds.extents, size = bounds.extents * 2.0f;
    for (int j = 0; j < 9; ++j)
        for (int i = 0; i < 9; ++i) {
            const float x = lo.x + size.x * (static_cast<float>(i) + 0.5f) / 9.0f;
            const float z = lo.z + size.z * (static_cast<float>(j) + 0.5f) / 9.0f;
            RaycastHit hit;
            if (!Physics::Raycast(Vector3(x, 5.0f, z), Vector3(0, -1, 0), 10.0f, Layers::Mask(Layers::Pieces),
                                  hit))
                continue;
            const Collider* collider = hit.collider.Get();
            if (!collider || &collider->GetTransform() != &piece.GetTransform()) continue;
            const double row[3] = {1.0, hit.textureCoord.x, hit.textureCoord.y};
            for (int a = 0; a < 3; ++a) {
                for (int b = 0; b < 3; ++b)
                    ata[a][b] += row[a] * row[b];
                atx[a] += row[a] * hit.point.x;
                atz[a] += row[a] * hit.point.z;
            }
            height = std::max(height, hit.point.y);
            ++hits;
        }
    if (hits < 3) return false;
    // Cramer's rule for the two 3 x 3 systems.
    auto det = [](const double m[3][3]) {
        return m[0][0] * (m[1][1] * m[2][2] - m[1][2] * m[2][1]) -
               m[0][1] * (m[1][0] * m[2][2] - m[1][2] * m[2][0]) +
               m[0][2] * (m[1][0] * m[2][1] - m[1][1] * m[2][0]);
    };
    const double d = det(ata);
    if (std::abs(d) < 1e-12) return false;
    auto solve = [&](const double rhs[3], double out[3]) {
        for (int c = 0; c < 3; ++c) {
            double m[3][3];
            for (int a = 0; a < 3; ++a)
                for (int b = 0; b < 3; ++b)
                    m[a][b] = b == c ? rhs[a] : ata[a][b];
            out[c] = det(m) / d;
        }
    };
    double mx[3], mz[3];
    solve(atx, mx);
    solve(atz, mz);
    frame.origin = Vector2(static_cast<float>(mx[0]), static_cast<float>(mz[0]));
    frame.alongU = Vector2(static_cast<float>(mx[1]), static_cast<float>(mz[1]));
    frame.alongV = Vector2(static_cast<float>(mx[2]), static_cast<float>(mz[2]));
    frame.height = height;
    return true;
}

// What the player sees of a piece's colouring: which cells of its texture lie on the piece, and
// which of those still differ from the wanted colour.
struct Coverage {
    std::vector<Vector3> world;  // cell centre on the piece's top, per cell
    std::vector<bool> inside;    // the cell lies on the piece
    std::vector<bool> holdable;  // the syringe's aim stays on the piece over the whole of a press here
    std::vector<bool> uncovered; // on the piece and not yet the wanted colour

    int Count() const { return static_cast<int>(std::count(uncovered.begin(), uncovered.end(), true)); }
};

Coverage CellsOf(const JellyPieceController& piece, const TextureFrame& frame) {
    Coverage cover;
    const std::size_t n = static_cast<std::size_t>(CoverCells) * CoverCells;
    cover.world.resize(n);
    cover.inside.assign(n, false);
    for (int j = 0; j < CoverCells; ++j)
        for (int i = 0; i < CoverCells; ++i) {
            const Vector2 uv((static_cast<float>(i) + 0.5f) / CoverCells,
                             (static_cast<float>(j) + 0.5f) / CoverCells);
            const Vector3 at = frame.At(uv);
            Vector3 hit;
            const std::size_t c = static_cast<std::size_t>(j) * CoverCells + i;
            cover.world[c] = at;
            cover.inside[c] = OnPiece(piece, at.x, at.z, hit);
        }
    cover.uncovered = cover.inside;
    cover.holdable = cover.inside;
    return cover;
}

// Marks the cells whose texel already shows `wanted`. A piece still showing its first (flat)
// texture is all to do. Only the texel at each cell's centre is looked at: from the painter's own
// colours when it is painting this piece on the CPU (no upload and read back of the whole texture,
// which nothing else would ask for between the frames that are drawn), else from the texture, read
// a row of cells at a time into `rows`, which is kept between looks.
void LookAt(const JellyPieceController& piece, const Color& wanted, const Fluid* painter,
            std::vector<Color32>& rows, Coverage& cover) {
    cover.uncovered = cover.inside;
    const MeshRenderer* renderer = piece.meshRenderer.Get();
    if (!renderer || renderer->SharedMaterials().size() < 2 || !renderer->SharedMaterials()[1]) return;
    const auto* painted =
        dynamic_cast<const RenderTexture*>(renderer->SharedMaterials()[1]->MainTexture().get());
    if (!painted) return;
    const int w = painted->Width(), h = painted->Height();
    if (w <= 0 || h <= 0) return;
    auto column = [&](int i) { return std::min(w - 1, (2 * i + 1) * w / (2 * CoverCells)); };
    auto line = [&](int j) { return std::min(h - 1, (2 * j + 1) * h / (2 * CoverCells)); };

    const ComputeTexture* colours = nullptr;
    if (painter && painter->ColorRT1().get() == painted) {
        const FluidColorBuffers* cpu = painter->CpuColors();
        if (cpu && cpu->colorRT1 && cpu->colorRT1->Width() == w && cpu->colorRT1->Height() == h &&
            cpu->colorRT1->Channels() >= 3)
            colours = cpu->colorRT1.get();
    }
    if (!colours) {
        rows.resize(static_cast<std::size_t>(w) * CoverCells);
        for (int j = 0; j < CoverCells; ++j)
            if (!painted->ReadRGBA8(0, line(j), w, 1, &rows[static_cast<std::size_t>(j) * w], w)) return;
    }
    const Color32 target = ToColor32(wanted);
    for (int j = 0; j < CoverCells; ++j)
        for (int i = 0; i < CoverCells; ++i) {
            const std::size_t c = static_cast<std::size_t>(j) * CoverCells + i;
            if (!cover.inside[c]) continue;
            Color32 t;
            if (colours) {
                const float* p = colours->Texel(column(i), line(j));
                t = ToColor32(Color(p[0], p[1], p[2], 1.0f));
            } else {
                t = rows[static_cast<std::size_t>(j) * w + column(i)];
            }
            const int d =
                std::max({std::abs(t.r - target.r), std::abs(t.g - target.g), std::abs(t.b - target.b)});
            cover.uncovered[c] = d > DoneTolerance;
        }
}

// The cell on the piece whose hold would colour the most cells still to do; -1 when none is left.
int BestHold(const Coverage& cover) {
    const int reach = static_cast<int>(DyeReach * CoverCells);
    int best = -1, bestCount = 0;
    for (int j = 0; j < CoverCells; ++j)
        for (int i = 0; i < CoverCells; ++i) {
            if (!cover.holdable[static_cast<std::size_t>(j) * CoverCells + i]) continue;
            int count = 0;
            for (int dj = -reach; dj <= reach; ++dj)
                for (int di = -reach; di <= reach; ++di) {
                    const int x = i + di, y = j + dj;
                    if (x < 0 || y < 0 || x >= CoverCells || y >= CoverCells ||
                        di * di + dj * dj > reach * reach)
                        continue;
                    if (cover.uncovered[static_cast<std::size_t>(y) * CoverCells + x]) ++count;
                }
            if (count > bestCount) {
                bestCount = count;
                best = j * CoverCells + i;
            }
        }
    return best;
}

} // namespace

void AutoPlayer::Start() {
    lastProgress_ = Time::GameTime();
    if (const Camera* camera = Camera::Main(GetScene()))
        painter_ = camera->GetGameObject().GetComponent<Fluid>();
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
    if (doing_ != what) Log::Info("autoplay: %s (frame %ld)", what, Time::FrameCount() - levelStartFrame_);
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
    pressed_ = 0.0f;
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
    co_await WaitForSeconds(0.06f); // the panel selects its first entry 0.03 s after the arrival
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
    // Timed from the next frame on: this one holds the scripted player's own look at the last piece.
    longestFrameMs_ = 0;
    lastFrameNs_ = 0;
    timingFinish_ = true;
    co_await Tap(CentreOf(gamePanel->finishLevelButton.Get()));
    Progress("waiting for the result");
    UI_Panel_LevelEnd* result = levelEndPanel.Get();
    while (!(result && result->panelContainer && result->panelContainer->ActiveInHierarchy()))
        co_await NextFrame();
    timingFinish_ = false;
    Log::Info("autoplay: longest frame while finishing %.1f ms", longestFrameMs_);
    while (result->inPersentage) // the count-up
        co_await NextFrame();
    Log::Info("autoplay: %s: %.0f of %.0f counted pixels match the example", ToString(level).c_str(),
              result->samePixelsCount, result->samePixelsCount + result->diffPixelsCount);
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

Task AutoPlayer::PickColour(ColorType type) {
    DependencyContainer& registry = assets->dependencyContainer;
    ItemColorDisplayer* entry = nullptr;
    for (const Ref<ItemColorDisplayer>& e : gamePanel->colorDisplayersList)
        if (e && e->ColorType() == type) entry = e.Get();
    if (!entry) {
        Fail("no palette entry for colour " + ToString(type));
        co_return;
    }
    if (registry.currentColorType == type) co_return;
    // Scroll the strip until the whole entry is inside its viewport (or the strip moves no further).
    ScrollRect* scroll = gamePanel->shopScrollRect.Get();
    for (int attempt = 0; attempt < 6 && scroll; ++attempt) {
        const UiRect view = RectOf(scroll->GetGameObject())->WorldRect();
        const UiRect rect = RectOf(entry->GetGameObject())->WorldRect();
        if (rect.x >= view.x - 1.0f && rect.XMax() <= view.XMax() + 1.0f) break;
        const float before = rect.Center().x;
        const float shift =
            std::clamp(view.Center().x - rect.Center().x, -view.width * 0.4f, view.width * 0.4f);
        Vector2 p(view.Center().x - shift * 0.5f, view.Center().y);
        send(Phase::Down, p);
        co_await NextFrame();
        for (int i = 1; i <= 8; ++i) {
            send(Phase::Move, p + Vector2(shift * static_cast<float>(i) / 8.0f, 0.0f));
            co_await NextFrame();
        }
        co_await Frames(3); // no fling: the pointer rests before it lets go
        send(Phase::Up, p + Vector2(shift, 0.0f));
        co_await WaitForSeconds(0.3f); // the strip settles inside its bounds
        if (std::abs(CentreOf(entry).x - before) < 1.0f) break;
    }
    co_await Tap(CentreOf(entry));
    pressed_ = 0.0f; // the pick reloads the syringe full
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
    // The syringe stands at its start plus the stick's deflection: one flick there, and let go.
    const Vector3 origin = syringe->StartPos();
    Vector2 input((target.x - origin.x) / syringe->speed, (target.z - origin.z) / syringe->speed);
    if (glm::length(input) > 0.98f) input *= 0.98f / glm::length(input);
    send(Phase::Move, base + input * reach);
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
    if (!piece || !syringe || !aim || !aim->rayObject || !level) {
        Fail("the level, its syringe or its aim is missing");
        co_return;
    }
    ColorType colour = ColorType::Alpha;
    for (const Piece& p : level->PiecesList())
        if (p.PieceType() == piece->PieceType()) colour = p.ColorType();
    const PieceColor* record = assets->colorsStorage.FindColor(colour);
    TextureFrame frame;
    if (!record || !FitTextureFrame(*piece, frame)) {
        Fail("piece " + ToString(piece->PieceType()) + " has no colour or cannot be aimed at");
        co_return;
    }
    co_await PickColour(colour);
    if (done_) co_return;

    // As a player does: look at the piece, hold where most of it is still to colour, look again.
    Coverage cover = CellsOf(*piece, frame);
    LookAt(*piece, record->color, painter_.Get(), looked_, cover);
    int holds = 0;
    for (int attempt = 0; attempt < CoverCells * CoverCells && holds < MaxHolds; ++attempt) {
        const int cell = BestHold(cover);
        if (cell < 0) break;
        const Vector3 point = cover.world[static_cast<std::size_t>(cell)];
        // The syringe goes where its aim meets the piece's top over this point once a press has
        // dipped the needle (along the syringe's tilted axis, so the aim moves with it); the aim
        // must stay on this piece all the way down, or the dye goes into a neighbour.
        const Transform& from = aim->rayObject->GetTransform();
        const Vector3 origin = from.Position(), direction = -from.Forward();
        const Vector3 at = syringe->GetTransform().Position();
        const Vector3 dip =
            syringe->GetTransform().Rotation() * Vector3(0.0f, -SyringeController::DipDepth, 0.0f);
        Vector3 offset(0.0f);
        if (std::abs(direction.y) > 1e-4f)
            offset =
                origin + direction * ((point.y - origin.y) / direction.y) - at + Vector3(dip.x, 0.0f, dip.z);
        Vector3 unused;
        if (!OnPiece(*piece, point.x - dip.x, point.z - dip.z, unused) ||
            !OnPiece(*piece, point.x - dip.x * 0.5f, point.z - dip.z * 0.5f, unused)) {
            cover.holdable[static_cast<std::size_t>(cell)] = false;
            continue;
        }
        co_await SteerSyringe(Vector3(point.x - offset.x, at.y, point.z - offset.z));
        co_await NextFrame();
        for (int wait = 0; wait < 10 && !gamePanel->canPushButton; ++wait)
            co_await NextFrame();
        // Only where the aim is on this piece: anywhere else the colour would go into a neighbour.
        const Collider* aimed = aim->Hit().collider.Get();
        if (!gamePanel->canPushButton || !aimed || &aimed->GetTransform() != &piece->GetTransform()) {
            cover.holdable[static_cast<std::size_t>(cell)] = false;
            continue;
        }
        co_await Inject(HoldSeconds * holdScale);
        ++holds;
        Progress("colouring");
        LookAt(*piece, record->color, painter_.Get(), looked_, cover);
    }
    Log::Info("autoplay: %s coloured with %d holds, %d of %d cells left",
              ToString(piece->PieceType()).c_str(), holds, cover.Count(),
              static_cast<int>(std::count(cover.inside.begin(), cover.inside.end(), true)));
}

Task AutoPlayer::Inject(float seconds) {
    SyringeController* syringe = assets->dependencyContainer.syringeController.Get();
    const Vector2 button = CentreOf(gamePanel->setColorButton.Get());
    while (seconds > 0.0f && syringe) {
        // An emptied syringe stops injecting and fills itself again: let go there and press anew.
        const float left = syringe->colorPressSpeed - pressed_;
        const float now = std::min(seconds, left + 0.02f);
        send(Phase::Down, button);
        co_await WaitForSeconds(now);
        send(Phase::Up, button);
        co_await NextFrame();
        pressed_ = now >= left ? 0.0f : pressed_ + now;
        seconds -= now;
    }
}

} // namespace jm
