#pragma once
// A picture encoded as PNG and written to its file on a worker thread, so that the frame that took
// it does not wait for the compression and the disk. The write is atomic (AtomicWriteFile): a crash
// or a kill at any moment leaves the old file or the new one under the path, never a partial one.
// With `readBack`, the worker then reads the file back and decodes it, for callers that want what
// the file holds rather than what was captured.
//
// The owner polls Done() once a frame on its own thread (or calls Wait()) and then reads the
// outcome; the job never calls back into the game from the worker. Destroying a job waits for it.

#include "engine/image/Image.h"

#include <atomic>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <thread>

namespace jm {

class PngSaveJob {
public:
    // Starts the job at once; the image is moved in (the caller keeps its own texture).
    static std::unique_ptr<PngSaveJob> Start(std::filesystem::path path, Image image, bool readBack);
    // The same with the picture still to be finished, or held elsewhere: `make` runs first, on the
    // worker, and the pixels it shows are the ones encoded (an invalid view is not written and counts
    // as a failed write). They must stay as they are until the job is done; `make` is kept until then,
    // so what it holds lives that long.
    static std::unique_ptr<PngSaveJob> Start(std::filesystem::path path, std::function<ImageView()> make,
                                             bool readBack);
    ~PngSaveJob();
    PngSaveJob(const PngSaveJob&) = delete;
    PngSaveJob& operator=(const PngSaveJob&) = delete;

    // True once the worker has finished (written or failed); never blocks.
    bool Done() const { return done_.load(std::memory_order_acquire); }
    // Blocks until Done().
    void Wait();

    // Valid once Done(): whether the file now holds the picture, and (with readBack) the picture as
    // decoded from the file, nullopt if it could not be read back.
    bool Written() const { return written_; }
    const std::optional<Image>& ReadBack() const { return readBack_; }
    // With readBack, once Done(): the file decoded to exactly the pixels that were encoded.
    bool ReadBackMatches() const { return readBackMatches_; }
    const std::filesystem::path& Path() const { return path_; }

private:
    PngSaveJob(std::filesystem::path path, Image image, bool readBack);
    static std::unique_ptr<PngSaveJob> Launch(std::unique_ptr<PngSaveJob> job);
    void Run();

    std::filesystem::path path_;
    Image image_;
    std::function<ImageView()> make_;
    bool wantReadBack_ = false;
    bool written_ = false;
    std::optional<Image> readBack_;
    bool readBackMatches_ = false;
    std::atomic<bool> done_{false};
    std::thread worker_;
};

} // namespace jm
