#pragma once
// Internal to the render module: the few shaders the engine itself needs, so that copies, blits and
// shadows work without any content folder.

#include <string_view>

namespace jm {

// Text of the built-in shader of this name ("Hidden/Copy", "Hidden/ShadowCaster"), or null.
const char* BuiltinShaderSource(std::string_view name);

} // namespace jm
