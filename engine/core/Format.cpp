/*
 * Turns values into strings and inserts them into patterns with numbered placeholders such as
 * "{0}". Arguments are converted first, by the FormatArgument overloads, and FormatWith then only
 * copies finished text.
 */
#include "engine/core/Format.h"

#include "engine/core/FloatChars.h"

#include <charconv>
#include <cstdlib>

namespace jm {

std::string FormatArgument(std::string_view value) {
    return std::string(value);
}

std::string FormatArgument(long long value) {
    return std::to_string(value);
}

// Narrowing to float first gives the short form: 0.1f passed as a double prints as "0.1", not with
// the extra digits of its double value. The longest float text, such as "-1.17549435e-38", fits
// easily in 32 characters.
std::string FormatArgument(double value) {
    char text[32];
    const auto result = FloatToChars(text, text + sizeof text, static_cast<float>(value));
    return std::string(text, result.ptr);
}

// Copies the pattern once from left to right, so "{0}/{1}" with "5" and "10" gives "5/10".
// Inserted arguments are not scanned again, and braces inside them stay as they are.
std::string FormatWith(std::string_view pattern, const std::vector<std::string>& args) {
    std::string out;
    out.reserve(pattern.size() + 16);
    for (std::size_t i = 0; i < pattern.size(); ++i) {
        const char c = pattern[i];
        // Doubled braces are handled before placeholders, so "{{0}" gives the text "{0}".
        if ((c == '{' || c == '}') && i + 1 < pattern.size() && pattern[i + 1] == c) {
            out += c;
            ++i;
            continue;
        }
        if (c != '{') {
            out += c;
            continue;
        }
        const std::size_t close = pattern.find('}', i);
        std::size_t index = 0;
        const char* first = pattern.data() + i + 1;
        // Without a closing brace the range is left empty, since adding npos to the pointer would
        // be invalid.
        const char* last = close == std::string_view::npos ? first : pattern.data() + close;
        const auto parsed = std::from_chars(first, last, index);
        // The number must fill the braces completely: "{}", "{0:2}" and, with two arguments, "{3}"
        // are kept. Only the '{' is copied here; the following rounds copy the rest.
        if (close == std::string_view::npos || parsed.ptr != last || first == last || index >= args.size()) {
            out += c; // not a placeholder we can fill: keep it as written
            continue;
        }
        out += args[index];
        i = close;
    }
    return out;
}

// Adding 1 before negating keeps the smallest long long from overflowing: for -1234567 this is
// 1234566 + 1.
std::string GroupDigits(long long value, std::string_view separator) {
    const std::string digits =
        std::to_string(value < 0 ? -(value + 1) + 1ull : static_cast<unsigned long long>(value));
    std::string out = value < 0 ? "-" : "";
    for (std::size_t i = 0; i < digits.size(); ++i) {
        // Counts the digits still to come: with seven digits, separators go before indexes 1 and
        // 4, giving "1,234,567" for a comma.
        if (i > 0 && (digits.size() - i) % 3 == 0) out += separator;
        out += digits[i];
    }
    return out;
}

} // namespace jm
