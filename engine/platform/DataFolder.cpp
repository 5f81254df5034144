/*
 * Works out the folder for the game's persistent files, creates it and remembers the answer.
 * Path() does this on the first call by trying the sources in order; later calls return the
 * remembered path. The setters and Reset() change a source and drop the remembered path, so the
 * next Path() chooses again. One mutex guards this shared state.
 */
#include "engine/platform/DataFolder.h"

#include "engine/core/Files.h"
#include "engine/core/Log.h"

#include <cstdlib>
#include <mutex>
#include <optional>

namespace jm {
namespace {

namespace fs = std::filesystem;

struct State {
    std::mutex mutex;
    fs::path overridePath;
    DataFolder::PlatformDefault platformDefault;
    std::optional<fs::path> resolved;
};

// A function-local static is built on first use, so other static initializers may call DataFolder
// too.
State& GetState() {
    static State state;
    return state;
}

// A variable that is unset and one that is set but empty both give an empty path, which callers
// read as "not given".
fs::path FromEnvironment(const char* name) {
    const char* value = std::getenv(name);
    return value && *value ? fs::path(value) : fs::path();
}

// Where a desktop without a platform backend keeps per-user data (the XDG base directory rules).
fs::path DesktopDefault() {
    fs::path xdg = FromEnvironment("XDG_DATA_HOME");
    // A relative XDG_DATA_HOME is ignored and HOME is tried instead.
    if (xdg.is_absolute()) return xdg / "jellymould";
    fs::path home = FromEnvironment("HOME");
    if (!home.empty()) return home / ".local" / "share" / "jellymould";
    return fs::path("jellymould-data");
}

// Runs with the state's mutex held, so the platform default called here must not call back into
// DataFolder: the mutex is not recursive.
fs::path Resolve(State& state) {
    if (!state.overridePath.empty()) return state.overridePath;
    if (fs::path fromEnvironment = FromEnvironment(DataFolder::EnvironmentVariable); !fromEnvironment.empty())
        return fromEnvironment;
    if (state.platformDefault) {
        if (fs::path platform = state.platformDefault(); !platform.empty()) return platform;
        Log::Warning("data: the platform has no per-user folder; using the desktop default");
    }
    return DesktopDefault();
}

} // namespace

fs::path DataFolder::Path() {
    State& state = GetState();
    std::lock_guard lock(state.mutex);
    if (!state.resolved) {
        state.resolved = Resolve(state);
        // The path stays remembered even when it cannot be created, so the warning comes once and
        // not on each call.
        if (!MakeDirectories(*state.resolved))
            Log::Warning("data: the data folder %s cannot be created; saving will fail",
                         state.resolved->c_str());
    }
    return *state.resolved;
}

void DataFolder::SetPath(const fs::path& path) {
    State& state = GetState();
    std::lock_guard lock(state.mutex);
    state.overridePath = path;
    state.resolved.reset();
}

void DataFolder::SetPlatformDefault(PlatformDefault platformDefault) {
    State& state = GetState();
    std::lock_guard lock(state.mutex);
    state.platformDefault = std::move(platformDefault);
    state.resolved.reset();
}

void DataFolder::Reset() {
    State& state = GetState();
    std::lock_guard lock(state.mutex);
    state.overridePath.clear();
    state.platformDefault = nullptr;
    state.resolved.reset();
}

} // namespace jm
