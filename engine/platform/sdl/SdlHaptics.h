#pragma once
// Haptics over SDL: rumble on the first game controller that can rumble, else on the first haptic
// device with rumble support. With neither, HasVibrator() is false and calls do nothing.
// Patterns are played by Update(), which the application calls once per frame.

#include "engine/platform/Haptics.h"

#include <cstdint>
#include <vector>

struct _SDL_GameController;
struct _SDL_Haptic;

namespace jm {

class SdlHaptics final : public Haptics {
public:
    SdlHaptics();
    ~SdlHaptics() override;
    SdlHaptics(const SdlHaptics&) = delete;
    SdlHaptics& operator=(const SdlHaptics&) = delete;

#if defined(__EMSCRIPTEN__)
    bool HasVibrator() const override {
        return true;
    } // navigator.vibrate, where the browser has it
#else
    bool HasVibrator() const override {
        return controller_ || haptic_;
    }
#endif
    void Vibrate(std::int64_t milliseconds) override;
    void Vibrate(std::span<const std::int64_t> pattern, int repeat) override;
    void Cancel() override;

    // Steps a pattern in progress; `nowMs` is SDL_GetTicks64().
    void Update(std::uint64_t nowMs);
    // Device hot-plug: the application forwards SDL's controller events.
    void OnControllerAdded(int deviceIndex);
    void OnControllerRemoved(int instanceId);

private:
    void Open();
    void Close();
    void Rumble(std::int64_t milliseconds);

    _SDL_GameController* controller_ = nullptr;
    _SDL_Haptic* haptic_ = nullptr;
    std::vector<std::int64_t> pattern_;
    int repeat_ = -1;
    std::size_t step_ = 0;
    std::uint64_t stepEnds_ = 0;
    bool playing_ = false;
};

} // namespace jm
