#pragma once
// The engine's debug log. Messages go to stderr; tests can capture them instead.

#include <functional>
#include <string>
#include <string_view>

namespace jm {

enum class LogLevel { Info, Warning, Error };

class Log {
public:
    using Sink = std::function<void(LogLevel, std::string_view)>;

    // printf-style; the message should start with its subsystem ("prefs: ...").
    static void Info(const char* fmt, ...) __attribute__((format(printf, 1, 2)));
    static void Warning(const char* fmt, ...) __attribute__((format(printf, 1, 2)));
    static void Error(const char* fmt, ...) __attribute__((format(printf, 1, 2)));
    static void Write(LogLevel level, std::string_view message);

    // Replaces the output (nullptr restores stderr). Returns the previous sink.
    static Sink SetSink(Sink sink);
    // Silences Info messages on stderr (the default sink); warnings and errors still show.
    static void SetQuiet(bool quiet);
};

} // namespace jm
