/*
 * Hands out the version string the build defines as JM_APP_VERSION; without that macro compilation
 * stops.
 */
#include "engine/platform/AppInfo.h"

#ifndef JM_APP_VERSION
#error "JM_APP_VERSION comes from the project's version (engine/CMakeLists.txt)"
#endif

namespace jm::AppInfo {

const char* Version() {
    return JM_APP_VERSION;
}

} // namespace jm::AppInfo
