// jellymould: parses the options, builds the scene and runs the loop.

#include "Options.h"

#include "engine/core/Log.h"
#include "engine/core/Random.h"
#include "engine/core/Scene.h"

#include <cstdio>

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

    Scene scene;
    const float dt = options->fixedDt.value_or(1.0f / 60.0f);
    for (long frame = 0; !options->frames || frame < *options->frames; ++frame) {
        scene.RunFrame(dt);
        if (scene.QuitRequested()) break;
    }
    scene.ApplicationQuit();
    return 0;
}
