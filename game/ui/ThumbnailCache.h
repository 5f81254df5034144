#pragma once
// Small copies of the level result pictures for the level list, decoded on worker threads and kept.
//
// Decoding twenty 1080 x 1080 PNG files on the main thread is a visible freeze; the list asks this
// cache instead. Request() looks at the file (its size and write time, a few microseconds) and, when
// the cached copy is missing or older than the file, queues a decode on a worker; the worker shrinks
// the picture to at most `side` pixels a side. Poll() (main thread, once a frame) hands finished
// decodes over as sprites. So a picture rewritten by a new result is decoded again on the next
// request, and a warm list costs a file status per level.

#include "engine/render/Sprite.h"

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <filesystem>
#include <map>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace jm {

struct Image;

class ThumbnailCache {
public:
    enum class State {
        NoFile,  // no picture at the path
        Pending, // a decode is queued or running; the sprite (if any) is the older copy
        Ready,   // the sprite matches the file
        Failed   // the file does not decode (logged once per version of the file)
    };

    // side: largest width or height of a thumbnail; workers: decoding threads (0: a few, by cores).
    explicit ThumbnailCache(int side = 320, int workers = 0);
    ~ThumbnailCache();
    ThumbnailCache(const ThumbnailCache&) = delete;
    ThumbnailCache& operator=(const ThumbnailCache&) = delete;

    // Brings the entry for path up to date with the file (queues a decode when needed) and says
    // where it stands. Main thread.
    State Request(const std::filesystem::path& path);
    // The last decoded thumbnail of path (possibly of an older version while Pending), or null.
    std::shared_ptr<Sprite> Get(const std::filesystem::path& path) const;
    // Hands finished decodes over; true when at least one entry changed. Main thread.
    bool Poll();
    // Blocks until every queued decode has finished, then hands them over (tests, benchmarks).
    void WaitAll();
    // Forgets everything (the next request decodes again).
    void Clear();

    int Side() const { return side_; }

    // The picture shrunk to fit side x side (area average on premultiplied colours); images that
    // fit already are returned as they are.
    static Image Shrink(const Image& image, int side);

private:
    struct Stamp {
        std::uintmax_t size = 0;
        std::filesystem::file_time_type time{};
        bool operator==(const Stamp&) const = default;
    };
    struct Entry {
        Stamp stamp; // of the version last decoded or being decoded
        State state = State::NoFile;
        std::shared_ptr<Sprite> sprite;
        std::uint64_t job = 0; // the decode whose result counts
    };
    struct Job {
        std::uint64_t id;
        std::filesystem::path path;
    };
    struct Done {
        std::uint64_t id;
        std::filesystem::path path;
        std::unique_ptr<Image> image; // null: did not decode
    };

    void Work();
    void Decode(Job job);
    // Decodes up to `count` queued pictures on the calling thread (a build without threads).
    void DecodeQueued(std::size_t count);

    int side_;
    std::map<std::filesystem::path, Entry> entries_;
    std::uint64_t nextJob_ = 1;
    std::size_t inFlight_ = 0; // queued or running, not handed over

    mutable std::mutex mutex_;
    std::condition_variable wake_, finished_;
    std::deque<Job> queue_;
    std::vector<Done> done_;
    bool stop_ = false;
    std::vector<std::thread> workers_;
};

} // namespace jm
