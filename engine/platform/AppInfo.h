#pragma once
// What the application knows about itself.

namespace jm::AppInfo {

// The build's version ("1.0.0"), from the project's version in the top CMakeLists.txt.
const char* Version();

} // namespace jm::AppInfo
