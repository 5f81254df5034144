#pragma once
// Easing curves for tweens: progress in 0..1 mapped to an eased factor (0 at the start, 1 at the end;
// the Back and Elastic curves overshoot in between).

namespace jm {

enum class Ease {
    Linear,
    InSine,
    OutSine,
    InOutSine,
    InQuad,
    OutQuad,
    InOutQuad,
    InCubic,
    OutCubic,
    InOutCubic,
    InQuart,
    OutQuart,
    InOutQuart,
    InExpo,
    OutExpo,
    InOutExpo,
    InBack,
    OutBack,
    InOutBack,
    InElastic,
    OutElastic,
    InBounce,
    OutBounce,
    InOutBounce,
};

// The ease of every tween that does not choose one (sequences: Linear).
inline constexpr Ease DefaultEase = Ease::OutQuad;

// The eased factor for `progress`; progress is clamped to 0..1 and the ends map exactly to 0 and 1.
float EvaluateEase(Ease ease, float progress);

} // namespace jm
