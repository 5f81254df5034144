/*
 * Converts between text and floating-point numbers through the standard charconv functions where
 * the library has them for these types, and otherwise through strtof, strtod and snprintf. The
 * fallback checks and trims the text first, because the C functions accept more than from_chars
 * does. Both branches report through the same result structs, so callers need not know which one
 * was built.
 */
#include "engine/core/FloatChars.h"

#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <system_error>

namespace jm {

#if defined(__cpp_lib_to_chars)

std::from_chars_result FloatFromChars(const char* first, const char* last, float& value) {
    return std::from_chars(first, last, value);
}

std::from_chars_result FloatFromChars(const char* first, const char* last, double& value) {
    return std::from_chars(first, last, value);
}

// No terminating null is written; the text ends at the returned ptr.
std::to_chars_result FloatToChars(char* first, char* last, float value) {
    return std::to_chars(first, last, value);
}

#else

namespace {

// The unnamed last parameter only selects the overload: ReadNumber passes T{}, so float text is
// rounded straight to float instead of going through double.
float ParseText(const char* text, char** end, float) {
    return std::strtof(text, end);
}
double ParseText(const char* text, char** end, double) {
    return std::strtod(text, end);
}

// Looks at the first character after an optional '-' because strtof would skip spaces and accept
// '+'. The copy supplies the terminating null that the range may lack. On failure value keeps its
// old contents.
template <typename T> std::from_chars_result ReadNumber(const char* first, const char* last, T& value) {
    const char* p = first;
    if (p != last && *p == '-') ++p;
    if (p == last || !(std::isdigit(static_cast<unsigned char>(*p)) || *p == '.' || *p == 'i' || *p == 'I' ||
                       *p == 'n' || *p == 'N'))
        return {first, std::errc::invalid_argument};
    // Hexadecimal is not read: "0x1" is the number 0 followed by text.
    std::string text(first, last);
    // For "-0x1" p stands on the 0, so the copy is cut to "-0" and the returned position is the
    // 'x'.
    if (p + 1 < last && p[0] == '0' && (p[1] == 'x' || p[1] == 'X'))
        text.resize(static_cast<size_t>(p + 1 - first));
    char* end = nullptr;
    errno = 0;
    const T parsed = ParseText(text.c_str(), &end, T{});
    if (end == text.c_str()) return {first, std::errc::invalid_argument};
    // Carries the offset in the copy back to the caller's range. An out-of-range number such as
    // "1e50" for a float also reports where its text ends, so a parser can step over it.
    const char* stop = first + (end - text.c_str());
    if (errno == ERANGE) return {stop, std::errc::result_out_of_range};
    value = parsed;
    return {stop, std::errc()};
}

} // namespace

std::from_chars_result FloatFromChars(const char* first, const char* last, float& value) {
    return ReadNumber(first, last, value);
}

std::from_chars_result FloatFromChars(const char* first, const char* last, double& value) {
    return ReadNumber(first, last, value);
}

std::to_chars_result FloatToChars(char* first, char* last, float value) {
    char buffer[48];
    int length = 0;
    // Tries one more digit at a time until the text reads back equal: 0.15f gives "0.2" with one
    // digit and "0.15" with two. Nine digits suffice for every finite float; a NaN never compares
    // equal and simply leaves the loop with its last text.
    for (int precision = 1; precision <= 9; ++precision) {
        length = std::snprintf(buffer, sizeof buffer, "%.*g", precision, static_cast<double>(value));
        if (std::strtof(buffer, nullptr) == value) break;
    }
    if (length <= 0 || length > last - first) return {last, std::errc::value_too_large};
    std::memcpy(first, buffer, static_cast<size_t>(length));
    return {first + length, std::errc()};
}

#endif

} // namespace jm
