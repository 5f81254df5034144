/*
 * Swaps the log sink for one that stores lines and levels under a mutex, and puts the previous
 * sink back at the end. Nested captures must therefore end in reverse order.
 */
#pragma once
// Captures the engine log for the lifetime of the object, from any thread (workers log too).

#include "engine/core/Log.h"

#include <mutex>
#include <string>
#include <vector>

namespace jm::test {

class LogCapture {
public:
    LogCapture() {
        previous_ = Log::SetSink([this](LogLevel level, std::string_view msg) {
            std::lock_guard lock(mutex_);
            lines_.emplace_back(msg);
            levels_.push_back(level);
        });
    }
    ~LogCapture() { Log::SetSink(std::move(previous_)); }

    // Returns a copy, so the caller can read it without the lock while logging goes on.
    std::vector<std::string> Lines() const {
        std::lock_guard lock(mutex_);
        return lines_;
    }
    bool Contains(std::string_view text) const {
        std::lock_guard lock(mutex_);
        for (const auto& l : lines_)
            if (l.find(text) != std::string::npos) return true;
        return false;
    }
    void Clear() {
        std::lock_guard lock(mutex_);
        lines_.clear();
        levels_.clear();
    }

private:
    Log::Sink previous_;
    mutable std::mutex mutex_;
    std::vector<std::string> lines_;
    std::vector<LogLevel> levels_;
};

} // namespace jm::test
