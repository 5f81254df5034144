/*
 * Turns the command line into an Options value or a one-line error, and holds the usage text;
 * printing either is left to the caller. ParseOptions walks argv once from left to right: plain
 * switches are handled first, then options with a value go through shared checks before the check
 * of their own range. The first bad option ends the walk, and a repeated option overrides its
 * earlier value. Rules between two options are tested after the walk, so their order on the line
 * does not matter.
 */
#include "Options.h"

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <string_view>

namespace jm {

// The text is a string literal, so the caller must not free it. The option names here are kept by
// hand next to those compared in ParseOptions.
const char* UsageText() {
    return "usage: jellymould [options]\n"
           "  --headless            run without a window (offscreen GL)\n"
           "  --frames N            exit after N frames\n"
           "  --fixed-dt S          count every frame as S seconds\n"
           "  --seed N              seed the random generator\n"
           "  --draw-every N        headless: draw the screen every Nth frame (long scripted runs)\n"
           "  --screenshot FILE     write the last frame as PNG\n"
           "  --data-dir DIR        keep the player's files in DIR\n"
           "  --level NAME          start the level NAME (Pear, Strawberry, ...) directly\n"
           "  --compute cpu|gl      the painter's compute backend\n"
           "  --quality low|medium|high|auto  render quality (default: the setting, else auto)\n"
           "  --audio-wave FILE     play into FILE (WAV) instead of the sound card\n"
           "  --autoplay [all]      a scripted player plays the level (all: every level) and exits\n"
           "  --autoplay-levels N   the scripted player plays N levels, round the list (soaks)\n"
           "  --autoplay-hold F     ... holding the inject button F (0.05 to 1) of its usual time\n"
           "  --result-loop         finish the started level over and over, saving each result (soaks)\n"
           "  --window WxH          open the window (or the headless screen) W x H, e.g. 1280x720\n"
           "  --ui-sample           show the UI toolkit's sample screen\n"
           "  --help                this text\n";
}

namespace {

// Whole numbers are plain decimal digits: no sign, no spaces, no "0x", no fraction or exponent.
template <typename T> bool ParseWhole(std::string_view text, T max, T& out) {
    // Twenty digits is the length of the largest 64-bit unsigned number, 18446744073709551615. The
    // digit test is needed because from_chars would accept a minus sign for a signed T. Leading
    // zeros pass, so "007" gives 7.
    if (text.empty() || text.size() > 20 ||
        !std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; }))
        return false;
    // A number too large for T comes back as an error code and leaves `out` untouched. One that
    // fits T but exceeds `max` is still stored: "9000" against 8192 sets `out` to 9000 and returns
    // false, so callers may use `out` only after true.
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), out);
    return ec == std::errc() && end == text.data() + text.size() && out <= max;
}

// A finite decimal number ("0.02", "2e-2"); no spaces, no hexadecimal, no nan or inf.
bool ParseFinite(std::string_view text, double& out) {
    // strtod alone would also take leading spaces, "0x10", "inf" and "nan"; this character set
    // keeps them out.
    if (text.empty() || !std::all_of(text.begin(), text.end(), [](char c) {
            return (c >= '0' && c <= '9') || c == '.' || c == 'e' || c == 'E' || c == '+' || c == '-';
        }))
        return false;
    // strtod needs a terminating zero, which a string_view does not promise.
    const std::string copy(text);
    char* end = nullptr;
    // strtod sets errno on a range error but never clears it, so an old value would look like a
    // failure.
    errno = 0;
    out = std::strtod(copy.c_str(), &end);
    // The end test refuses text that is only partly a number, such as "1e" or "1-2", where strtod
    // stops early. "1e999" is read to its end but sets errno.
    return end == copy.c_str() + copy.size() && errno == 0 && std::isfinite(out);
}

} // namespace

