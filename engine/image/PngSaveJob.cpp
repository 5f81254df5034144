#include "engine/image/PngSaveJob.h"

#include "engine/core/Threads.h"
#include "engine/image/Png.h"

namespace jm {

std::unique_ptr<PngSaveJob> PngSaveJob::Start(std::filesystem::path path, Image image, bool readBack) {
    std::unique_ptr<PngSaveJob> job(new PngSaveJob(std::move(path), std::move(image), readBack));
#if JM_HAS_THREADS
    job->worker_ = std::thread(&PngSaveJob::Run, job.get());
#else
    job->Run(); // no worker threads in this build: the save finishes before Start returns
#endif
    return job;
}

PngSaveJob::PngSaveJob(std::filesystem::path path, Image image, bool readBack)
    : path_(std::move(path)), image_(std::move(image)), wantReadBack_(readBack) {}

PngSaveJob::~PngSaveJob() {
    Wait();
}

void PngSaveJob::Wait() {
    if (worker_.joinable()) worker_.join();
}

void PngSaveJob::Run() {
    written_ = SavePng(path_, image_); // logs its own failures
    image_ = Image();                  // the pixels are not needed any more
    if (written_ && wantReadBack_) readBack_ = LoadPng(path_);
    done_.store(true, std::memory_order_release);
}

} // namespace jm
