#pragma once
// Where a loose piece may come to rest, so that every piece stays in sight and can be picked up.
//
// A loose piece rests wholly on the table in front of or behind the box (never beside it, where the
// syringe lies and the strip is too narrow), or, when allowed, wholly on the mould's floor; always
// inside what the puzzle view frames, and apart from every other resting or placed piece. Pieces
// are compared by their footprints: the convex outline of their loose collider on the table.
//
// The layout is authored by the scene, in world units relative to the jelly container (the box),
// whose position the pieces' spots follow.

#include "engine/math/Math.h"
#include "engine/render/Bounds.h"
#include "engine/ui/UiRect.h"
#include "game/foundation/DependencyContainer.h"
#include "game/level/ShapePath.h"

#include <functional>
#include <optional>
#include <vector>

namespace jm {

class DragAndDrop;

struct TableLayout {
    Vector2 viewHalf{2.2f, 4.2f}; // a resting footprint lies wholly within |x|, |z| of this
    float boxBandHalf = 1.6f;     // no footprint rests within |z| of this (the box and its sides) ...
    float mouldFloorHalf = 1.25f; // ... unless wholly inside this square, on the mould's floor
    float gap = 0.06f;            // between resting footprints
    float searchStep = 0.1f;      // spacing of the spots tried when one is taken
};

// What the player sees of the table from one camera pose: the view's projection onto the screen and
// the screen rectangles (pixels, origin lower left) the interface covers there. A piece is in sight
// when the screen box of its bounds lies wholly on the screen, `margin` pixels from its edges and
// from every covered rectangle.
struct ScreenView {
    Matrix4x4 worldToClip{1.0f};
    UiRect screen;
    std::vector<UiRect> covered;
    float margin = 6.0f;

    // The screen box of the eight corners of `world`.
    UiRect Project(const Bounds& world) const;
    bool InSight(const Bounds& world) const;
};

class PieceSpace {
public:
    PieceSpace(const TableLayout& layout, Vector2 boxCenter) : layout_(layout), box_(boxCenter) {}
    // The space around the registry's jelly container (the world origin without one).
    static PieceSpace Around(const TableLayout& layout, const DependencyContainer& registry);

    // The footprint (world x, z) of a piece lying with its origin at `position` and its current
    // rotation. Empty when the piece has no loose collider mesh.
    static ShapePath FootprintAt(const DragAndDrop& piece, const Vector3& position);
    static ShapePath Footprint(const DragAndDrop& piece);

    // The footprints a piece must keep clear of: every other piece of the level that is placed or
    // lies loose (held pieces are in the air and skipped).
    static std::vector<ShapePath> Obstacles(const JellyPieceList& pieces, const DragAndDrop* self);

    // Whether a piece with this footprint may rest where it is.
    bool IsFree(const ShapePath& footprint, const std::vector<ShapePath>& obstacles, bool allowMould) const;
    // A further test of a spot, given as the shift (world x, z) from the piece's origin to it.
    using SpotCheck = std::function<bool(Vector2 shift)>;

    // The nearest origin (world x, z) to `origin` at which `footprint` (taken at `origin`) may rest
    // and `also` (when given) accepts, with the origin inside the drag borders; none when the table
    // is full.
    std::optional<Vector2> NearestFree(const ShapePath& footprint, Vector2 origin,
                                       const std::vector<ShapePath>& obstacles, bool allowMould,
                                       const SpotCheck& also = {}) const;

    // Moves a loose piece that may not rest where it lies to the nearest spot where it may, at
    // height `y`; true when it moved.
    bool Settle(DragAndDrop& piece, const JellyPieceList& pieces, bool allowMould, float y,
                const SpotCheck& also = {}) const;
    // Whether the piece, shifted by (x, z) from where it lies, is in the view's sight by the bounds it
    // is drawn in (no check without a view).
    static SpotCheck InSightCheck(const std::optional<ScreenView>& view, const DragAndDrop& piece);

private:
    bool OnTable(const Bounds2& b) const;
    bool OnMouldFloor(const Bounds2& b) const;

    TableLayout layout_;
    Vector2 box_;
};

} // namespace jm
