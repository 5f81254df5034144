#pragma once
// Captures the engine log for the lifetime of the object.

#include "engine/core/Log.h"

#include <string>
#include <vector>

namespace jm::test {

class LogCapture {
public:
    LogCapture() {
        previous_ = Log::SetSink([this](LogLevel level, std::string_view msg) {
            lines_.emplace_back(msg);
            levels_.push_back(level);
        });
    }
    ~LogCapture() { Log::SetSink(std::move(previous_)); }

    const std::vector<std::string>& Lines() const { return lines_; }
    bool Contains(std::string_view text) const {
        for (const auto& l : lines_)
            if (l.find(text) != std::string::npos) return true;
        return false;
    }
    void Clear() {
        lines_.clear();
        levels_.clear();
    }

private:
    Log::Sink previous_;
    std::vector<std::string> lines_;
    std::vector<LogLevel> levels_;
};

} // namespace jm::test
