#pragma once
// A text label: UTF-8 text in a font, size in canvas units, aligned in its rectangle, optionally
// wrapped at word boundaries and shrunk to fit. Glyphs are rasterised at the pixel size the label
// has on screen at that moment (see Font.h), and on unrotated labels each glyph is put on whole
// pixels, so text is sharp at 540 x 960 and at 1080 x 2340 alike.

#include "engine/ui/Font.h"
#include "engine/ui/Graphic.h"

#include <memory>
#include <string>
#include <vector>

namespace jm {

enum class TextAnchor {
    UpperLeft,
    UpperCenter,
    UpperRight,
    MiddleLeft,
    MiddleCenter,
    MiddleRight,
    LowerLeft,
    LowerCenter,
    LowerRight
};

class Text : public Graphic {
public:
    Text() { raycastTarget = false; } // labels let presses through to what lies under them

    std::shared_ptr<Font> font = Font::Default(FontWeight::Bold);
    float fontSize = 48; // canvas units (the em size)
    TextAnchor alignment = TextAnchor::MiddleCenter;
    bool wrap = false;        // break lines at spaces to fit the width
    bool shrinkToFit = false; // make the size smaller (down to minFontSize) until it fits
    float minFontSize = 12;
    float lineSpacing = 1.0f; // multiple of the font's line height

    const std::string& GetText() const { return text_; }
    void SetText(std::string text) { text_ = std::move(text); }

    // Width and height the text needs on one line per paragraph, canvas units.
    Vector2 PreferredSize();

    void Populate(UiDrawList& out, const Matrix4x4& world) override;

    // One laid-out glyph, in the label's own space (for tests and measuring).
    struct PlacedGlyph {
        std::uint32_t codepoint;
        UiRect box; // canvas units
        UiRect uv;
    };
    // Lays the text out at a given on-screen pixel scale; false when the atlas ran out of room.
    bool Layout(float pixelScale, std::vector<PlacedGlyph>& out);

private:
    struct Line {
        std::size_t begin, end; // byte range
        float width;            // glyph pixels
    };
    float MeasureRun(std::size_t begin, std::size_t end, int px);
    void BreakLines(int px, float maxWidthPx);

    std::string text_;
    std::vector<Line> lines_;         // scratch, reused every frame
    std::vector<PlacedGlyph> placed_; // scratch
};

} // namespace jm
