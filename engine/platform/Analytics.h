#pragma once
// The game's analytics SDK and attribution SDK. Both keep their events on disk as JSON lines, one
// event a line, keys in this order:
//   {"time":"2024-05-01T12:00:00.123Z","name":"level_start","parameters":{"level_number":"1"}}
// (time in UTC, parameters in the order they were added).
//
// Analytics buffers its events in memory and appends them to its file (analytics.jsonl in the data
// folder) when the buffer is sent: on request, when it holds AutoSendCount events, and when the
// instance goes away. The append and its flush to disk run on the instance's writer thread, so a
// send costs the frame nothing (a build without threads writes at once). Attribution writes each
// event at once (attribution.jsonl).
// A file that cannot be written is logged ("analytics: ..."); the events go back to the buffer for
// the next send. Called from the main thread.

#include <condition_variable>
#include <cstddef>
#include <filesystem>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <utility>
#include <variant>
#include <vector>

namespace jm {

// One parameter value of an analytics event: text, or a boolean.
using AnalyticsValue = std::variant<std::string, bool>;
// Parameters in the order they were added.
using AnalyticsParameters = std::vector<std::pair<std::string, AnalyticsValue>>;
// Text-to-text values of an attribution event, in order.
using AttributionValues = std::vector<std::pair<std::string, std::string>>;

class Analytics {
public:
    static constexpr const char* FileName = "analytics.jsonl";
    static constexpr std::size_t AutoSendCount = 32;
    // Unsent events beyond this many (the file keeps failing) are dropped, oldest first.
    static constexpr std::size_t MaxBufferedCount = 1024;

    // The shared instance, or null before Activate.
    static Analytics* Instance();
    // Makes the shared instance, writing to file (a previous one sends its buffer and goes).
    static Analytics& Activate(std::filesystem::path file);
    // Sends the buffer and drops the shared instance.
    static void Deactivate();

    explicit Analytics(std::filesystem::path file);
    ~Analytics();
    Analytics(const Analytics&) = delete;
    Analytics& operator=(const Analytics&) = delete;

    // Buffers one event.
    void ReportEvent(std::string_view name, const AnalyticsParameters& parameters);
    // Hands the buffered events to the writer, which appends them to the file and flushes it to disk.
    void SendEventsBuffer();
    // Waits until the writer has done what it was handed (written, or put back into the buffer).
    void Flush();

    // The events not written yet (buffered, or on their way to the file), as the lines they will be
    // written as.
    std::vector<std::string> BufferedLines() const;
    const std::filesystem::path& FilePath() const { return file_; }

private:
    // Writes the buffer (the lock held on entry and on return, let go while writing).
    void WriteBuffer(std::unique_lock<std::mutex>& lock);
    void WriterLoop();
    // Keeps the newest MaxBufferedCount events of the buffer (the lock held).
    void DropOldest();

    std::filesystem::path file_;
    mutable std::mutex mutex_;
    std::condition_variable wake_, idle_;
    std::vector<std::string> buffer_;  // reported, not yet handed to the writer
    std::vector<std::string> sending_; // being written
    bool sendRequested_ = false;
    bool writing_ = false;
    bool stopping_ = false;
    std::thread writer_;
};

class Attribution {
public:
    static constexpr const char* FileName = "attribution.jsonl";

    // The shared instance, or null before Activate.
    static Attribution* Instance();
    static Attribution& Activate(std::filesystem::path file);
    static void Deactivate();

    explicit Attribution(std::filesystem::path file) : file_(std::move(file)) {}

    // Writes one event at once; false (logged) when it could not be written.
    bool TrackEvent(std::string_view name, const AttributionValues& values);

    const std::filesystem::path& FilePath() const { return file_; }

private:
    std::filesystem::path file_;
};

} // namespace jm
