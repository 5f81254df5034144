/*
 * Connects the browser build to the page's JavaScript. The EM_JS functions hold the script side,
 * and the jm::web functions wrap them for the engine. Hooks the page may define on Module are
 * looked up at each call and skipped when absent.
 */
#include "engine/platform/sdl/WebPage.h"

#if defined(__EMSCRIPTEN__)
#include "engine/core/Files.h"

#include <cstdlib>
#include <emscripten.h>

// clang-format off
EM_JS(void, jm_page_first_frame, (), { if (Module.firstFrame) Module.firstFrame(); });
EM_JS(void, jm_page_sync_files, (), { if (Module.syncSavedFiles) Module.syncSavedFiles(); });
EM_JS(void, jm_page_game_over, (int code), { if (Module.gameOver) Module.gameOver(code); });
// HEAPF32 is indexed by float, hence the shift: address 4096 is element 1024. Each inset is
// multiplied by the device pixel ratio, so 20 at a ratio of 2 is written as 40; without the hook
// all four are 0.
EM_JS(void, jm_page_safe_area, (float* inset), {
    const a = Module.safeArea ? Module.safeArea() : [0, 0, 0, 0];
    const r = window.devicePixelRatio || 1;
    for (let i = 0; i < 4; ++i) HEAPF32[(inset >> 2) + i] = a[i] * r;
});
EM_JS(void, jm_page_open_url, (const char* url), { window.open(UTF8ToString(url), "_blank", "noopener"); });
// Before the first touch the browser refuses a vibration, and logs the refusal as an error.
EM_JS(void, jm_page_vibrate, (int ms), {
    const touched = !navigator.userActivation || navigator.userActivation.hasBeenActive;
    if (navigator.vibrate && touched) navigator.vibrate(ms);
});
// The result is a _malloc copy that the caller must free, or null without WebGL2. The scratch
// context is dropped at once because browsers limit how many may live.
EM_JS(char*, jm_page_renderer_name, (), {
    const gl = document.createElement("canvas").getContext("webgl2");
    if (!gl) return 0;
    const info = gl.getExtension("WEBGL_debug_renderer_info");
    const name = String(gl.getParameter(info ? info.UNMASKED_RENDERER_WEBGL : gl.RENDERER) || "");
    const lose = gl.getExtension("WEBGL_lose_context");
    if (lose) lose.loseContext();
    const size = lengthBytesUTF8(name) + 1;
    const text = _malloc(size);
    stringToUTF8(name, text, size);
    return text;
});
// clang-format on

namespace jm::web {

void AfterFrame(long framesRun) {
    if (framesRun == 1) jm_page_first_frame();
    static unsigned long synced = 0;
    // Asks for one copy when the change count has moved since the last request, however many
    // writes a frame made.
    if (const unsigned long changes = FileChanges(); changes != synced) {
        synced = changes;
        jm_page_sync_files();
    }
}

void GameOver(int code) {
    jm_page_game_over(code);
}

void SafeArea(float inset[4]) {
    jm_page_safe_area(inset);
}

void OpenUrl(const char* url) {
    jm_page_open_url(url);
}

// Zero stops a running vibration, as SdlHaptics::Cancel needs.
void Vibrate(int milliseconds) {
    jm_page_vibrate(milliseconds);
}

std::string RendererName() {
    char* name = jm_page_renderer_name();
    if (!name) return {};
    std::string text = name;
    std::free(name);
    return text;
}

} // namespace jm::web
#endif
