#include "Options.h"

#include <cstdlib>
#include <cstring>

namespace jm {

const char* UsageText() {
    return "usage: jellymould [options]\n"
           "  --headless            run without a window (offscreen GL)\n"
           "  --frames N            exit after N frames\n"
           "  --fixed-dt S          count every frame as S seconds\n"
           "  --seed N              seed the random generator\n"
           "  --screenshot FILE     write the last frame as PNG\n"
           "  --data-dir DIR        keep the player's files in DIR\n"
           "  --level NAME          start the level NAME (Pear, Strawberry, ...) directly\n"
           "  --compute cpu|gl      the painter's compute backend\n"
           "  --quality low|medium|high|auto  render quality (default: the setting, else auto)\n"
           "  --audio-wave FILE     play into FILE (WAV) instead of the sound card\n"
           "  --ui-sample           show the UI toolkit's sample screen\n"
           "  --help                this text\n";
}

std::optional<Options> ParseOptions(int argc, char** argv, std::string& error) {
    Options o;
    auto value = [&](int& i, const char* name) -> const char* {
        if (i + 1 >= argc) {
            error = std::string(name) + " needs a value";
            return nullptr;
        }
        return argv[++i];
    };
    auto number = [&](const char* text, const char* name, double& out) {
        char* end = nullptr;
        out = std::strtod(text, &end);
        if (!end || *end != '\0' || end == text) {
            error = std::string(name) + ": not a number: " + text;
            return false;
        }
        return true;
    };
    for (int i = 1; i < argc; ++i) {
        const char* a = argv[i];
        double n = 0;
        const char* v = nullptr;
        if (!std::strcmp(a, "--headless")) {
            o.headless = true;
        } else if (!std::strcmp(a, "--ui-sample")) {
            o.uiSample = true;
        } else if (!std::strcmp(a, "--help") || !std::strcmp(a, "-h")) {
            o.help = true;
        } else if (!std::strcmp(a, "--frames")) {
            if (!(v = value(i, a)) || !number(v, a, n)) return std::nullopt;
            if (n < 0) return error = "--frames must be 0 or more", std::nullopt;
            o.frames = static_cast<long>(n);
        } else if (!std::strcmp(a, "--fixed-dt")) {
            if (!(v = value(i, a)) || !number(v, a, n)) return std::nullopt;
            if (n <= 0 || n > 1) return error = "--fixed-dt must be in (0, 1]", std::nullopt;
            o.fixedDt = static_cast<float>(n);
        } else if (!std::strcmp(a, "--seed")) {
            if (!(v = value(i, a)) || !number(v, a, n)) return std::nullopt;
            o.seed = static_cast<unsigned long>(n);
        } else if (!std::strcmp(a, "--screenshot")) {
            if (!(v = value(i, a))) return std::nullopt;
            o.screenshot = v;
        } else if (!std::strcmp(a, "--data-dir")) {
            if (!(v = value(i, a))) return std::nullopt;
            o.dataDir = v;
        } else if (!std::strcmp(a, "--level")) {
            if (!(v = value(i, a))) return std::nullopt;
            o.level = v;
        } else if (!std::strcmp(a, "--compute")) {
            if (!(v = value(i, a))) return std::nullopt;
            o.compute = v;
            if (o.compute != "cpu" && o.compute != "gl")
                return error = "--compute takes cpu or gl", std::nullopt;
        } else if (!std::strcmp(a, "--quality")) {
            if (!(v = value(i, a))) return std::nullopt;
            o.quality = v;
            if (o.quality != "low" && o.quality != "medium" && o.quality != "high" && o.quality != "auto")
                return error = "--quality takes low, medium, high or auto", std::nullopt;
        } else if (!std::strcmp(a, "--audio-wave")) {
            if (!(v = value(i, a))) return std::nullopt;
            o.audioWave = v;
        } else {
            error = std::string("unknown option ") + a;
            return std::nullopt;
        }
    }
    return o;
}

} // namespace jm