// `error` is written only on failure; on success it keeps what the caller had in it.
std::optional<Options> ParseOptions(int argc, char** argv, std::string& error) {
    Options o;
    const auto fail = [&](std::string message) -> std::optional<Options> {
        error = std::move(message);
        return std::nullopt;
    };
    for (int i = 1; i < argc; ++i) {
        const std::string_view a = argv[i];
        if (a == "--headless") {
            o.headless = true;
            continue;
        }
        if (a == "--ui-sample") {
            o.uiSample = true;
            continue;
        }
        if (a == "--result-loop") {
            o.resultLoop = true;
            continue;
        }
        // The walk goes on after --help, so a bad option later on the line still gives an error
        // instead of the help.
        if (a == "--help" || a == "-h") {
            o.help = true;
            continue;
        }
        if (a == "--autoplay") {
            o.autoplay = true;
            // The word "all" is optional, so the next argument is only looked at and is consumed
            // on an exact match. Anything else stays for the next turn: "--autoplay Pear" ends as
            // unknown option Pear.
            if (i + 1 < argc && std::string_view(argv[i + 1]) == "all") {
                o.autoplayAll = true;
                ++i;
            }
            continue;
        }
        // This list and the chain of branches below must name the same options. A name missing
        // here is refused as unknown; a name listed here without its own branch would fall into
        // the last else and be read as a quality.
        const bool known = a == "--frames" || a == "--fixed-dt" || a == "--seed" || a == "--screenshot" ||
                           a == "--data-dir" || a == "--level" || a == "--compute" || a == "--quality" ||
                           a == "--audio-wave" || a == "--autoplay-levels" || a == "--draw-every" ||
                           a == "--autoplay-hold" || a == "--window";
        if (!known) return fail("unknown option " + std::string(a));
        if (i + 1 >= argc) return fail(std::string(a) + " needs a value");
        // The next argument is the value whatever it looks like: "--level --headless" asks for a
        // level called "--headless".
        const std::string_view v = argv[++i];
        const std::string quoted = "\"" + std::string(v) + "\"";
        if (v.empty()) return fail(std::string(a) + " needs a value, not an empty text");
        if (a == "--frames") {
            long frames = 0;
            if (!ParseWhole(v, MaxFrames, frames))
                return fail("--frames takes a whole number from 0 to " + std::to_string(MaxFrames) +
                            ", not " + quoted);
            o.frames = frames;
        } else if (a == "--fixed-dt") {
            double seconds = 0;
            // The bounds are compared as double, before the narrowing to float, so the limits
            // themselves are accepted.
            if (!ParseFinite(v, seconds) || seconds < MinFixedDt || seconds > MaxFixedDt)
                return fail("--fixed-dt takes a number of seconds from 0.0001 to 1, not " + quoted);
            o.fixedDt = static_cast<float>(seconds);
        } else if (a == "--seed") {
            unsigned long seed = 0;
            // The maximum is the type's own, so only from_chars can find the number too large.
            if (!ParseWhole(v, std::numeric_limits<unsigned long>::max(), seed))
                return fail("--seed takes a whole number from 0 to " +
                            std::to_string(std::numeric_limits<unsigned long>::max()) + ", not " + quoted);
            o.seed = seed;
        } else if (a == "--draw-every") {
            int every = 0;
            // ParseWhole has no lower bound, so zero is refused here.
            if (!ParseWhole(v, MaxDrawEvery, every) || every == 0)
                return fail("--draw-every takes a whole number from 1 to " + std::to_string(MaxDrawEvery) +
                            ", not " + quoted);
            o.drawEvery = every;
        } else if (a == "--screenshot") {
            o.screenshot = v;
        } else if (a == "--data-dir") {
            o.dataDir = v;
        } else if (a == "--level") {
            o.level = v;
        } else if (a == "--autoplay-levels") {
            long levels = 0;
            if (!ParseWhole(v, 100000L, levels) || levels == 0)
                return fail("--autoplay-levels takes a whole number from 1 to 100000, not " + quoted);
            // A level count switches on the scripted player for all levels by itself; --autoplay
            // need not be given.
            o.autoplay = o.autoplayAll = true;
            o.autoplayLevels = levels;
        } else if (a == "--autoplay-hold") {
            double fraction = 0;
            if (!ParseFinite(v, fraction) || fraction < 0.05 || fraction > 1.0)
                return fail("--autoplay-hold takes a fraction from 0.05 to 1, not " + quoted);
            o.autoplayHold = static_cast<float>(fraction);
        } else if (a == "--window") {
            // The text is split at the first x: "1280x720" gives 1280 and 720. "x720" fails on its
            // empty left part, and "1280x720x2" on the x left in "720x2".
            const std::size_t x = v.find('x');
            int w = 0, h = 0;
            if (x == std::string_view::npos || !ParseWhole(v.substr(0, x), MaxWindowSide, w) ||
                !ParseWhole(v.substr(x + 1), MaxWindowSide, h) || w < MinWindowSide || h < MinWindowSide)
                return fail("--window takes WIDTHxHEIGHT, each a whole number from " +
                            std::to_string(MinWindowSide) + " to " + std::to_string(MaxWindowSide) +
                            ", not " + quoted);
            o.windowWidth = w;
            o.windowHeight = h;
        } else if (a == "--audio-wave") {
            o.audioWave = v;
        } else if (a == "--compute") {
            o.compute = v;
            if (o.compute != "cpu" && o.compute != "gl")
                return fail("--compute takes cpu or gl, not " + quoted);
        } else {
            // --quality is the one known name left at this point.
            o.quality = v;
            if (o.quality != "low" && o.quality != "medium" && o.quality != "high" && o.quality != "auto")
                return fail("--quality takes low, medium, high or auto, not " + quoted);
        }
    }
    if (o.drawEvery > 1 && !o.headless) return fail("--draw-every is for --headless runs only");
    // --autoplay-levels also sets autoplay, so it is refused together with --result-loop too.
    if (o.resultLoop && o.autoplay) return fail("--result-loop and --autoplay do not go together");
    return o;
}

} // namespace jm
