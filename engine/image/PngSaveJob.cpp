/*
 * Runs one PNG save, with an optional read-back check, on its own thread. Both Start overloads
 * fill in the job before Launch starts the worker, because Run reads those members without a lock.
 * The results become readable through the done_ flag, or after Wait has joined the thread.
 */
#include "engine/image/PngSaveJob.h"

#include "engine/core/Threads.h"
#include "engine/image/Png.h"

#include <cstring>

namespace jm {

std::unique_ptr<PngSaveJob> PngSaveJob::Start(std::filesystem::path path, Image image, bool readBack) {
    return Launch(std::unique_ptr<PngSaveJob>(new PngSaveJob(std::move(path), std::move(image), readBack)));
}

std::unique_ptr<PngSaveJob> PngSaveJob::Start(std::filesystem::path path, std::function<ImageView()> make,
                                              bool readBack) {
    std::unique_ptr<PngSaveJob> job(new PngSaveJob(std::move(path), Image(), readBack));
    job->make_ = std::move(make);
    return Launch(std::move(job));
}

std::unique_ptr<PngSaveJob> PngSaveJob::Launch(std::unique_ptr<PngSaveJob> job) {
#if JM_HAS_THREADS
    // The worker holds a raw pointer to the job; it stays valid because moving the unique_ptr does
    // not move the object.
    job->worker_ = std::thread(&PngSaveJob::Run, job.get());
#else
    job->Run(); // no worker threads in this build: the save finishes before Start returns
#endif
    return job;
}

PngSaveJob::PngSaveJob(std::filesystem::path path, Image image, bool readBack)
    : path_(std::move(path)), image_(std::move(image)), wantReadBack_(readBack) {}

PngSaveJob::~PngSaveJob() {
    // Run uses the members to its end, and destroying a std::thread that is still joinable would
    // terminate the program.
    Wait();
}

void PngSaveJob::Wait() {
    if (worker_.joinable()) worker_.join();
}

namespace {

bool Holds(const Image& image, const ImageView& view) {
    if (image.width != view.width || image.height != view.height) return false;
    const std::size_t row = static_cast<std::size_t>(view.width) * 4;
    // Compared row by row because the view may run bottom-up with a negative stride, while the
    // decoded image runs top-down.
    for (int y = 0; y < view.height; ++y)
        if (std::memcmp(image.PixelAt(0, y), view.Row(y), row) != 0) return false;
    return true;
}

} // namespace

void PngSaveJob::Run() {
    const ImageView view = make_ ? make_() : image_.View();
    written_ = view.IsValid() && SavePng(path_, view); // SavePng logs its own failures
    if (written_ && wantReadBack_) {
        readBack_ = LoadPng(path_);
        readBackMatches_ = readBack_ && Holds(*readBack_, view);
    }
    image_ = Image(); // the pixels are not needed any more
    make_ = nullptr;
    // Stored last with release order, so a thread that sees true in Done() also sees the results
    // written above.
    done_.store(true, std::memory_order_release);
}

} // namespace jm
