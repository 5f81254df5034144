/*
 * Plays single vibrations at once and patterns step by step. Vibrate only stores a pattern; Update
 * then starts each pulse through Rumble, so a pattern advances only while Update is called. Open
 * chooses the output device, and the hot-plug handlers replace it as controllers come and go.
 */
#include "engine/platform/sdl/SdlHaptics.h"

#include "engine/core/Log.h"

#include <SDL.h>
#if defined(__EMSCRIPTEN__)
#include "engine/platform/sdl/WebPage.h"
#endif
#include <algorithm>

namespace jm {

SdlHaptics::SdlHaptics() {
    if (SDL_InitSubSystem(SDL_INIT_GAMECONTROLLER | SDL_INIT_HAPTIC) != 0) {
        Log::Info("platform: no controller or haptic support (%s)", SDL_GetError());
        return;
    }
    Open();
}

SdlHaptics::~SdlHaptics() {
    Close();
    if (SDL_WasInit(SDL_INIT_GAMECONTROLLER | SDL_INIT_HAPTIC))
        SDL_QuitSubSystem(SDL_INIT_GAMECONTROLLER | SDL_INIT_HAPTIC);
}

// Runs at start and again when the controller in use is removed. Haptic devices are tried only
// when no controller was found, and one that is already open is kept.
void SdlHaptics::Open() {
    if (!SDL_WasInit(SDL_INIT_GAMECONTROLLER)) return;
    for (int i = 0; i < SDL_NumJoysticks() && !controller_; ++i)
        OnControllerAdded(i);
    if (controller_) return;
    for (int i = 0; i < SDL_NumHaptics() && !haptic_; ++i) {
        SDL_Haptic* h = SDL_HapticOpen(i);
        if (!h) continue;
        if (SDL_HapticRumbleSupported(h) == SDL_TRUE && SDL_HapticRumbleInit(h) == 0) {
            haptic_ = h;
            Log::Info("platform: vibration on haptic device %s", SDL_HapticName(i));
        } else {
            SDL_HapticClose(h);
        }
    }
}

void SdlHaptics::Close() {
    if (controller_) SDL_GameControllerClose(controller_);
    if (haptic_) SDL_HapticClose(haptic_);
    controller_ = nullptr;
    haptic_ = nullptr;
}

void SdlHaptics::OnControllerAdded(int deviceIndex) {
    if (controller_ || !SDL_IsGameController(deviceIndex)) return;
    SDL_GameController* c = SDL_GameControllerOpen(deviceIndex);
    if (!c) return;
    // Controllers without rumble are closed again, so a non-null controller_ can be relied on to
    // have it.
    if (SDL_GameControllerHasRumble(c) == SDL_TRUE) {
        controller_ = c;
        Log::Info("platform: vibration on controller %s", SDL_GameControllerName(c));
    } else {
        SDL_GameControllerClose(c);
    }
}

void SdlHaptics::OnControllerRemoved(int instanceId) {
    if (!controller_) return;
    SDL_Joystick* j = SDL_GameControllerGetJoystick(controller_);
    // SDL reports a removal by instance id, not by the device index that opened the controller.
    // Another controller leaving changes nothing.
    if (j && SDL_JoystickInstanceID(j) == instanceId) {
        SDL_GameControllerClose(controller_);
        controller_ = nullptr;
        Open();
    }
}

void SdlHaptics::Rumble(std::int64_t milliseconds) {
    // Clamped before the cast: a negative length would wrap to a huge unsigned one. The longest
    // single rumble is one minute.
    const Uint32 ms = static_cast<Uint32>(std::clamp<std::int64_t>(milliseconds, 0, 60000));
    if (ms == 0) return;
#if defined(__EMSCRIPTEN__)
    web::Vibrate(static_cast<int>(ms));
    return;
#endif
    // 0xC000 of 0xFFFF is about 0.75, so both kinds of device run at the same relative strength.
    if (controller_)
        SDL_GameControllerRumble(controller_, 0xC000, 0xC000, ms);
    else if (haptic_)
        SDL_HapticRumblePlay(haptic_, 0.75f, ms);
}

void SdlHaptics::Vibrate(std::int64_t milliseconds) {
    // Stops a pattern in progress, or its next pulse would replace this vibration.
    playing_ = false;
    Rumble(milliseconds);
}

void SdlHaptics::Vibrate(std::span<const std::int64_t> pattern, int repeat) {
    Cancel();
    if (pattern.empty()) return;
    pattern_.assign(pattern.begin(), pattern.end());
    // An index outside the pattern means play once: with three entries, 3 becomes -1, while 1
    // loops over entries 1 and 2.
    repeat_ = repeat >= 0 && repeat < static_cast<int>(pattern_.size()) ? repeat : -1;
    step_ = 0;
    // Entry 0 is a wait before the first pulse. {200, 100, 50} started at 1000 ms is silent until
    // 1200, rumbles until 1300 and pauses until 1350.
    stepEnds_ = SDL_GetTicks64() + static_cast<std::uint64_t>(std::max<std::int64_t>(pattern_[0], 0));
    playing_ = true;
}

void SdlHaptics::Cancel() {
    playing_ = false;
#if defined(__EMSCRIPTEN__)
    web::Vibrate(0);
#endif
    if (controller_)
        SDL_GameControllerRumble(controller_, 0, 0, 0);
    else if (haptic_)
        SDL_HapticRumbleStop(haptic_);
}

void SdlHaptics::Update(std::uint64_t nowMs) {
    // After a long stall (a paused app) the pattern carries on from now rather than catching up.
    if (playing_ && nowMs > stepEnds_ + 1000) stepEnds_ = nowMs;
    // Steps past every segment that has ended; segment i is "on" when i is odd.
    while (playing_ && nowMs >= stepEnds_) {
        ++step_;
        if (step_ >= pattern_.size()) {
            if (repeat_ < 0) {
                playing_ = false;
                return;
            }
            // On or off goes by the index, so a loop back to entry 1 begins with a pulse.
            step_ = static_cast<std::size_t>(repeat_);
        }
        const std::int64_t length = std::max<std::int64_t>(pattern_[step_], 0);
        if (step_ % 2 == 1) Rumble(length);
        // Counts from the planned end, not from nowMs, so late frames do not add up: an end at
        // 1200 seen at 1210 still puts the next at 1300.
        stepEnds_ += static_cast<std::uint64_t>(length);
        if (length == 0 && repeat_ >= 0 &&
            std::all_of(pattern_.begin() + repeat_, pattern_.end(), [](std::int64_t d) { return d <= 0; })) {
            playing_ = false; // a loop of zero-length steps would never end
        }
    }
}

} // namespace jm
