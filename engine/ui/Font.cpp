/*
 * Opens font files through FreeType and turns characters into metrics, kerning and atlas glyphs.
 * The FreeType library and the glyph atlas are shared by all fonts, while each font owns its face
 * and its caches. A glyph request first compares the atlas generation with the one its cache was
 * built for, then selects the size, renders, packs the bitmap and caches the result. A FreeType
 * face has one active size at a time, so code that reads sized data from it calls SetSize first.
 */
#include "engine/ui/Font.h"

#include "engine/core/Log.h"

#include <ft2build.h>
#include FT_FREETYPE_H

#include <array>

namespace jm {
namespace {

// The lambda runs once and its result is kept even when it is null, so a failed start is logged
// once and later loads simply return null.
FT_Library Library() {
    static FT_Library library = [] {
        FT_Library lib = nullptr;
        if (FT_Init_FreeType(&lib) != 0) {
            Log::Warning("ui: FreeType could not start; text will not be drawn");
            return static_cast<FT_Library>(nullptr);
        }
        return lib;
    }();
    return library;
}

constexpr int MaxPixelSize = 512; // larger requests are drawn from this size, scaled

} // namespace

struct Font::Impl {
    FT_Face face = nullptr;
    std::string path;
    // Also closes the face when Load gives up after opening it, as it does for a font that is not
    // scalable.
    ~Impl() {
        if (face) FT_Done_Face(face);
    }
};

// Defined here because destroying the unique_ptr needs the complete Impl.
Font::~Font() = default;

GlyphAtlas& Font::Atlas() {
    static GlyphAtlas atlas(1024, 1024);
    return atlas;
}

std::shared_ptr<Font> Font::Load(const std::string& path) {
    FT_Library lib = Library();
    if (!lib) return nullptr;
    auto impl = std::make_unique<Impl>();
    impl->path = path;
    if (FT_New_Face(lib, path.c_str(), 0, &impl->face) != 0) {
        // Keeps the destructor of Impl from closing a face that never opened.
        impl->face = nullptr;
        Log::Warning("ui: cannot load font %s", path.c_str());
        return nullptr;
    }
    if (!FT_IS_SCALABLE(impl->face)) {
        Log::Warning("ui: font %s is not scalable", path.c_str());
        return nullptr;
    }
    std::shared_ptr<Font> font(new Font());
    font->impl_ = std::move(impl);
    return font;
}

std::shared_ptr<Font> Font::Default(FontWeight weight) {
    static std::array<std::shared_ptr<Font>, 3> fonts;
    // Kept apart from the result, so a missing file is neither looked up nor logged again on the
    // next call.
    static std::array<bool, 3> tried{};
    const auto i = static_cast<std::size_t>(weight);
    if (!tried[i]) {
        tried[i] = true;
        static const char* names[] = {"Comfortaa-Light.ttf", "Comfortaa-Regular.ttf", "Comfortaa-Bold.ttf"};
        fonts[i] = Load(std::string("/usr/share/fonts/truetype/comfortaa/") + names[i]);
    }
    return fonts[i];
}

// Skips FreeType when the size is already active. On failure currentSize_ stays as it was, so the
// next request tries again.
bool Font::SetSize(int pixelSize) {
    if (currentSize_ == pixelSize) return true;
    if (FT_Set_Pixel_Sizes(impl_->face, 0, static_cast<FT_UInt>(pixelSize)) != 0) return false;
    currentSize_ = pixelSize;
    return true;
}

Font::Metrics Font::GetMetrics(int pixelSize) {
    pixelSize = std::clamp(pixelSize, 1, MaxPixelSize);
    if (auto it = metrics_.find(pixelSize); it != metrics_.end()) return it->second;
    Metrics m;
    if (SetSize(pixelSize)) {
        // FreeType gives these in 1/64 pixel: a stored ascender of 1216 is 19 pixels.
        const FT_Size_Metrics& sm = impl_->face->size->metrics;
        m.ascender = static_cast<float>(sm.ascender) / 64.0f;
        m.descender = static_cast<float>(sm.descender) / 64.0f;
        m.lineHeight = static_cast<float>(sm.height) / 64.0f;
    }
    metrics_[pixelSize] = m;
    return m;
}

const Font::Glyph* Font::GetGlyph(std::uint32_t codepoint, int pixelSize) {
    pixelSize = std::clamp(pixelSize, 1, MaxPixelSize);
    GlyphAtlas& atlas = Atlas();
    // A cleared atlas makes each cached uv stale. Dropping the cache here also ends the life of
    // the Glyph pointers handed out before.
    if (atlasGeneration_ != atlas.Generation()) {
        glyphs_.clear();
        atlasGeneration_ = atlas.Generation();
    }
    // The size fills the low 16 bits, which the clamp to 512 guarantees it fits, and the code
    // point sits above: U+0041 at 32 pixels gives 0x410020.
    const std::uint64_t key =
        (static_cast<std::uint64_t>(codepoint) << 16) | static_cast<std::uint64_t>(pixelSize);
    if (auto it = glyphs_.find(key); it != glyphs_.end()) return &it->second;
    if (!SetSize(pixelSize)) return nullptr;
    FT_Face face = impl_->face;
    // Light hinting: shapes kept true to the design, baseline and x-height snapped to pixels.
    if (FT_Load_Char(face, codepoint, FT_LOAD_RENDER | FT_LOAD_TARGET_LIGHT) != 0 &&
        FT_Load_Char(face, 0xFFFD, FT_LOAD_RENDER | FT_LOAD_TARGET_LIGHT) != 0)
        return nullptr;
    // The slot belongs to the face and the next load overwrites it, so what is needed is copied
    // out now.
    const FT_GlyphSlot slot = face->glyph;
    const FT_Bitmap& bm = slot->bitmap;
    Glyph g;
    g.advance = static_cast<float>(slot->advance.x) / 64.0f;
    g.width = static_cast<int>(bm.width);
    g.height = static_cast<int>(bm.rows);
    g.left = slot->bitmap_left;
    g.top = slot->bitmap_top;
    // A space has no bitmap: it takes no atlas room but is still cached for its advance.
    if (g.width > 0 && g.height > 0) {
        if (bm.pixel_mode != FT_PIXEL_MODE_GRAY) return nullptr;
        int x = 0, y = 0;
        // Nothing is cached on failure, so the same request succeeds once the atlas has been
        // cleared and has room.
        if (!atlas.Allocate(g.width, g.height, x, y)) return nullptr;
        atlas.Write(x, y, g.width, g.height, bm.buffer, bm.pitch);
        const float w = static_cast<float>(atlas.Width()), h = static_cast<float>(atlas.Height());
        g.uv = {x / w, y / h, g.width / w, g.height / h};
    }
    // Pointers to unordered_map elements survive later insertions, so the result stays valid until
    // the cache is cleared.
    return &(glyphs_[key] = g);
}

float Font::Kerning(std::uint32_t left, std::uint32_t right, int pixelSize) {
    FT_Face face = impl_->face;
    if (!FT_HAS_KERNING(face) || !SetSize(std::clamp(pixelSize, 1, MaxPixelSize))) return 0;
    FT_Vector k{};
    if (FT_Get_Kerning(face, FT_Get_Char_Index(face, left), FT_Get_Char_Index(face, right),
                       FT_KERNING_DEFAULT, &k) != 0)
        return 0;
    return static_cast<float>(k.x) / 64.0f;
}

// Requires i < s.size(). The lead byte tells how many continuation bytes follow, each adding six
// bits: C3 A9 starts with 3, then (3 << 6) | 0x29 gives U+00E9.
std::uint32_t Font::NextCodepoint(std::string_view s, std::size_t& i) {
    const auto c0 = static_cast<unsigned char>(s[i++]);
    if (c0 < 0x80) return c0;
    int extra = 0;
    std::uint32_t cp = 0;
    if ((c0 & 0xE0) == 0xC0)
        extra = 1, cp = c0 & 0x1F;
    else if ((c0 & 0xF0) == 0xE0)
        extra = 2, cp = c0 & 0x0F;
    else if ((c0 & 0xF8) == 0xF0)
        extra = 3, cp = c0 & 0x07;
    else
        return 0xFFFD;
    for (int k = 0; k < extra; ++k) {
        // The byte that breaks the sequence is not consumed, so C3 41 reads as U+FFFD followed by
        // 'A'.
        if (i >= s.size() || (static_cast<unsigned char>(s[i]) & 0xC0) != 0x80) return 0xFFFD;
        cp = (cp << 6) | (static_cast<unsigned char>(s[i++]) & 0x3F);
    }
    return cp;
}

} // namespace jm
