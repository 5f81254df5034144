#include "engine/platform/sdl/Application.h"

#include "engine/core/Log.h"
#include "engine/image/Png.h"
#include "engine/platform/BackKey.h"
#include "engine/platform/DataFolder.h"
#include "engine/platform/FramePacing.h"
#include "engine/platform/OpenUrl.h"
#include "engine/platform/Preferences.h"
#include "engine/platform/sdl/QuitSignals.h"
#include "engine/platform/sdl/SdlGL.h"
#include "engine/platform/sdl/SdlHaptics.h"
#include "engine/render/Graphics.h"
#include "engine/render/RenderQuality.h"
#include "engine/render/RenderSystem.h"
#include "engine/render/Screen.h"
#include "engine/render/Shader.h"

#include <SDL.h>
#if defined(__EMSCRIPTEN__)
#include "engine/platform/sdl/WebPage.h"

#include <emscripten.h>
#endif
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <map>
#include <string>
#include <vector>

namespace jm {

std::filesystem::path SdlPrefPath() {
    char* raw = SDL_GetPrefPath("", "jellymould");
    if (!raw) return {};
    std::string path(raw);
    SDL_free(raw);
    while (path.size() > 1 && (path.back() == '/' || path.back() == '\\'))
        path.pop_back();
    return path;
}

namespace {

class SdlPlatform final : public Platform {
public:
    SdlPlatform(const AppConfig& config, Scene& scene, RenderSystem& renderer, sdl::GLWindow& window)
        : config_(config), scene_(scene), renderer_(renderer), window_(window) {}

    RenderSystem& Renderer() override { return renderer_; }
    void AddPointerListener(PointerListener listener) override { listeners_.push_back(std::move(listener)); }
    bool IsPointerPressed(int id, Vector2* position) const override {
        auto it = presses_.find(id);
        if (it == presses_.end()) return false;
        if (position) *position = it->second.position;
        return true;
    }
    Haptics& GetHaptics() override {
        return haptics_ ? static_cast<Haptics&>(*haptics_) : Haptics::Current();
    }
    bool Headless() const override { return config_.headless; }
    void RequestQuit() override { quit_ = true; }
    void SetExitCode(int code) override { exitCode_ = code; }
    void QueuePointerEvent(int pointerId, PointerPhase phase, const Vector2& position) override {
        queued_.push_back({pointerId, phase, position});
    }
    void SetWindowTitle(const std::string& title) override {
        SDL_SetWindowTitle(window_.window, title.c_str());
    }
    void AddWakeSource(std::function<double()> source) override { wakeSources_.push_back(std::move(source)); }

    // The loop in three steps, so that a browser can run one frame per callback:
    // Begin builds the scene, Frame runs one frame (false once the loop is over), Finish writes
    // the screenshot and returns the exit code. Run does all three.
    void Begin(std::function<void(Scene&, Platform&)>& build);
    bool Frame();
    int Finish();
    int Run(std::function<void(Scene&, Platform&)>& build);
    long FramesRun() const { return frame_; }
    // The page is going away or out of sight (the browser may never run another frame): the
    // scene gets its pause at once, so that the record is saved now, not at a next frame.
    void PageHidden() {
        if (paused_) return;
        SetPaused(true);
        SetPaused(false);
    }
    void ReleaseKept() {
        while (!kept_.empty())
            kept_.pop_back();
    }
    void StartHaptics() {
        if (config_.headless) return;
        haptics_ = std::make_unique<SdlHaptics>();
        Haptics::Install(haptics_.get());
    }
    void StopHaptics() {
        if (Haptics* current = &Haptics::Current(); current == haptics_.get()) Haptics::Install(nullptr);
        haptics_.reset();
    }

protected:
    void KeepErased(std::shared_ptr<void> object) override { kept_.push_back(std::move(object)); }

private:
    struct Press {
        int listener = -1; // owner, -1 when nobody took it
        Vector2 position{0.0f};
    };

    // Handles every pending event (and queued pointer event); true when there was any.
    bool PumpEvents();
    double SecondsUntilWake() const;
    // In a window: whether this frame is drawn, run without drawing, or skipped to sleep.
    FrameAction Pace(bool events);
    void HandleWindowEvent(const SDL_WindowEvent& e);
    void UpdateScreenSize();
    void SetPaused(bool paused);
    Vector2 MousePosition(int x, int y) const;
    Vector2 TouchPosition(float x, float y) const;
    void PointerDown(int id, const Vector2& p);
    void PointerMove(int id, const Vector2& p);
    void PointerUp(int id, const Vector2& p);
    int TouchSlot(SDL_FingerID finger, bool create);
    void SetUpVsync();
    void LimitFrame();

