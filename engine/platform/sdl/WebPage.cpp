#include "engine/platform/sdl/WebPage.h"

#if defined(__EMSCRIPTEN__)
#include "engine/core/Files.h"

#include <emscripten.h>

// clang-format off
EM_JS(void, jm_page_first_frame, (), { if (Module.firstFrame) Module.firstFrame(); });
EM_JS(void, jm_page_sync_files, (), { if (Module.syncSavedFiles) Module.syncSavedFiles(); });
EM_JS(void, jm_page_game_over, (int code), { if (Module.gameOver) Module.gameOver(code); });
EM_JS(void, jm_page_safe_area, (float* inset), {
    const a = Module.safeArea ? Module.safeArea() : [0, 0, 0, 0];
    const r = window.devicePixelRatio || 1;
    for (let i = 0; i < 4; ++i) HEAPF32[(inset >> 2) + i] = a[i] * r;
});
EM_JS(void, jm_page_open_url, (const char* url), { window.open(UTF8ToString(url), "_blank", "noopener"); });
EM_JS(void, jm_page_vibrate, (int ms), { if (navigator.vibrate) navigator.vibrate(ms); });
// clang-format on

namespace jm::web {

void AfterFrame(long framesRun) {
    if (framesRun == 1) jm_page_first_frame();
    static unsigned long synced = 0;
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

void Vibrate(int milliseconds) {
    jm_page_vibrate(milliseconds);
}

} // namespace jm::web
#endif
