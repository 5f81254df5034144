#pragma once
// Locale-independent float <-> text, as std::from_chars / std::to_chars do. Where the C++ library
// lacks their floating-point forms (the browser build's), a fallback with the same contract for
// the texts this game reads and writes: no leading whitespace or '+', no hexadecimal, and the
// shortest text that reads back to the same float.

#include <charconv>
#include <version>

namespace jm {

std::from_chars_result FloatFromChars(const char* first, const char* last, float& value);
std::from_chars_result FloatFromChars(const char* first, const char* last, double& value);
std::to_chars_result FloatToChars(char* first, char* last, float value);

} // namespace jm
