// jellymould: parses the options, builds the scene and runs the loop.

#include "Options.h"
#include "engine/core/Random.h"
#include "engine/core/Scene.h"
#include "engine/platform/sdl/Application.h"

#include <cstdio>
#include <cstdlib>

namespace {

// content/: $JM_CONTENT_DIR when set, else the source tree's.
std::filesystem::path ContentDir() {
    if (const char* dir = std::getenv("JM_CONTENT_DIR"); dir && *dir) return dir;
#ifdef JM_SOURCE_CONTENT_DIR
    return JM_SOURCE_CONTENT_DIR;
#else
    return "content";
#endif
}

} // namespace

int main(int argc, char** argv) {
    using namespace jm;
    std::string error;
    const auto options = ParseOptions(argc, argv, error);
    if (!options) {
        std::fprintf(stderr, "jellymould: %s\n%s", error.c_str(), UsageText());
        return 2;
    }
    if (options->help) {
        std::fputs(UsageText(), stdout);
        return 0;
    }
    if (options->seed) Random::Global().Seed(*options->seed);

    AppConfig config;
    config.headless = options->headless;
    config.frames = options->frames;
    config.fixedDt = options->fixedDt;
    config.screenshot = options->screenshot;
    config.dataDir = options->dataDir;
    config.contentDir = ContentDir();
    return RunApplication(config, [&](Scene& scene, Platform& platform) {
        // The game's scene set-up (game/scene) is built here, wired to `platform`.
        (void)scene;
        (void)platform;
    });
}
