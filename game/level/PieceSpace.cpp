/*
 * Decides where a loose piece may rest and finds the nearest spot that will do. Settle takes the
 * piece's footprint and its neighbours' outlines, asks IsFree about the present spot and, on a
 * refusal, lets NearestFree try grid spots with the same test. Footprints and spots are in world x
 * and z, while the table and mould limits are measured from the box centre. A SpotCheck, such as
 * the one InSightCheck builds, is asked after IsFree accepts and receives a shift, not a position.
 */
#include "game/level/PieceSpace.h"

#include "engine/core/GameObject.h"
#include "engine/physics/MeshCollider.h"
#include "engine/render/MeshRenderer.h"
#include "game/level/DragAndDrop.h"
#include "game/level/JellyPieceController.h"

#include <algorithm>
#include <cmath>

namespace jm {
namespace {

Bounds2 Grow(Bounds2 b, float by) {
    b.min -= Vector2(by);
    b.max += Vector2(by);
    return b;
}

} // namespace

UiRect ScreenView::Project(const Bounds& world) const {
    Vector2 lo, hi;
    // The fallback reaches from -1e9 to 1e9 on both axes, so InSight refuses it at its first edge
    // test.
    if (!ProjectToNdc(world, worldToClip, lo, hi)) return {-1e9f, -1e9f, 2e9f, 2e9f}; // behind the camera
    const Vector2 origin(screen.x, screen.y), size(screen.width, screen.height);
    // The range -1 to 1 becomes a fraction of the screen: with x 0 and width 1000, -0.5 gives 0.25
    // and so pixel 250.
    return UiRect::MinMax(origin + (lo * 0.5f + 0.5f) * size, origin + (hi * 0.5f + 0.5f) * size);
}

bool ScreenView::InSight(const Bounds& world) const {
    const UiRect r = Project(world);
    if (r.x < screen.x + margin || r.y < screen.y + margin || r.XMax() > screen.XMax() - margin ||
        r.YMax() > screen.YMax() - margin)
        return false;
    // Boxes clash when they are closer than the margin on both axes at once. With a margin of 6, a
    // rectangle ending at x 100 blocks a box starting at 105 but not one at 106.
    for (const UiRect& c : covered)
        if (!c.Empty() && r.x < c.XMax() + margin && c.x < r.XMax() + margin && r.y < c.YMax() + margin &&
            c.y < r.YMax() + margin)
            return false;
    return true;
}

PieceSpace PieceSpace::Around(const TableLayout& layout, const DependencyContainer& registry) {
    const GameObject* box = registry.jellyesContainer.Get();
    const Vector3 c = box ? box->GetTransform().Position() : Vector3(0.0f);
    return PieceSpace(layout, {c.x, c.z});
}

ShapePath PieceSpace::FootprintAt(const DragAndDrop& piece, const Vector3& position) {
    const ShapePath& local = piece.Footprint();
    if (local.Empty()) return {};
    const Transform& t = piece.GetTransform();
    const Quaternion turn = t.Rotation();
    std::vector<Vector2> points;
    points.reserve(local.Size());
    for (const Vector2& p : local.Points()) {
        const Vector3 w = position + turn * Vector3(p.x, 0.0f, p.y);
        points.emplace_back(w.x, w.z);
    }
    return ShapePath(std::move(points)).ConvexHull();
}

ShapePath PieceSpace::Footprint(const DragAndDrop& piece) {
    return FootprintAt(piece, piece.GetTransform().Position());
}

std::vector<ShapePath> PieceSpace::Obstacles(const JellyPieceList& pieces, const DragAndDrop* self) {
    std::vector<ShapePath> out;
    for (const Ref<JellyPieceController>& piece : pieces) {
        const DragAndDrop* drag = piece ? piece->DragAndDrop() : nullptr;
        // The piece itself is left out, or its own outline would block its present spot. A piece
        // in drag that may not be dragged still counts.
        if (!drag || drag == self || (drag->InDrag() && drag->CanDrag())) continue;
        ShapePath f = Footprint(*drag);
        if (!f.Empty()) out.push_back(std::move(f));
    }
    return out;
}

bool PieceSpace::OnTable(const Bounds2& b) const {
    const Vector2 lo = b.min - box_, hi = b.max - box_;
    if (lo.x < -layout_.viewHalf.x || hi.x > layout_.viewHalf.x) return false;
    if (lo.y < -layout_.viewHalf.y || hi.y > layout_.viewHalf.y) return false;
    // With a band half of 1.6, a footprint from z 1.7 to 2.5 passes, while one from 1.5 to 2.5
    // reaches into the band and fails.
    return lo.y >= layout_.boxBandHalf || hi.y <= -layout_.boxBandHalf;
}

bool PieceSpace::OnMouldFloor(const Bounds2& b) const {
    const Vector2 lo = b.min - box_, hi = b.max - box_;
    const float h = layout_.mouldFloorHalf;
    return lo.x >= -h && lo.y >= -h && hi.x <= h && hi.y <= h;
}

bool PieceSpace::IsFree(const ShapePath& footprint, const std::vector<ShapePath>& obstacles,
                        bool allowMould) const {
    if (footprint.Empty()) return true;
    const Bounds2 b = footprint.Bounds();
    if (!OnTable(b) && !(allowMould && OnMouldFloor(b))) return false;
    // Outlines whose boxes are further apart than the gap cannot be closer than it themselves, so
    // the costly distance is spent on near neighbours.
    const Bounds2 near = Grow(b, layout_.gap);
    for (const ShapePath& other : obstacles) {
        if (!near.Intersects(other.Bounds())) continue;
        if (footprint.Distance(other) < layout_.gap) return false; // 0 when they overlap
    }
    return true;
}

std::optional<Vector2> PieceSpace::NearestFree(const ShapePath& footprint, Vector2 origin,
                                               const std::vector<ShapePath>& obstacles, bool allowMould,
                                               const SpotCheck& also) const {
    // The footprint was taken at the origin, so a spot is tested by moving it by the difference.
    const auto accepts = [&](Vector2 spot) {
        return IsFree(footprint.Translated(spot - origin), obstacles, allowMould) &&
               (!also || also(spot - origin));
    };
    if (accepts(origin)) return origin;
    // Every spot of a grid over the drag borders, nearest first.
    const float step = std::max(layout_.searchStep, 0.01f);
    std::vector<std::pair<float, Vector2>> spots;
    // The 1e-4 keeps the last row and column when repeated adding overshoots the border slightly.
    // The lower limit on the step lets the loops end even for a zero searchStep.
    for (float x = DragAndDrop::leftBorder; x <= DragAndDrop::rightBorder + 1e-4f; x += step)
        for (float z = DragAndDrop::downBorder; z <= DragAndDrop::topBorder + 1e-4f; z += step) {
            const Vector2 p(x, z);
            spots.emplace_back(glm::distance(p, origin), p);
        }
    std::sort(spots.begin(), spots.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    for (const auto& [distance, spot] : spots)
        if (accepts(spot)) return spot;
    return std::nullopt;
}

PieceSpace::SpotCheck PieceSpace::InSightCheck(const std::optional<ScreenView>& view,
                                               const DragAndDrop& piece) {
    if (!view) return {};
    // The jelly itself (its children hold effects such as its landing splash, which can be anywhere).
    const MeshRenderer* jelly = piece.GetGameObject().GetComponent<MeshRenderer>();
    if (!jelly) return {};
    // The bounds are copied now, so shifts count from where the piece lies at this moment. After a
    // turn or move a new check must be made.
    const Bounds looks = jelly->GetBounds();
    return [view = *view, looks](Vector2 shift) {
        Bounds moved = looks;
        moved.center += Vector3(shift.x, 0.0f, shift.y);
        return view.InSight(moved);
    };
}

// False covers three cases: no footprint, a spot that is already fine, and no room. In each the
// transform, height included, stays as it was.
bool PieceSpace::Settle(DragAndDrop& piece, const JellyPieceList& pieces, bool allowMould, float y,
                        const SpotCheck& also) const {
    Transform& t = piece.GetTransform();
    const Vector3 p = t.Position();
    const ShapePath footprint = Footprint(piece);
    if (footprint.Empty()) return false;
    const std::vector<ShapePath> obstacles = Obstacles(pieces, &piece);
    if (IsFree(footprint, obstacles, allowMould) && (!also || also(Vector2(0.0f)))) return false;
    const std::optional<Vector2> spot =
        NearestFree(footprint, Vector2(p.x, p.z), obstacles, allowMould, also);
    if (!spot) return false;
    t.SetPosition({spot->x, y, spot->y});
    return true;
}

} // namespace jm
