#pragma once
// The platform contract: what every backend (engine/platform/sdl/ today, a browser backend beside it)
// gives the game, and how it drives the frames.
//
// A backend's RunApplication opens the window and GL context (or the headless one), makes the scene
// and its RenderSystem, installs the data folder and the haptics service, calls `build` once, then
// runs one frame per tick until the run ends: from its own loop on the desktop, from the browser's
// main-loop callback (emscripten_set_main_loop) in a page. Nothing blocks between frames except the
// backend's pacing. One tick:
//   1. platform events: pointer and touch as one stream (PointerListener), focus and minimise as
//      application pause, quit, window size (Screen follows the drawable size);
//   2. scene.RunFrame(dt), whose render phase ends in the present;
//   3. pacing (vsync, the frame limiter, or sleeping until something needs a frame).
// When the run ends: the screenshot (if asked), the scene's ApplicationQuit, the kept objects in
// reverse order, then the scene.

#include "engine/core/Scene.h"
#include "engine/math/Math.h"

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace jm {

class Haptics;
class RenderSystem;

struct AppConfig {
    std::string title = "Jelly Mould";
    int width = 540; // window size in window units (portrait); shrunk to fit the display
    int height = 960;
    bool headless = false;
    std::optional<long> frames;       // quit after this many frames
    std::optional<float> fixedDt;     // every frame counts this many seconds
    int drawEvery = 1;                // headless: draw the screen on every Nth frame only
    std::filesystem::path screenshot; // write the last frame here as PNG
    std::filesystem::path contentDir; // where content/ is (shaders are read from its shaders/ folder)
    std::filesystem::path dataDir;    // overrides the persistent data folder
    int antiAliasing = 4;     // most multisampling of the window (1 = off); the quality tier may ask less
    std::string quality;      // "low", "medium", "high", "auto"; empty: the saved preference, else auto
    int targetFrameRate = 60; // the frame limiter's rate when vsync does not hold it
};

// Pointer identifiers: mouse buttons are negative (left -1, right -2, middle -3); touches are
// 0, 1, 2, ... (the lowest number free when the finger goes down). Positions are pixels of the
// drawable, origin at the bottom-left, y up (the same as Camera screen positions).
namespace PointerId {
constexpr int MouseLeft = -1;
constexpr int MouseRight = -2;
constexpr int MouseMiddle = -3;
} // namespace PointerId

// A consumer of pointer events (the UI canvas, the world's pointer dispatcher). Listeners are asked
// in the order they were added: the first whose `down` returns true owns that press, and its moves
// and release go to that listener only; a press nobody takes goes nowhere. Moves of a pointer that
// is not pressed (the mouse hovering) go to every listener. Handlers may be empty.
struct PointerListener {
    std::function<bool(int pointerId, const Vector2& position)> down;
    std::function<void(int pointerId, const Vector2& position)> move;
    std::function<void(int pointerId, const Vector2& position)> up;
};

// What the scene builder can reach of the running application.
class Platform {
public:
    virtual ~Platform() = default;

    virtual RenderSystem& Renderer() = 0;
    virtual void AddPointerListener(PointerListener listener) = 0;
    // True while this pointer is pressed; its latest position in `position`.
    virtual bool IsPointerPressed(int pointerId, Vector2* position = nullptr) const = 0;
    virtual Haptics& GetHaptics() = 0;
    virtual bool Headless() const = 0;
    // Ends the loop after the current frame (the scene then gets ApplicationQuit).
    virtual void RequestQuit() = 0;
    // The code RunApplication returns once the loop ends (0 unless set; a failed screenshot wins).
    virtual void SetExitCode(int code) = 0;

    enum class PointerPhase { Down, Move, Up };
    // Queues a pointer event as if a device had sent it (a scripted player): it joins the stream with
    // the next frame's platform events, after the device's own, in the order queued, and reaches the
    // listeners exactly like a touch or a click (position in drawable pixels, origin lower left).
    virtual void QueuePointerEvent(int pointerId, PointerPhase phase, const Vector2& position) = 0;
    virtual void SetWindowTitle(const std::string& title) = 0;
    // In a window the loop draws only while something changes (FramePacing) and sleeps otherwise.
    // A wake source tells it about changes it cannot see in the scene's renderers: it returns the
    // seconds until it needs a frame (0: now, infinity: not of itself). Asked after every frame.
    virtual void AddWakeSource(std::function<double()> source) = 0;

    // Keeps an object alive for the run (a physics world, the canvas, services): owned objects are
    // destroyed in reverse order after the scene's ApplicationQuit and before the scene itself.
    template <typename T> T& Keep(std::unique_ptr<T> object) {
        T& ref = *object;
        KeepErased(std::shared_ptr<void>(std::move(object)));
        return ref;
    }

protected:
    virtual void KeepErased(std::shared_ptr<void> object) = 0;
};

// Opens the window (or the headless context), installs the data folder and the haptics service,
// calls `build` once, runs the frame loop until quit or `frames`, writes the screenshot and tears
// the scene down. Returns the process exit code: 0 normally, 1 when the screenshot cannot be
// written, 2 when there is no display (without --headless) or no GL context (one line on stderr).
int RunApplication(const AppConfig& config, std::function<void(Scene&, Platform&)> build);

} // namespace jm
