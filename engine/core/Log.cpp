/*
 * Formats printf-style calls into a fixed buffer and passes the text to the installed sink, or to
 * stderr with a level prefix when there is none. The sink and the quiet flag are shared by the
 * whole process.
 */
#include "engine/core/Log.h"

#include <cstdarg>
#include <cstdio>

namespace jm {
namespace {

Log::Sink& CurrentSink() {
    static Log::Sink sink;
    return sink;
}
bool quietInfo = false;

void WriteV(LogLevel level, const char* fmt, va_list args) {
    char buffer[1024];
    // Longer text is cut to 1023 characters plus the terminator.
    std::vsnprintf(buffer, sizeof buffer, fmt, args);
    Log::Write(level, buffer);
}

} // namespace

void Log::Write(LogLevel level, std::string_view message) {
    // The sink is tried before the quiet flag, so a capturing test still receives Info messages.
    if (auto& sink = CurrentSink()) {
        sink(level, message);
        return;
    }
    if (level == LogLevel::Info && quietInfo) return;
    // Indexed by LogLevel's numeric value, so the order must match the enum.
    static const char* const prefix[] = {"", "warning: ", "error: "};
    std::fprintf(stderr, "%s%.*s\n", prefix[static_cast<int>(level)], static_cast<int>(message.size()),
                 message.data());
}

void Log::Info(const char* fmt, ...) {
    va_list args;
    va_start(args, fmt);
    WriteV(LogLevel::Info, fmt, args);
    va_end(args);
}

void Log::Warning(const char* fmt, ...) {
    va_list args;
    va_start(args, fmt);
    WriteV(LogLevel::Warning, fmt, args);
    va_end(args);
}

void Log::Error(const char* fmt, ...) {
    va_list args;
    va_start(args, fmt);
    WriteV(LogLevel::Error, fmt, args);
    va_end(args);
}

Log::Sink Log::SetSink(Sink sink) {
    Sink previous = std::move(CurrentSink());
    CurrentSink() = std::move(sink);
    return previous;
}

void Log::SetQuiet(bool quiet) {
    quietInfo = quiet;
}

} // namespace jm
