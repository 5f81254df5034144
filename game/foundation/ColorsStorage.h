#pragma once
// ColorsStorage: the data asset holding the RGBA values of the game's colours (content/colors.json).

#include "engine/math/Math.h"
#include "game/foundation/Enums.h"

#include <vector>

namespace jm {

struct PieceColor {
    ColorType colorType = ColorType::Alpha;
    Color color;   // the jelly colour: loaded into the syringe and injected into the piece
    Color uiColor; // the palette swatch
};

// Data asset, one per process, shared by reference (fields named ...SO).
class ColorsStorage {
public:
    std::vector<PieceColor> colors; // authored

    const std::vector<PieceColor>& Colors() const { return colors; }

    // The first record of this colour type, or null (the content loader makes sure every colour a
    // level uses has one).
    const PieceColor* FindColor(ColorType type) const {
        for (const PieceColor& c : colors)
            if (c.colorType == type) return &c;
        return nullptr;
    }
};

} // namespace jm
