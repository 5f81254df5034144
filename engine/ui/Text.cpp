/*
 * Turns a string into glyph quads for the draw list. Populate takes the on-screen scale from the
 * matrix and calls Layout, which picks a whole pixel size, has BreakLines split the text by
 * MeasureRun's widths, and places the glyphs. Measuring is done in glyph pixels, and k brings the
 * results back to canvas units. lines_ is shared scratch: PreferredSize and Layout both overwrite
 * it.
 */
#include "engine/ui/Text.h"

#include <cmath>
#include <limits>

namespace jm {
namespace {

constexpr int MaxPixelSize = 512;

int QuantisedSize(float fontSize, float pixelScale) {
    return std::clamp(static_cast<int>(std::lround(fontSize * pixelScale)), 1, MaxPixelSize);
}

} // namespace

// Adds advances and the kerning of neighbouring pairs; NextCodepoint moves i on. It must add up as
// the pen does in Layout, or centred and right-aligned lines would be off.
float Text::MeasureRun(std::size_t begin, std::size_t end, int px) {
    float w = 0;
    std::uint32_t prev = 0;
    for (std::size_t i = begin; i < end;) {
        const std::uint32_t cp = Font::NextCodepoint(text_, i);
        if (prev) w += font->Kerning(prev, cp, px);
        if (const Font::Glyph* g = font->GetGlyph(cp, px)) w += g->advance;
        prev = cp;
    }
    return w;
}

void Text::BreakLines(int px, float maxWidthPx) {
    lines_.clear();
    std::size_t paragraph = 0;
    // The `<=` gives empty text, and the end after a final newline, a line of its own, so lines_
    // is never left empty and size() - 1 cannot wrap round.
    while (paragraph <= text_.size()) {
        std::size_t stop = text_.find('\n', paragraph);
        if (stop == std::string::npos) stop = text_.size();
        std::size_t lineStart = paragraph;
        if (wrap) {
            // Greedy: take words while they fit; a word longer than the line stands alone.
            std::size_t lastBreak = std::string::npos;
            // With room for "aa bb", the text "aa bb cc" passes at i = 2 and 5 and is too wide at
            // 8: bytes 0..5 become a line and the scan restarts at byte 6.
            for (std::size_t i = paragraph; i <= stop; ++i) {
                if (i != stop && text_[i] != ' ') continue;
                if (MeasureRun(lineStart, i, px) > maxWidthPx && lastBreak != std::string::npos) {
                    lines_.push_back({lineStart, lastBreak, MeasureRun(lineStart, lastBreak, px)});
                    lineStart = lastBreak + 1;
                    lastBreak = std::string::npos;
                    i = lineStart - 1;
                    continue;
                }
                lastBreak = i;
            }
        }
        lines_.push_back({lineStart, stop, MeasureRun(lineStart, stop, px)});
        paragraph = stop + 1;
    }
}

Vector2 Text::PreferredSize() {
    if (!font) return {0, 0};
    const int px = QuantisedSize(fontSize, 1.0f);
    const float k = fontSize / static_cast<float>(px);
    const bool wasWrapping = wrap;
    // BreakLines reads the member, so wrapping is switched off for this call and put back after.
    wrap = false;
    BreakLines(px, std::numeric_limits<float>::max());
    wrap = wasWrapping;
    float width = 0;
    for (const Line& l : lines_)
        width = std::max(width, l.width);
    const Font::Metrics m = font->GetMetrics(px);
    const float height =
        m.ascender - m.descender + m.lineHeight * lineSpacing * static_cast<float>(lines_.size() - 1);
    return {width * k, height * k};
}

bool Text::Layout(float pixelScale, std::vector<PlacedGlyph>& out) {
    out.clear();
    const RectTransform* rt = Rect();
    if (!font || !rt || text_.empty()) return true;
    const UiRect rect = rt->Rect();

    float size = fontSize;
    int px = 0;
    float k = 1, lineHeight = 0, blockHeight = 0;
    Font::Metrics m;
    for (int attempt = 0; attempt < 6; ++attempt) {
        px = QuantisedSize(size, pixelScale);
        // Canvas units per glyph pixel: size 48 at scale 1.5 gives px 72 and k 0.667, so a
        // 300-unit rectangle is 450 pixels wide.
        k = size / static_cast<float>(px);
        BreakLines(px, rect.width / k);
        m = font->GetMetrics(px);
        lineHeight = m.lineHeight * lineSpacing;
        blockHeight = m.ascender - m.descender + lineHeight * static_cast<float>(lines_.size() - 1);
        if (!shrinkToFit || size <= minFontSize) break;
        float widest = 0;
        for (const Line& l : lines_)
            widest = std::max(widest, l.width);
        const float fit = std::min(rect.width / std::max(widest * k, 1e-3f),
                                   rect.height / std::max(blockHeight * k, 1e-3f));
        if (fit >= 1.0f) break;
        // A widest line of 400 units in a 300-unit rectangle gives fit 0.75, and 48 becomes 35.28.
        // The extra 2% leaves slack for rounding to whole pixels. Another pass is needed because
        // wrapped lines may now break elsewhere.
        size = std::max(minFontSize, size * fit * 0.98f);
    }

    // Relies on TextAnchor's order, three columns to a row: MiddleRight is 5, so row 1 and column
    // 2.
    const int row = static_cast<int>(alignment) / 3, column = static_cast<int>(alignment) % 3;
    float baseline = 0;
    if (row == 0)
        baseline = rect.YMax() - m.ascender * k;
    else if (row == 1)
        baseline = rect.Center().y + blockHeight * k * 0.5f - m.ascender * k;
    else
        baseline = rect.y + (blockHeight - m.ascender) * k;

    bool complete = true;
    for (const Line& line : lines_) {
        float x = rect.x;
        if (column == 1)
            x = rect.Center().x - line.width * k * 0.5f;
        else if (column == 2)
            x = rect.XMax() - line.width * k;
        float pen = 0;
        std::uint32_t prev = 0;
        for (std::size_t i = line.begin; i < line.end;) {
            const std::uint32_t cp = Font::NextCodepoint(text_, i);
            if (prev) pen += font->Kerning(prev, cp, px);
            prev = cp;
            const Font::Glyph* g = font->GetGlyph(cp, px);
            if (!g) {
                // The glyph is left out without advancing the pen, and the caller learns of it
                // from the result.
                complete = false;
                continue;
            }
            if (g->width > 0 && g->height > 0) {
                const float left = x + (pen + static_cast<float>(g->left)) * k;
                const float top = baseline + static_cast<float>(g->top) * k;
                out.push_back({cp, {left, top - g->height * k, g->width * k, g->height * k}, g->uv});
            }
            pen += g->advance;
        }
        baseline -= lineHeight * k;
    }
    return complete;
}

void Text::Populate(UiDrawList& out, const Matrix4x4& world) {
    const float scale = PixelScale(world);
    if (scale <= 1e-6f) return;
    Layout(scale, placed_);
    if (placed_.empty()) return;
    const Color32 c = ToColor32(DrawColor());
    if (c.a == 0) return;
    // Unrotated text whose glyph pixels land 1:1 on screen pixels goes on whole pixels.
    const bool axisAligned = std::fabs(world[0][1]) < 1e-4f && std::fabs(world[1][0]) < 1e-4f &&
                             world[0][0] > 0 && world[1][1] > 0 &&
                             std::fabs(world[0][0] - world[1][1]) < 1e-4f;
    const int px = QuantisedSize(fontSize, scale);
    // Layout may have shrunk the text to another size than px, so shrinkToFit rules snapping out.
    // The 2% bound refuses sizes that rounding changed too much: 10.4 drawn from 10-pixel glyphs
    // is 4% off.
    const bool pixelExact = axisAligned && !shrinkToFit && std::fabs(fontSize * scale / px - 1.0f) < 0.02f;
    for (const PlacedGlyph& g : placed_) {
        UiQuad q;
        auto toWorld = [&](float x, float y) { return Vector2(world * Vector4(x, y, 0, 1)); };
        if (pixelExact) {
            const Vector2 topLeft = toWorld(g.box.x, g.box.YMax());
            // One corner is snapped and the others follow at a whole width and height; rounding
            // each corner by itself would let a glyph's size vary with its position.
            const Vector2 snapped(std::round(topLeft.x), std::round(topLeft.y));
            const float w = std::round(g.box.width * scale), h = std::round(g.box.height * scale);
            q.corners[0] = {snapped.x, snapped.y - h};
            q.corners[1] = snapped;
            q.corners[2] = {snapped.x + w, snapped.y};
            q.corners[3] = {snapped.x + w, snapped.y - h};
        } else {
            q.corners[0] = toWorld(g.box.x, g.box.y);
            q.corners[1] = toWorld(g.box.x, g.box.YMax());
            q.corners[2] = toWorld(g.box.XMax(), g.box.YMax());
            q.corners[3] = toWorld(g.box.XMax(), g.box.y);
        }
        // Atlas rows run downwards: the glyph's top edge is at uv.y.
        q.uv[0] = {g.uv.x, g.uv.YMax()};
        q.uv[1] = {g.uv.x, g.uv.y};
        q.uv[2] = {g.uv.XMax(), g.uv.y};
        q.uv[3] = {g.uv.XMax(), g.uv.YMax()};
        for (Color32& col : q.colors)
            col = c;
        q.content = UiContent::Glyph;
        out.AddQuad(q);
    }
}

} // namespace jm
