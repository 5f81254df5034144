#pragma once
// Command-line options of the jellymould program.

#include <optional>
#include <string>

namespace jm {

struct Options {
    bool headless = false;
    std::optional<long> frames;   // exit after this many frames
    std::optional<float> fixedDt; // every frame counts this many seconds (reproducible runs)
    std::optional<unsigned long> seed;
    int drawEvery = 1;         // headless: draw the screen every Nth frame
    std::string screenshot;    // write the last frame here as PNG
    std::string dataDir;       // overrides the persistent data folder
    std::string level;         // start this level directly
    std::string compute;       // "cpu" or "gl": the painter's backend
    std::string quality;       // "low", "medium", "high" or "auto"; empty: the saved setting
    std::string audioWave;     // record what the game plays to this WAV file
    bool autoplay = false;     // a scripted player plays the level and exits
    bool autoplayAll = false;  // ... every level, in list order
    long autoplayLevels = 0;   // ... this many levels, going round the list again (0: each level once)
    float autoplayHold = 1.0f; // ... holding the inject button this fraction of its usual time
    bool resultLoop = false;   // the started level is finished over and over (the kill soak)
    int windowWidth = 0;       // the window's size in window units (0: the portrait default)
    int windowHeight = 0;
    bool uiSample = false;
    bool help = false;
};

// Limits of the numeric options. A frame time below MinFixedDt would all but stop the world.
constexpr long MaxFrames = 1000000000L;
constexpr double MinFixedDt = 0.0001;
constexpr double MaxFixedDt = 1.0;
constexpr int MaxDrawEvery = 1000;
constexpr int MinWindowSide = 64;
constexpr int MaxWindowSide = 8192;

// Parses argv; on a bad option writes one line to `error` and returns nullopt. Numbers are strict:
// whole numbers are decimal digits only, --fixed-dt a finite decimal number; texts must not be empty.
std::optional<Options> ParseOptions(int argc, char** argv, std::string& error);
const char* UsageText();

} // namespace jm
