#pragma once
// A TrueType font through FreeType. Glyphs are rasterised at the exact whole pixel size they are
// shown at (a text scaled on screen asks for its new size), cached per size in the shared glyph
// atlas: text is as crisp as the font's own rasteriser makes it, at any scale. The game's font is
// Comfortaa from the system's fonts-comfortaa package.

#include "engine/ui/GlyphAtlas.h"
#include "engine/ui/UiRect.h"

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>

namespace jm {

enum class FontWeight { Light, Regular, Bold };

class Font {
public:
    struct Glyph {
        float advance = 0;         // pixels
        int width = 0, height = 0; // bitmap size, pixels
        int left = 0, top = 0;     // bitmap offset from the pen: right, and up from the baseline
        UiRect uv;                 // in the atlas; v grows downwards (row 0 on top)
    };
    struct Metrics {
        float ascender = 0, descender = 0, lineHeight = 0; // pixels; descender is negative
    };

    ~Font();
    Font(const Font&) = delete;
    Font& operator=(const Font&) = delete;

    // Loads a font file; null (logged "ui: ...") when it cannot be read.
    static std::shared_ptr<Font> Load(const std::string& path);
    // Comfortaa in the given weight, loaded once; null (logged) when the package is missing.
    static std::shared_ptr<Font> Default(FontWeight weight = FontWeight::Bold);
    // The atlas that holds every font's glyphs.
    static GlyphAtlas& Atlas();

    // The glyph of a code point at a pixel size, rasterised on first use; null when the atlas is
    // full (the caller rebuilds after Atlas().Clear()).
    const Glyph* GetGlyph(std::uint32_t codepoint, int pixelSize);
    Metrics GetMetrics(int pixelSize);
    // Kerning between two code points, pixels (0 for fonts without a kerning table).
    float Kerning(std::uint32_t left, std::uint32_t right, int pixelSize);

    // Decodes one UTF-8 code point at `i`, advancing it; bad bytes read as U+FFFD.
    static std::uint32_t NextCodepoint(std::string_view text, std::size_t& i);

private:
    Font() = default;
    bool SetSize(int pixelSize);

    struct Impl;
    std::unique_ptr<Impl> impl_;
    std::unordered_map<std::uint64_t, Glyph> glyphs_;
    std::unordered_map<int, Metrics> metrics_;
    std::uint64_t atlasGeneration_ = 0;
    int currentSize_ = 0;
};

} // namespace jm