    Image shot_;               // the last frame, when a screenshot is wanted
    bool captureNext_ = false; // read the next presented frame into shot_
    double frequency_ = 1.0;   // performance counter ticks per second
    std::uint64_t last_ = 0;   // the counter at the start of the previous frame
    double frameStart_ = 0.0;  // seconds: when the frame limiter let the last frame start
    long frame_ = 0;           // frames run so far

    const AppConfig& config_;
    Scene& scene_;
    RenderSystem& renderer_;
    sdl::GLWindow& window_;
    std::vector<PointerListener> listeners_;
    std::map<int, Press> presses_;
    std::vector<std::pair<SDL_FingerID, int>> touches_; // finger -> pointer id
    std::vector<std::shared_ptr<void>> kept_;
    std::unique_ptr<SdlHaptics> haptics_;
    std::vector<std::function<double()>> wakeSources_;
    std::uint64_t lastChange_ = 0; // the counter when what the cameras draw last changed
    struct QueuedPointer {
        int id;
        PointerPhase phase;
        Vector2 position;
    };
    std::vector<QueuedPointer> queued_; // scripted pointer events for the next PumpEvents
    int exitCode_ = 0;
    bool quit_ = false;
    bool focusLost_ = false;
    bool minimised_ = false;
    bool background_ = false;
    bool paused_ = false;
    bool vsync_ = false;
    bool limiter_ = false;
    int shortFrames_ = 0;
    double period_ = 1.0 / 60.0;
    // JM_FRAME_TIMES=1: the mean time between drawn frames, logged every FrameTimesWindow of them
    // (where the GPU works on its own, as in a browser, the interval shows it and the work does not).
    static constexpr int FrameTimesWindow = 60;
    bool frameTimes_ = false;
    int timedFrames_ = 0;
    double timedSeconds_ = 0.0;
    double loopSeconds_ = 0.0;
    double longestLoop_ = 0.0; // the window's longest frame in the loop: a hitch shows here
};

Vector2 SdlPlatform::MousePosition(int x, int y) const {
    int ww = 1, wh = 1;
    SDL_GetWindowSize(window_.window, &ww, &wh);
    const float sx = static_cast<float>(Screen::Width()) / static_cast<float>(std::max(ww, 1));
    const float sy = static_cast<float>(Screen::Height()) / static_cast<float>(std::max(wh, 1));
    return {(static_cast<float>(x) + 0.5f) * sx, (static_cast<float>(wh - y) - 0.5f) * sy};
}

Vector2 SdlPlatform::TouchPosition(float x, float y) const {
    return {x * static_cast<float>(Screen::Width()), (1.0f - y) * static_cast<float>(Screen::Height())};
}

void SdlPlatform::PointerDown(int id, const Vector2& p) {
    if (presses_.count(id)) PointerUp(id, p); // a lost release: end the old press first
    Press press;
    press.position = p;
    for (std::size_t i = 0; i < listeners_.size(); ++i)
        if (listeners_[i].down && listeners_[i].down(id, p)) {
            press.listener = static_cast<int>(i);
            break;
        }
    presses_[id] = press;
}

void SdlPlatform::PointerMove(int id, const Vector2& p) {
    auto it = presses_.find(id);
    if (it == presses_.end()) {
        for (auto& l : listeners_)
            if (l.move) l.move(id, p);
        return;
    }
    it->second.position = p;
    if (it->second.listener >= 0 && listeners_[static_cast<std::size_t>(it->second.listener)].move)
        listeners_[static_cast<std::size_t>(it->second.listener)].move(id, p);
}

void SdlPlatform::PointerUp(int id, const Vector2& p) {
    auto it = presses_.find(id);
    if (it == presses_.end()) return;
    const int owner = it->second.listener;
    presses_.erase(it);
    if (owner >= 0 && listeners_[static_cast<std::size_t>(owner)].up)
        listeners_[static_cast<std::size_t>(owner)].up(id, p);
}

int SdlPlatform::TouchSlot(SDL_FingerID finger, bool create) {
    for (const auto& [f, id] : touches_)
        if (f == finger) return id;
    if (!create) return -100;
    int id = 0;
    while (std::any_of(touches_.begin(), touches_.end(), [id](const auto& t) { return t.second == id; }))
        ++id;
    touches_.emplace_back(finger, id);
    return id;
}

int MouseButtonId(Uint8 button) {
    switch (button) {
    case SDL_BUTTON_LEFT:
        return PointerId::MouseLeft;
    case SDL_BUTTON_RIGHT:
        return PointerId::MouseRight;
    case SDL_BUTTON_MIDDLE:
        return PointerId::MouseMiddle;
    default:
        return 0;
    }
}

void SdlPlatform::UpdateScreenSize() {
    int dw = 0, dh = 0, ww = 0, wh = 0;
    SDL_GL_GetDrawableSize(window_.window, &dw, &dh);
    SDL_GetWindowSize(window_.window, &ww, &wh);
    Screen::SetSize(dw, dh);
    Screen::SetPixelScale(ww > 0 ? static_cast<float>(dw) / static_cast<float>(ww) : 1.0f);
    float ddpi = 0;
    const int display = SDL_GetWindowDisplayIndex(window_.window);
    if (display >= 0 && SDL_GetDisplayDPI(display, &ddpi, nullptr, nullptr) == 0 && ddpi > 0)
        Screen::SetDpi(ddpi);
}

void SdlPlatform::SetPaused(bool paused) {
    if (paused == paused_) return;
    paused_ = paused;
    scene_.ApplicationPause(paused);
}

void SdlPlatform::HandleWindowEvent(const SDL_WindowEvent& e) {
    switch (e.event) {
    case SDL_WINDOWEVENT_FOCUS_LOST:
        focusLost_ = true;
        break;
    case SDL_WINDOWEVENT_FOCUS_GAINED:
        focusLost_ = false;
        break;
    case SDL_WINDOWEVENT_MINIMIZED:
    case SDL_WINDOWEVENT_HIDDEN:
        minimised_ = true;
        break;
    case SDL_WINDOWEVENT_RESTORED:
    case SDL_WINDOWEVENT_SHOWN:
    case SDL_WINDOWEVENT_MAXIMIZED:
        minimised_ = false;
        break;
    case SDL_WINDOWEVENT_CLOSE:
        quit_ = true;
        break;
    default:
        break;
    }
    UpdateScreenSize();
}

double SdlPlatform::SecondsUntilWake() const {
    double soonest = std::numeric_limits<double>::infinity();
    for (const auto& source : wakeSources_)
        soonest = std::min(soonest, source());
    return soonest;
}

bool SdlPlatform::PumpEvents() {
    if (QuitSignalPending() && !quit_) {
        Log::Info("platform: quitting on signal %d", QuitSignalNumber());
        quit_ = true;
    }
    SDL_Event e;
    bool any = false;
    while (SDL_PollEvent(&e)) {
        any = true;
        switch (e.type) {
        case SDL_QUIT:
        case SDL_APP_TERMINATING:
            quit_ = true;
            break;
        case SDL_APP_WILLENTERBACKGROUND:
            background_ = true;
            break;
        case SDL_APP_DIDENTERFOREGROUND:
            background_ = false;
            break;
        case SDL_WINDOWEVENT:
            HandleWindowEvent(e.window);
            break;
        case SDL_MOUSEBUTTONDOWN:
        case SDL_MOUSEBUTTONUP: {
            if (e.button.which == SDL_TOUCH_MOUSEID) break; // a touch SDL turned into a click
            const int id = MouseButtonId(e.button.button);
            if (!id) break;
            const Vector2 p = MousePosition(e.button.x, e.button.y);
            e.type == SDL_MOUSEBUTTONDOWN ? PointerDown(id, p) : PointerUp(id, p);
            break;
        }
        case SDL_MOUSEMOTION: {
            if (e.motion.which == SDL_TOUCH_MOUSEID) break;
            const Vector2 p = MousePosition(e.motion.x, e.motion.y);
            bool anyHeld = false;
            for (int id : {PointerId::MouseLeft, PointerId::MouseRight, PointerId::MouseMiddle})
                if (presses_.count(id)) {
                    PointerMove(id, p);
                    anyHeld = true;
                }
            if (!anyHeld) PointerMove(PointerId::MouseLeft, p); // hovering
            break;
        }
        case SDL_FINGERDOWN:
        case SDL_FINGERMOTION:
        case SDL_FINGERUP: {
            if (e.tfinger.touchId == SDL_MOUSE_TOUCHID) break; // a click SDL turned into a touch
            const Vector2 p = TouchPosition(e.tfinger.x, e.tfinger.y);
            if (e.type == SDL_FINGERDOWN) {
                PointerDown(TouchSlot(e.tfinger.fingerId, true), p);
            } else if (const int id = TouchSlot(e.tfinger.fingerId, false); id != -100) {
                if (e.type == SDL_FINGERMOTION) {
                    PointerMove(id, p);
                } else {
                    PointerUp(id, p);
                    std::erase_if(touches_, [&](const auto& t) { return t.first == e.tfinger.fingerId; });
                }
            }
            break;
        }
        case SDL_KEYDOWN:
            if (!e.key.repeat && (e.key.keysym.sym == SDLK_ESCAPE || e.key.keysym.sym == SDLK_AC_BACK))
                BackKey::Press();
            break;
        case SDL_CONTROLLERDEVICEADDED:
            if (haptics_) haptics_->OnControllerAdded(e.cdevice.which);
            break;
        case SDL_CONTROLLERDEVICEREMOVED:
            if (haptics_) haptics_->OnControllerRemoved(e.cdevice.which);
            break;
        default:
            break;
        }
    }
    std::vector<QueuedPointer> queued;
    queued.swap(queued_);
    any = any || !queued.empty(); // a scripted player's pointer counts as input
    for (const QueuedPointer& q : queued) {
        if (q.phase == PointerPhase::Down)
            PointerDown(q.id, q.position);
        else if (q.phase == PointerPhase::Move)
            PointerMove(q.id, q.position);
        else
            PointerUp(q.id, q.position);
    }
    SetPaused(focusLost_ || minimised_ || background_);
    return any;
}

FrameAction SdlPlatform::Pace(bool events) {
    const std::uint64_t now = SDL_GetPerformanceCounter();
    FramePacingInputs in;
    in.events = events;
    in.secondsSinceChange = static_cast<double>(now - lastChange_) / frequency_;
    in.tasksWaitForFrame = scene_.Coroutines().WaitsForFrame();
    in.secondsUntilTimer = scene_.Coroutines().SecondsUntilDue();
    in.secondsUntilWake = SecondsUntilWake();
    in.secondsSinceFrame = static_cast<double>(now - last_) / frequency_;
    const FramePacingDecision next = FramePacing::Decide(in);
#if !defined(__EMSCRIPTEN__)
    // The frame on screen stays; the next frame's time step spans the sleep. (The browser calls
    // once per animation frame and cannot be held here: there a skipped frame simply returns.)
    if (next.action == FrameAction::Sleep)
        SDL_WaitEventTimeout(nullptr, std::max(1, static_cast<int>(next.sleepSeconds * 1000.0)));
#endif
    return next.action;
}

void SdlPlatform::SetUpVsync() {
    SDL_DisplayMode mode;
    const int display = std::max(SDL_GetWindowDisplayIndex(window_.window), 0);
    const int rate =
        !config_.headless && SDL_GetCurrentDisplayMode(display, &mode) == 0 && mode.refresh_rate > 0
            ? mode.refresh_rate
            : config_.targetFrameRate;
    period_ = 1.0 / std::max(rate, 1);
    if (config_.headless) {
        SDL_GL_SetSwapInterval(0);
        vsync_ = false;
        limiter_ = !config_.fixedDt; // a fixed frame time runs as fast as it can
        return;
    }
    vsync_ = SDL_GL_SetSwapInterval(-1) == 0 || SDL_GL_SetSwapInterval(1) == 0;
    limiter_ = !vsync_;
    if (!vsync_) Log::Info("platform: no vsync here; frames are paced to %d per second", rate);
}

void SdlPlatform::LimitFrame() {
    auto seconds = [this] { return static_cast<double>(SDL_GetPerformanceCounter()) / frequency_; };
    const double now = seconds();
    if (vsync_ && !limiter_) {
        const double elapsed = now - frameStart_;
        frameStart_ = now;
        // A swap that does not wait (an occluded window, a driver that ignores the interval) shows
        // as frames far shorter than the refresh period: then the limiter takes over.
        shortFrames_ = elapsed < period_ * 0.5 ? shortFrames_ + 1 : 0;
        if (shortFrames_ >= 30) {
            limiter_ = true;
            Log::Info("platform: vsync does not hold the frame rate; pacing frames instead");
        }
        return;
    }
    if (!limiter_) return;
    frameStart_ = FramePacing::NextFrameStart(frameStart_, now, period_);
    for (double left = frameStart_ - now; left > 0.0; left = frameStart_ - seconds())
        if (left > 0.002) SDL_Delay(static_cast<Uint32>((left - 0.001) * 1000.0));
}

void SdlPlatform::Begin(std::function<void(Scene&, Platform&)>& build) {
    UpdateScreenSize();
    SetUpVsync();
    build(scene_, *this);
    renderer_.SetPresent([this] {
        if (captureNext_) shot_ = Graphics::ReadScreenPixels();
        SDL_GL_SwapWindow(window_.window);
    });
    frequency_ = static_cast<double>(SDL_GetPerformanceFrequency());
    last_ = SDL_GetPerformanceCounter();
    lastChange_ = last_;
    const char* times = std::getenv("JM_FRAME_TIMES");
    frameTimes_ = times && *times && std::string(times) != "0";
}

bool SdlPlatform::Frame() {
    if (quit_ || scene_.QuitRequested() || (config_.frames && frame_ >= *config_.frames)) return false;
    const bool events = PumpEvents();
    if (quit_) return false;
    if (minimised_ && !config_.headless) {
#if !defined(__EMSCRIPTEN__)
        SDL_WaitEventTimeout(nullptr, 100);
#endif
        last_ = SDL_GetPerformanceCounter();
        return true;
    }
    // Reproducible and offscreen runs draw every frame.
    const bool pacing = !config_.headless && !config_.fixedDt && !config_.frames;
    const FrameAction action = pacing ? Pace(events) : FrameAction::Draw;
    if (action == FrameAction::Sleep) return true;
    // A long headless run may draw only every Nth frame; the last frame of a counted run is drawn.
    const bool lastFrame = config_.frames && frame_ + 1 == *config_.frames;
    const bool thinned =
        config_.headless && config_.drawEvery > 1 && frame_ % config_.drawEvery != 0 && !lastFrame;
    const bool draw = action == FrameAction::Draw && !thinned;
    const std::uint64_t now = SDL_GetPerformanceCounter();
    const double interval = static_cast<double>(now - last_) / frequency_;
    const float dt = config_.fixedDt ? *config_.fixedDt : static_cast<float>(interval);
    last_ = now;
    if (frameTimes_ && draw && frame_ > 0) {
        timedSeconds_ += interval;
        if (++timedFrames_ == FrameTimesWindow) {
            Log::Info("frames: %d in %.0f ms, %.1f ms a frame, %.1f ms of it in the loop (longest %.1f ms)",
                      timedFrames_, timedSeconds_ * 1000.0, timedSeconds_ * 1000.0 / timedFrames_,
                      loopSeconds_ * 1000.0 / timedFrames_, longestLoop_ * 1000.0);
            timedFrames_ = 0;
            timedSeconds_ = 0.0;
            loopSeconds_ = 0.0;
            longestLoop_ = 0.0;
        }
    }
    captureNext_ = !config_.screenshot.empty() && lastFrame;
    const bool rendering = renderer_.Enabled();
    if (!draw) renderer_.SetEnabled(false); // a timed wait is due, or a thinned-out frame
    scene_.RunFrame(dt);
    renderer_.SetEnabled(rendering);
    const double work = static_cast<double>(SDL_GetPerformanceCounter() - now) / frequency_;
    if (draw) RenderQuality::ReportFrameTime(work);
    if (frameTimes_) {
        loopSeconds_ += work;
        longestLoop_ = std::max(longestLoop_, work);
    }
    ++frame_;
    if (pacing && renderer_.SceneChanged()) lastChange_ = SDL_GetPerformanceCounter();
    if (haptics_) haptics_->Update(SDL_GetTicks64());
#if !defined(__EMSCRIPTEN__)
    if (draw) LimitFrame(); // the browser paces frames itself
#endif
    return true;
}

int SdlPlatform::Finish() {
    Log::Info("platform: %ld frames run, %llu drawn", frame_,
              static_cast<unsigned long long>(GraphicsDevice::FrameCount()));
    int code = exitCode_;
    if (!config_.screenshot.empty()) {
        if (!shot_.IsValid()) {
            // The last frame was not captured (no frame limit, or none ran): draw it again.
            renderer_.RenderFrame(false);
            shot_ = Graphics::ReadScreenPixels();
        }
        if (shot_.IsValid() && SavePng(config_.screenshot, shot_)) {
            Log::Info("platform: wrote the last frame to %s", config_.screenshot.string().c_str());
        } else {
            Log::Error("platform: cannot write the screenshot %s", config_.screenshot.string().c_str());
            code = 1;
        }
    }
    renderer_.SetPresent(nullptr);
    return code;
}

int SdlPlatform::Run(std::function<void(Scene&, Platform&)>& build) {
    Begin(build);
    while (Frame()) {
    }
    return Finish();
}

// The quality mode: the command line's, else the saved setting's, else auto.
RenderQualityMode ChooseQualityMode(const AppConfig& config) {
    if (!config.quality.empty()) {
        if (auto mode = RenderQuality::ParseMode(config.quality)) return *mode;
        Log::Warning("render: unknown quality '%s'; using auto", config.quality.c_str());
        return RenderQualityMode::Auto;
    }
    const std::string saved = Preferences::Default().GetString(RenderQuality::PreferenceKey, "auto");
    if (auto mode = RenderQuality::ParseMode(saved)) return *mode;
    Log::Warning("prefs: %s holds '%s', not a quality; using auto", RenderQuality::PreferenceKey,
                 saved.c_str());
    return RenderQualityMode::Auto;
}

// Fits a portrait window of width x height onto the display, keeping its shape.
void FitToDisplay(int& width, int& height) {
    SDL_Rect usable;
    if (SDL_GetDisplayUsableBounds(0, &usable) != 0 || usable.h <= 0) return;
    const float limit = 0.9f * static_cast<float>(usable.h);
    if (static_cast<float>(height) > limit) {
        const float scale = limit / static_cast<float>(height);
        width = std::max(1, static_cast<int>(static_cast<float>(width) * scale));
        height = std::max(1, static_cast<int>(static_cast<float>(height) * scale));
    }
}

} // namespace

namespace {

// What one run of the game owns, from the first frame to teardown.
struct AppSession;
#if defined(__EMSCRIPTEN__)
AppSession* webSession = nullptr; // the session the browser's loop runs
#endif
struct AppSession {
    AppSession(const AppConfig& config, const sdl::GLWindow& glWindow)
        : window(glWindow), renderer(scene), platform(config, scene, renderer, window) {}
    sdl::GLWindow window;
    Scene scene;
    RenderSystem renderer;
    SdlPlatform platform;
};

// Quits the scene (its components save), tears everything down and passes the exit code on.
int EndSession(std::unique_ptr<AppSession> session, int code) {
    sdl::GLWindow window = session->window;
    session->scene.ApplicationQuit();
    session->platform.ReleaseKept();
    session->platform.StopHaptics();
    session.reset();
    sdl::DestroyGLWindow(window);
    sdl::QuitVideo();
    Screen::SetSize(0, 0);
    return code;
}

} // namespace

#if defined(__EMSCRIPTEN__)
// Called by the page (web/boot.js) on pagehide and when it is hidden: saves, then copies the saved
// files to IndexedDB.
extern "C" EMSCRIPTEN_KEEPALIVE void jm_page_hidden() {
    if (!webSession) return;
    webSession->platform.PageHidden();
    web::AfterFrame(webSession->platform.FramesRun());
}
#endif

int RunApplication(const AppConfig& config, std::function<void(Scene&, Platform&)> build) {
    // One pointer stream: SDL must not invent mouse clicks from touches or touches from clicks.
    SDL_SetHint(SDL_HINT_TOUCH_MOUSE_EVENTS, "0");
    SDL_SetHint(SDL_HINT_MOUSE_TOUCH_EVENTS, "0");
    SDL_SetHint(SDL_HINT_VIDEO_HIGHDPI_DISABLED, "0");
    // Our own handlers turn SIGTERM, SIGINT and SIGHUP alike into a quit with its save.
    SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    InstallQuitSignals();

    std::string error;
    if (!sdl::InitVideo(config.headless, error)) {
        std::fprintf(stderr,
                     config.headless ? "jellymould: no offscreen video driver (%s)\n"
                                     : "jellymould: no display found (%s); run with --headless to render "
                                       "offscreen\n",
                     error.c_str());
        return 2;
    }
    const std::string driver = sdl::VideoDriver();
    if (!config.headless && (driver == "offscreen" || driver == "dummy")) {
        std::fprintf(stderr, "jellymould: no display found; run with --headless to render offscreen\n");
        sdl::QuitVideo();
        return 2;
    }

    if (!config.contentDir.empty()) Shader::SetFolder(config.contentDir / "shaders");
    DataFolder::SetPlatformDefault(SdlPrefPath);
    // Links open in the desktop's browser (or the phone's store); a headless run opens nothing.
    if (!config.headless)
        SetOpenUrlHandler([](const std::string& url) { return SDL_OpenURL(url.c_str()) == 0; });
    if (!config.dataDir.empty()) DataFolder::SetPath(config.dataDir);

    int width = std::max(config.width, 1), height = std::max(config.height, 1);
    if (!config.headless) FitToDisplay(width, height);
    Uint32 flags = config.headless ? SDL_WINDOW_HIDDEN : SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI;
    // An explicit tier knows its samples before the window exists; auto learns the renderer from the
    // first window and makes it again when its tier wants fewer samples.
    const RenderQualityMode qualityMode = ChooseQualityMode(config);
    const double framePeriod = 1.0 / std::max(config.targetFrameRate, 1);
    auto samplesFor = [&](RenderQualityTier tier) {
        return std::min(std::max(config.antiAliasing, 1), RenderQuality::SettingsOf(tier).msaaSamples);
    };
    int samples = qualityMode == RenderQualityMode::Auto
                      ? std::max(config.antiAliasing, 1)
                      : samplesFor(qualityMode == RenderQualityMode::Low      ? RenderQualityTier::Low
                                   : qualityMode == RenderQualityMode::Medium ? RenderQualityTier::Medium
                                                                              : RenderQualityTier::High);
#if defined(__EMSCRIPTEN__)
    // The page's canvas cannot be made again with fewer samples (it keeps its first context's
    // attributes), so the automatic tier is learned before the window is made.
    if (qualityMode == RenderQualityMode::Auto)
        samples = samplesFor(RenderQuality::ChooseForDevice(web::RendererName(), true));
#endif
    sdl::GLWindow window;
    auto makeWindow = [&] {
        bool made = false;
        if (samples > 1)
            made = sdl::CreateGLWindow(config.title.c_str(), width, height, flags, window, error, samples);
        if (!made) made = sdl::CreateGLWindow(config.title.c_str(), width, height, flags, window, error);
        return made;
    };
    bool made = makeWindow();
    if (made) {
        RenderQuality::SetMode(qualityMode, framePeriod);
        RenderQuality::SetAdaptive(!config.fixedDt); // a fixed frame time is a reproducible run
        if (samplesFor(RenderQuality::Current()) < samples) {
            samples = samplesFor(RenderQuality::Current());
            sdl::DestroyGLWindow(window);
            made = makeWindow();
        }
        Log::Info("render: %s, quality %s (%s)", GraphicsDevice::RendererName().c_str(),
                  RenderQuality::TierName(RenderQuality::Current()), RenderQuality::ModeName(qualityMode));
    }
    if (!made) {
        std::fprintf(stderr, "jellymould: %s\n", error.c_str());
        sdl::QuitVideo();
        return 2;
    }

    auto session = std::make_unique<AppSession>(config, window);
    session->platform.StartHaptics();
#if defined(__EMSCRIPTEN__)
    // The browser owns the loop: one frame per animation-frame callback. Setting it up never
    // returns (the stack is left as it is, so whatever main() holds stays alive); the session lives
    // on the heap until the loop ends.
    static std::function<void(Scene&, Platform&)> keptBuild;
    keptBuild = std::move(build);
    session->platform.Begin(keptBuild);
    webSession = session.get();
    emscripten_set_main_loop_arg(
        [](void* arg) {
            auto* s = static_cast<AppSession*>(arg);
            const bool more = s->platform.Frame();
            web::AfterFrame(s->platform.FramesRun());
            if (more) return;
            emscripten_cancel_main_loop();
            webSession = nullptr;
            const int code = s->platform.Finish();
            web::GameOver(EndSession(std::unique_ptr<AppSession>(s), code));
        },
        session.release(), 0, true);
    return 0; // not reached
#else
    const int code = session->platform.Run(build);
    return EndSession(std::move(session), code);
#endif
}

} // namespace jm
