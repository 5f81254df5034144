#pragma once
// Scoring a finished picture against the level's example: the pixels where the example is opaque
// are counted, a pixel matches when its red, green and blue bytes equal the example's (alpha is not
// compared), and the share of differing pixels gives the score in percentage points.
//
// The score arithmetic is done in 32-bit floats, each step rounded on its own, in a fixed order, so
// that the same counts always give the same score (6 of 10 differing gives 40.999996, not 41).

#include "engine/math/Math.h"

#include <cstdint>
#include <span>

namespace jm {

struct PixelCounts {
    std::uint32_t same = 0; // opaque example pixels whose colour the result matches
    std::uint32_t diff = 0; // opaque example pixels whose colour the result misses
    std::uint32_t Counted() const { return same + diff; }
};

namespace score {

// Counts over min(result, example) pixels, index by index. Written over 32-bit words so the
// compiler vectorises it: a 1080 x 1080 picture takes well under a millisecond.
PixelCounts ComparePixels(std::span<const Color32> result, std::span<const Color32> example);
// The same count with one byte comparison after another: the reference the fast count must equal.
PixelCounts ComparePixelsBytewise(std::span<const Color32> result, std::span<const Color32> example);

// truncate(100 - diff / counted * 100 + persentageError), each step in float. Needs counted > 0.
int RawScore(float same, float diff, int persentageError);
// The shown score: raw up to 30 as it is, 31 or more lifted by 40, at most 100.
int ShownPercent(int raw);
// 1 star up to 50, 2 up to 75, 3 from 76.
int StarsForPercent(int percent);

} // namespace score
} // namespace jm
