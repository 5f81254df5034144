/*
 * Records game events as JSON lines appended to a file. Analytics collects lines in buffer_, and
 * WriteBuffer swaps them into sending_ and writes them with the mutex released, on a writer thread
 * where threads exist and otherwise on the caller's. A failed batch returns to the front of
 * buffer_ for the next send. Attribution has no buffer: it writes each event before returning.
 * Both share EventLine and AppendLines, and each has one replaceable shared instance.
 */
#include "engine/platform/Analytics.h"

#include "engine/core/Files.h"
#include "engine/core/Json.h"
#include "engine/core/Log.h"
#include "engine/core/Threads.h"

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <iterator>
#include <memory>
#include <unistd.h>

// NOTE: written against POSIX (open with O_APPEND, fsync); the web build's file system has them too.

namespace jm {
namespace {

namespace fs = std::filesystem;

// "2024-05-01T12:00:00.123Z"
std::string UtcTimestamp() {
    using namespace std::chrono;
    const auto now = system_clock::now();
    // The part below a second: 1714564800123 ms since the epoch leaves 123. A clock before 1970
    // gives a negative remainder, which is shifted up by 1000 when printed.
    const auto ms = duration_cast<milliseconds>(now.time_since_epoch()).count() % 1000;
    const std::time_t seconds = system_clock::to_time_t(now);
    std::tm utc{};
    gmtime_r(&seconds, &utc);
    char text[64];
    std::snprintf(text, sizeof text, "%04d-%02d-%02dT%02d:%02d:%02d.%03dZ", utc.tm_year + 1900,
                  utc.tm_mon + 1, utc.tm_mday, utc.tm_hour, utc.tm_min, utc.tm_sec,
                  static_cast<int>(ms < 0 ? ms + 1000 : ms));
    return text;
}

std::string EventLine(std::string_view name, OrderedJson parameters) {
    OrderedJson line = OrderedJson::object();
    // Stamped when the event is reported, not when it is written, so a delayed send keeps the
    // event's own time.
    line["time"] = UtcTimestamp();
    line["name"] = std::string(name);
    line["parameters"] = std::move(parameters);
    // Replace invalid UTF-8 rather than throw: names and values come from the game's own code.
    return line.dump(-1, ' ', false, OrderedJson::error_handler_t::replace);
}

// Appends the lines (each followed by a newline) and flushes the file to disk.
bool AppendLines(const fs::path& file, const std::vector<std::string>& lines, const char* prefix) {
    // Nothing to write counts as success, and the file is not even created.
    if (lines.empty()) return true;
    if (file.has_parent_path()) MakeDirectories(file.parent_path());
    int fd;
    do {
        fd = ::open(file.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
    } while (fd < 0 && errno == EINTR);
    if (fd < 0) {
        Log::Warning("%s: cannot open %s: %s", prefix, file.c_str(), std::strerror(errno));
        return false;
    }
    std::string bytes;
    for (const std::string& line : lines) {
        bytes += line;
        bytes += '\n';
    }
    const char* data = bytes.data();
    std::size_t left = bytes.size();
    bool ok = true;
    while (left > 0) {
        const ssize_t written = ::write(fd, data, left);
        if (written < 0) {
            if (errno == EINTR) continue;
            ok = false;
            break;
        }
        // write may accept only part of the bytes; the loop goes on with the rest.
        data += written;
        left -= static_cast<std::size_t>(written);
    }
    if (ok) {
        int synced;
        do {
            synced = ::fsync(fd);
        } while (synced != 0 && errno == EINTR);
        ok = synced == 0;
    }
    // Saved before close, which may overwrite errno.
    const int error = errno;
    ::close(fd);
    if (!ok) Log::Warning("%s: cannot write %s: %s", prefix, file.c_str(), std::strerror(error));
    return ok;
}

std::unique_ptr<Analytics>& SharedAnalytics() {
    static std::unique_ptr<Analytics> instance;
    return instance;
}

std::unique_ptr<Attribution>& SharedAttribution() {
    static std::unique_ptr<Attribution> instance;
    return instance;
}

} // namespace

// ---- Analytics

Analytics* Analytics::Instance() {
    return SharedAnalytics().get();
}

Analytics& Analytics::Activate(fs::path file) {
    auto& shared = SharedAnalytics();
    // Destroying the old instance first lets it write its remaining events and join its writer
    // before the new one exists. Assigning directly would build the new one while the old still
    // ran. Pointers from Instance() to the old object become invalid.
    shared.reset();
    shared = std::make_unique<Analytics>(std::move(file));
    return *shared;
}

void Analytics::Deactivate() {
    SharedAnalytics().reset();
}

Analytics::Analytics(fs::path file) : file_(std::move(file)) {
#if JM_HAS_THREADS
    // Started in the body, when the members that WriterLoop uses are already constructed.
    writer_ = std::thread(&Analytics::WriterLoop, this);
#endif
}

Analytics::~Analytics() {
#if JM_HAS_THREADS
    {
        // The lock must be released before join, because the writer needs the mutex to see the
        // flags and finish.
        std::lock_guard lock(mutex_);
        sendRequested_ = true; // what is left goes to the file before the writer stops
        stopping_ = true;
    }
    wake_.notify_one();
    writer_.join();
#else
    SendEventsBuffer();
#endif
}

void Analytics::ReportEvent(std::string_view name, const AnalyticsParameters& parameters) {
    OrderedJson values = OrderedJson::object();
    for (const auto& [key, value] : parameters) {
        if (const auto* text = std::get_if<std::string>(&value)) {
            values[key] = *text;
        } else {
            values[key] = std::get<bool>(value);
        }
    }
    std::string line = EventLine(name, std::move(values));
    bool full = false;
    {
        // The line is built before locking, so JSON work does not hold up the writer.
        std::lock_guard lock(mutex_);
        buffer_.push_back(std::move(line));
        DropOldest();
        full = buffer_.size() >= AutoSendCount;
    }
    // Called outside the lock, since SendEventsBuffer takes the same mutex. While writes fail and
    // the buffer stays at the threshold, each new report asks for another attempt.
    if (full) SendEventsBuffer();
}

void Analytics::SendEventsBuffer() {
    std::unique_lock lock(mutex_);
#if JM_HAS_THREADS
    sendRequested_ = true;
    lock.unlock();
    wake_.notify_one();
#else
    WriteBuffer(lock);
#endif
}

// Waits for a requested send but does not request one; call SendEventsBuffer first. It also
// returns after a failed write, with the lines back in buffer_.
void Analytics::Flush() {
    std::unique_lock lock(mutex_);
    idle_.wait(lock, [this] { return !sendRequested_ && !writing_; });
}

std::vector<std::string> Analytics::BufferedLines() const {
    std::lock_guard lock(mutex_);
    // Lines being written are older than those in buffer_, so they come first.
    std::vector<std::string> lines = sending_;
    lines.insert(lines.end(), buffer_.begin(), buffer_.end());
    return lines;
}

// Call with mutex_ held. With a limit of 5 and 7 lines waiting, the first 2 are removed.
void Analytics::DropOldest() {
    if (buffer_.size() <= MaxBufferedCount) return;
    const std::size_t dropped = buffer_.size() - MaxBufferedCount;
    Log::Warning("analytics: %s cannot be written; dropping the oldest %zu unsent event%s", file_.c_str(),
                 dropped, dropped == 1 ? "" : "s");
    buffer_.erase(buffer_.begin(), buffer_.begin() + static_cast<std::ptrdiff_t>(dropped));
}

void Analytics::WriteBuffer(std::unique_lock<std::mutex>& lock) {
    // Entered and left with the lock held. Clearing the request before the write lets one that
    // arrives meanwhile stay set and cause another pass.
    sendRequested_ = false;
    if (!buffer_.empty()) {
        sending_.swap(buffer_);
        writing_ = true;
        lock.unlock();
        const bool written = AppendLines(file_, sending_, "analytics");
        lock.lock();
        if (!written) { // in front of what was reported meanwhile, for the next send
            // If A and B fail while C is reported, the buffer becomes A, B, C, so the order of
            // events is kept.
            buffer_.insert(buffer_.begin(), std::make_move_iterator(sending_.begin()),
                           std::make_move_iterator(sending_.end()));
            DropOldest();
        }
        sending_.clear();
        writing_ = false;
    }
    // Sent even when there was nothing to write, because Flush may be waiting for the request
    // itself to clear.
    idle_.notify_all();
}

void Analytics::WriterLoop() {
    std::unique_lock lock(mutex_);
    for (;;) {
        wake_.wait(lock, [this] { return sendRequested_ || stopping_; });
        // Checked before stopping, so the destructor's last request is served. A failure then is
        // not retried, and the loop still ends.
        if (sendRequested_) {
            WriteBuffer(lock);
        } else {
            return; // stopping, and everything asked for is done
        }
    }
}

// ---- Attribution

Attribution* Attribution::Instance() {
    return SharedAttribution().get();
}

Attribution& Attribution::Activate(fs::path file) {
    auto& shared = SharedAttribution();
    // Needs no reset first, as TrackEvent leaves nothing waiting to be written.
    shared = std::make_unique<Attribution>(std::move(file));
    return *shared;
}

void Attribution::Deactivate() {
    SharedAttribution().reset();
}

bool Attribution::TrackEvent(std::string_view name, const AttributionValues& values) {
    OrderedJson parameters = OrderedJson::object();
    for (const auto& [key, value] : values)
        parameters[key] = value;
    // Blocks the caller until the line is synced to disk. On false the event is not kept for a
    // later attempt.
    return AppendLines(file_, {EventLine(name, std::move(parameters))}, "attribution");
}

} // namespace jm
