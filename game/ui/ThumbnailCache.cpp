/*
 * Decodes picture files into small sprites, on worker threads where there are some. Request queues
 * a job, a worker loads and shrinks the picture, and Poll turns the result into a sprite. The
 * mutex guards the queue, the finished list, inFlight_ and stop_; entries_ is used without it, so
 * Request, Get, Poll, WaitAll and Clear belong on one thread. Without workers, Poll and WaitAll do
 * the decoding themselves.
 */
#include "game/ui/ThumbnailCache.h"

#include "engine/core/Log.h"
#include "engine/core/Threads.h"
#include "engine/image/Png.h"

#include <algorithm>
#include <system_error>

namespace jm {

ThumbnailCache::ThumbnailCache(int side, int workers) : side_(std::max(1, side)) {
    // Half the hardware threads, held between 1 and 4: 6 threads give 3, 16 give 4, and an unknown
    // count, reported as 0, gives 1.
    if (workers <= 0) workers = static_cast<int>(std::clamp(std::thread::hardware_concurrency() / 2, 1u, 4u));
#if JM_HAS_THREADS
    for (int i = 0; i < workers; ++i)
        workers_.emplace_back([this] { Work(); });
#endif
}

ThumbnailCache::~ThumbnailCache() {
    {
        // stop_ changes under the lock so a worker about to wait can't miss the wake-up. Queued
        // jobs are dropped, while a decode under way finishes before join returns.
        std::lock_guard lock(mutex_);
        stop_ = true;
        queue_.clear();
    }
    wake_.notify_all();
    for (std::thread& t : workers_)
        t.join();
}

ThumbnailCache::State ThumbnailCache::Request(const std::filesystem::path& path) {
    std::error_code ec;
    Stamp stamp;
    stamp.size = std::filesystem::file_size(path, ec);
    if (!ec) stamp.time = std::filesystem::last_write_time(path, ec);
    if (ec) {
        // No picture (never made, or removed): forget any older copy.
        entries_.erase(path);
        return State::NoFile;
    }
    Entry& entry = entries_[path];
    // An unchanged file is not queued twice, and a Failed one isn't decoded again while its size
    // and time stay the same.
    if (entry.state != State::NoFile && entry.stamp == stamp) return entry.state;
    entry.stamp = stamp;
    entry.state = State::Pending;
    // The new number outdates a job still running for this path: if job 4 is replaced by 5, Poll
    // discards the result of 4.
    entry.job = nextJob_++;
    {
        std::lock_guard lock(mutex_);
        queue_.push_back({entry.job, path});
        ++inFlight_;
    }
    wake_.notify_one();
    return State::Pending;
}

std::shared_ptr<Sprite> ThumbnailCache::Get(const std::filesystem::path& path) const {
    auto it = entries_.find(path);
    return it == entries_.end() ? nullptr : it->second.sprite;
}

bool ThumbnailCache::Poll() {
    if (workers_.empty()) DecodeQueued(1); // no worker threads: one picture a frame on this one
    std::vector<Done> done;
    {
        std::lock_guard lock(mutex_);
        if (done_.empty()) return false;
        done.swap(done_);
        // inFlight_ covers queued, decoding and uncollected jobs, so it drops here, not when a
        // decode ends.
        inFlight_ -= done.size();
    }
    bool changed = false;
    for (Done& d : done) {
        auto it = entries_.find(d.path);
        if (it == entries_.end() || it->second.job != d.id) continue; // superseded or forgotten
        Entry& entry = it->second;
        if (d.image) {
            entry.sprite = Sprite::Create(Texture2D::FromImage(*d.image));
            entry.state = State::Ready;
        } else {
            Log::Warning("thumbnails: %s does not decode; the level shows no picture",
                         d.path.string().c_str());
            entry.sprite.reset();
            entry.state = State::Failed;
        }
        changed = true;
    }
    return changed;
}

void ThumbnailCache::WaitAll() {
    if (workers_.empty()) DecodeQueued(static_cast<std::size_t>(-1));
    {
        std::unique_lock lock(mutex_);
        // An empty queue isn't enough, as a worker may still hold the last job: with 3 in flight
        // and 2 done, the wait goes on.
        finished_.wait(lock, [this] { return queue_.empty() && done_.size() == inFlight_; });
    }
    Poll();
}

void ThumbnailCache::Clear() {
    // Running jobs carry on; Poll drops their results for lack of an entry or a matching number.
    entries_.clear();
}

void ThumbnailCache::Work() {
    for (;;) {
        Job job;
        {
            std::unique_lock lock(mutex_);
            wake_.wait(lock, [this] { return stop_ || !queue_.empty(); });
            if (stop_) return;
            job = std::move(queue_.front());
            queue_.pop_front();
        }
        Decode(std::move(job));
    }
}

void ThumbnailCache::Decode(Job job) {
    std::unique_ptr<Image> image;
    if (std::optional<Image> decoded = LoadPng(job.path))
        image = std::make_unique<Image>(Shrink(*decoded, side_));
    {
        std::lock_guard lock(mutex_);
        // A failed load is passed on too, with a null image, so Poll can mark it Failed and
        // WaitAll's count adds up.
        done_.push_back({job.id, std::move(job.path), std::move(image)});
    }
    finished_.notify_all();
}

void ThumbnailCache::DecodeQueued(std::size_t count) {
    for (; count > 0; --count) {
        Job job;
        {
            std::lock_guard lock(mutex_);
            if (queue_.empty()) return;
            job = std::move(queue_.front());
            queue_.pop_front();
        }
        Decode(std::move(job));
    }
}

Image ThumbnailCache::Shrink(const Image& image, int side) {
    if (!image.IsValid() || (image.width <= side && image.height <= side)) return image;
    // The longer side becomes side: 1024 by 768 with side 256 gives 256 by 192.
    const float scale = static_cast<float>(side) / static_cast<float>(std::max(image.width, image.height));
    const int w = std::max(1, static_cast<int>(image.width * scale + 0.5f));
    const int h = std::max(1, static_cast<int>(image.height * scale + 0.5f));
    Image out(w, h);
    for (int y = 0; y < h; ++y) {
        // Source rows are split without gaps: 10 rows into 4 give 0-2, 2-5, 5-7 and 7-10, each end
        // excluded.
        const int y0 = y * image.height / h, y1 = std::max(y0 + 1, (y + 1) * image.height / h);
        for (int x = 0; x < w; ++x) {
            const int x0 = x * image.width / w, x1 = std::max(x0 + 1, (x + 1) * image.width / w);
            std::uint32_t r = 0, g = 0, b = 0, a = 0;
            for (int sy = y0; sy < y1; ++sy) {
                const std::uint8_t* p = image.PixelAt(x0, sy);
                for (int sx = x0; sx < x1; ++sx, p += 4) {
                    // Premultiplied, so transparent pixels lend no colour to the edges.
                    r += p[0] * p[3];
                    g += p[1] * p[3];
                    b += p[2] * p[3];
                    a += p[3];
                }
            }
            const std::uint32_t n = static_cast<std::uint32_t>((x1 - x0) * (y1 - y0));
            std::uint8_t* q = out.PixelAt(x, y);
            if (a == 0) continue;
            // Dividing by the summed alpha undoes the weighting: an opaque red of 200 beside a
            // clear pixel gives 51000 / 255 = 200, not 100, with alpha 128.
            q[0] = static_cast<std::uint8_t>(std::min<std::uint32_t>(255, (r + a / 2) / a));
            q[1] = static_cast<std::uint8_t>(std::min<std::uint32_t>(255, (g + a / 2) / a));
            q[2] = static_cast<std::uint8_t>(std::min<std::uint32_t>(255, (b + a / 2) / a));
            q[3] = static_cast<std::uint8_t>((a + n / 2) / n);
        }
    }
    return out;
}

} // namespace jm
