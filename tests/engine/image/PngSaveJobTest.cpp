/*
 * Runs save jobs from Start through Wait and then checks two things: what the job reports about
 * itself and what LoadPng finds on disk. Results are read only after Wait, because a worker does
 * the writing. The last test moves the writer into a forked child and kills it at varying moments,
 * so the picture left on disk is judged by a process that took no part in that write.
 */
#include "engine/image/PngSaveJob.h"

#include "engine/image/Png.h"
#include "support/LogCapture.h"
#include "support/TempDir.h"

#include <chrono>
#include <csignal>
#include <gtest/gtest.h>
#include <random>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace jm {
namespace {

namespace fs = std::filesystem;

// Smooth bands with noise in them: compresses like a painted picture, with something in every strip.
Image Picture(int width, int height, unsigned seed) {
    Image image(width, height);
    std::mt19937 rng(seed);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            std::uint8_t* p = image.PixelAt(x, y);
            p[0] = static_cast<std::uint8_t>(x + seed);
            p[1] = static_cast<std::uint8_t>(y / 3);
            p[2] = static_cast<std::uint8_t>(rng() & 7);
            // The left eighth is fully transparent but keeps its colours, so a save that dropped
            // colour under zero alpha would fail the comparison. At width 300 that is columns 0 to
            // 36.
            p[3] = x < width / 8 ? 0 : 255;
        }
    return image;
}

TEST(PngSaveJobTest, TheWorkerWritesThePictureAndReadsItBack) {
    test::TempDir dir;
    const Image picture = Picture(300, 400, 1);
    const fs::path file = dir.Path() / "result.png";
    for (bool readBack : {false, true}) {
        SCOPED_TRACE(readBack);
        std::unique_ptr<PngSaveJob> job = PngSaveJob::Start(file, picture, readBack);
        job->Wait();
        ASSERT_TRUE(job->Done());
        EXPECT_TRUE(job->Written());
        EXPECT_EQ(job->Path(), file);
        const std::optional<Image> loaded = LoadPng(file);
        ASSERT_TRUE(loaded);
        EXPECT_EQ(*loaded, picture);
        // Without a read-back request the optional stays empty and ReadBackMatches is false, so
        // false alone does not mean the file differs.
        EXPECT_EQ(job->ReadBack().has_value(), readBack);
        EXPECT_EQ(job->ReadBackMatches(), readBack);
        if (readBack) {
            EXPECT_EQ(*job->ReadBack(), picture);
        }
    }
    // Rows held elsewhere, bottom-up: the file holds them top-down, and the read-back matches them.
    const Image flipped = Image::FromBottomUp(picture.width, picture.height, picture.pixels.data());
    // The rows are reversed twice, once in flipped and once by the view, which gives picture
    // again. The lambda captures by reference, so both images must outlive the job.
    std::unique_ptr<PngSaveJob> job = PngSaveJob::Start(
        file, [&] { return ImageView::BottomUp(picture.width, picture.height, flipped.pixels.data()); },
        true);
    job->Wait();
    ASSERT_TRUE(job->Written() && job->ReadBack());
    EXPECT_EQ(*job->ReadBack(), picture);
    EXPECT_TRUE(job->ReadBackMatches());
}

TEST(PngSaveJobTest, AFailedWriteIsReportedAndLogged) {
    test::TempDir dir;
    test::LogCapture log;
    // A folder stands where the file should go.
    const fs::path blocked = dir.Path() / "taken.png";
    fs::create_directories(blocked / "inside");
    std::unique_ptr<PngSaveJob> job = PngSaveJob::Start(blocked, Picture(16, 16, 2), true);
    job->Wait();
    EXPECT_FALSE(job->Written());
    // A read-back was requested, but a failed write leaves none.
    EXPECT_FALSE(job->ReadBack());
    EXPECT_TRUE(log.Contains("image: cannot save"));
}

// A writer killed at any moment leaves one of the pictures it wrote, never a broken file.
TEST(PngSaveJobTest, AKilledWriterLeavesTheOldOrTheNewPicture) {
    test::TempDir dir;
    const fs::path file = dir.Path() / "result.png";
    // Red is x + seed, so the two pictures differ in every pixel and a mixture of their rows would
    // equal neither.
    const Image pictures[2] = {Picture(256, 512, 3), Picture(256, 512, 4)};
    ASSERT_TRUE(SavePng(file, pictures[0]));
    std::mt19937 rng(5);
    for (int round = 0; round < 8; ++round) {
        int ready[2];
        ASSERT_EQ(pipe(ready), 0);
        const pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            // Writes the two pictures in turn, and says so after the first.
            for (int i = 1;; ++i) {
                // Starts with pictures[1], since pictures[0] is already on disk, then alternates.
                PngSaveJob::Start(file, pictures[i % 2], false)->Wait();
                if (i == 1 && write(ready[1], "w", 1) != 1) _exit(1);
            }
        }
        char byte = 0;
        ASSERT_EQ(read(ready[0], &byte, 1), 1) << "the writer died";
        std::this_thread::sleep_for(std::chrono::microseconds(rng() % 6000));
        kill(child, SIGKILL);
        // Reaps the child, so it is certainly gone before the file is read.
        waitpid(child, nullptr, 0);
        close(ready[0]);
        close(ready[1]);
        const std::optional<Image> left = LoadPng(file);
        ASSERT_TRUE(left) << "round " << round;
        EXPECT_TRUE(*left == pictures[0] || *left == pictures[1]) << "round " << round;
    }
}

} // namespace
} // namespace jm
