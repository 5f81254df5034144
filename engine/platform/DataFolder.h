#pragma once
// The folder that holds the game's persistent files (preferences, analytics, result pictures).
//
// Chosen once, in this order: SetPath (the app's --data-dir), the JELLYMOULD_DATA_DIR environment
// variable, the platform backend's per-user folder, and without a backend $XDG_DATA_HOME/jellymould
// or ~/.local/share/jellymould. The folder is created when it is first asked for.

#include <filesystem>
#include <functional>
#include <string>

namespace jm {

class DataFolder {
public:
    static constexpr const char* EnvironmentVariable = "JELLYMOULD_DATA_DIR";

    // Returns the platform's per-user folder for the game, or an empty path if it has none.
    using PlatformDefault = std::function<std::filesystem::path()>;

    // The data folder (resolved and created on first use).
    static std::filesystem::path Path();
    // Overrides every other source from now on (an empty path returns to the usual order).
    static void SetPath(const std::filesystem::path& path);
    // Installed by the platform backend before the first Path().
    static void SetPlatformDefault(PlatformDefault platformDefault);
    // Forgets the resolved folder, the override and the platform default (tests, a new run).
    static void Reset();
};

} // namespace jm
