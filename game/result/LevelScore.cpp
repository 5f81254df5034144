/*
 * Turns two pictures into a star rating in separate steps: count matching pixels, turn the counts
 * into a raw score, lift it to the shown percentage, and grade that. The functions keep no state,
 * so the caller passes each result on to the next.
 */
#include "game/result/LevelScore.h"

#include <algorithm>
#include <bit>
#include <cstring>

namespace jm::score {

namespace {

// The red, green and blue bytes of a Color32 read as one 32-bit word, and its alpha byte.
constexpr std::uint32_t ColourMask = std::endian::native == std::endian::little ? 0x00FFFFFFu : 0xFFFFFF00u;
constexpr std::uint32_t AlphaMask = ~ColourMask;
static_assert(sizeof(Color32) == 4, "Color32 must be four bytes");

} // namespace

// Works without branches, adding 0 or 1 per pixel. memcpy loads each word without alignment or
// aliasing trouble.
PixelCounts ComparePixels(std::span<const Color32> result, std::span<const Color32> example) {
    const std::size_t n = std::min(result.size(), example.size());
    const unsigned char* a = reinterpret_cast<const unsigned char*>(result.data());
    const unsigned char* b = reinterpret_cast<const unsigned char*>(example.data());
    std::uint32_t counted = 0, same = 0;
    for (std::size_t i = 0; i < n; ++i) {
        std::uint32_t x, y;
        std::memcpy(&x, a + 4 * i, 4);
        std::memcpy(&y, b + 4 * i, 4);
        const std::uint32_t opaque = (y & AlphaMask) != 0;
        counted += opaque;
        // XOR leaves zero colour bits only where all three bytes agree; the mask drops alpha, so a
        // transparent result pixel can still match.
        same += opaque & static_cast<std::uint32_t>(((x ^ y) & ColourMask) == 0);
    }
    return {same, counted - same};
}

PixelCounts ComparePixelsBytewise(std::span<const Color32> result, std::span<const Color32> example) {
    const std::size_t n = std::min(result.size(), example.size());
    PixelCounts counts;
    for (std::size_t i = 0; i < n; ++i) {
        const Color32& e = example[i];
        if (e.a == 0) continue;
        const Color32& r = result[i];
        if (r.r == e.r && r.g == e.g && r.b == e.b)
            ++counts.same;
        else
            ++counts.diff;
    }
    return counts;
}

int RawScore(float same, float diff, int persentageError) {
    // NOTE: kept as separate float statements; folding them changes results such as 40.999996.
    const float counted = same + diff;
    // With 4 same and 6 differing, m rounds to 60.000004 and s to 39.999996; an added 1 gives
    // 40.999996, which truncates to 40. Zero counted pixels would make this 0/0.
    const float q = diff / counted;
    const float m = q * 100.0f;
    const float s = 100.0f - m;
    const float r = s + static_cast<float>(persentageError);
    return static_cast<int>(r);
}

int ShownPercent(int raw) {
    // 30 stays 30 but 31 becomes 71, so 31 to 70 are never returned; raw 60 already reaches 100.
    if (raw < 31) return raw;
    return std::min(raw + 40, 100);
}

// Applied to ShownPercent's result, raw 30 earns one star, 31 to 35 two, and 36 three.
int StarsForPercent(int percent) {
    if (percent <= 50) return 1;
    if (percent <= 75) return 2;
    return 3;
}

} // namespace jm::score
