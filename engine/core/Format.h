#pragma once
// Message templates: "{0}" in a pattern is replaced by the first argument as text, "{1}" by the
// second, and so on; "{{" and "}}" are literal braces. A placeholder without an argument, or one
// that does not close, is kept as written, so a faulty template still shows something readable.
//
//     FormatText("Level {0}", 3)               -> "Level 3"
//     FormatText("{0} of {1}", "two", 20)      -> "two of 20"
//     GroupDigits(1234567)                     -> "1 234 567"

#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

namespace jm {

// The text of one argument: strings as they are, integers in decimal, floats in the shortest form
// that reads back the same.
std::string FormatArgument(std::string_view value);
std::string FormatArgument(long long value);
std::string FormatArgument(double value);
inline std::string FormatArgument(const char* value) {
    return FormatArgument(std::string_view(value));
}
inline std::string FormatArgument(const std::string& value) {
    return FormatArgument(std::string_view(value));
}
template <typename T>
requires std::is_integral_v<T> std::string FormatArgument(T value) {
    return FormatArgument(static_cast<long long>(value));
}
inline std::string FormatArgument(float value) {
    return FormatArgument(static_cast<double>(value));
}

// Replaces the placeholders of pattern by the texts of args.
std::string FormatWith(std::string_view pattern, const std::vector<std::string>& args);

template <typename... Args> std::string FormatText(std::string_view pattern, const Args&... args) {
    return FormatWith(pattern, {FormatArgument(args)...});
}

// An integer with its digits in groups of three, separated by `separator` (a space by
// default): 5000 -> "5 000", -1234 -> "-1 234".
std::string GroupDigits(long long value, std::string_view separator = " ");

} // namespace jm
