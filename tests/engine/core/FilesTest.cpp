/*
 * Exercises the file helpers against real files in a temporary folder: atomic writing, bounded
 * reading, folder creation, moving without overwriting, and clearing out abandoned temporaries.
 * Tests that expect failures also hold a LogCapture, because the helpers report trouble both in
 * their return value and in a log line starting with "files: ". A missing file is the quiet
 * exception: ReadFile returns nullopt and logs nothing. FolderEntries lets a test prove that no
 * stray temporary is left beside the result.
 */
#include "engine/core/Files.h"

#include "support/LogCapture.h"
#include "support/TempDir.h"

#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace jm {
namespace {

namespace fs = std::filesystem;

std::vector<std::string> FolderEntries(const fs::path& folder) {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder))
        names.push_back(entry.path().filename().string());
    // directory_iterator gives entries in no set order, so sort before comparing.
    std::sort(names.begin(), names.end());
    return names;
}

void WritePlain(const fs::path& path, const std::string& bytes) {
    // The temporary stream is destroyed at the end of the statement, which flushes and closes the
    // file before the caller goes on.
    std::ofstream(path, std::ios::binary) << bytes;
}

TEST(FilesTest, AtomicWriteReplacesTheFileAndLeavesNothingElse) {
    test::TempDir dir;
    const fs::path file = dir.Path() / "data.bin";
    // The length is given because a plain literal would stop at the zero byte: 5 + 1 + 16 = 22
    // bytes.
    const std::string first("first\0with a zero byte", 22);
    ASSERT_TRUE(AtomicWriteFile(file, first));
    EXPECT_EQ(ReadFile(file), first);

    ASSERT_TRUE(AtomicWriteFile(file, "second"));
    EXPECT_EQ(ReadFile(file), "second");
    // An empty write leaves an existing empty file, which reads as "" and not as nullopt.
    ASSERT_TRUE(AtomicWriteFile(file, ""));
    EXPECT_EQ(ReadFile(file), "");
    EXPECT_EQ(FolderEntries(dir.Path()), std::vector<std::string>{"data.bin"});
}

TEST(FilesTest, FailedAtomicWriteKeepsTheOldStateAndLogs) {
    test::TempDir dir;
    test::LogCapture log;
    // A folder where the file should be: the rename fails after the temporary was written.
    fs::create_directory(dir.Path() / "taken");
    EXPECT_FALSE(AtomicWriteFile(dir.Path() / "taken", "bytes"));
    EXPECT_TRUE(fs::is_directory(dir.Path() / "taken"));
    // The temporary must be gone again after the failed rename.
    EXPECT_EQ(FolderEntries(dir.Path()), std::vector<std::string>{"taken"});
    // A missing folder: nothing can be created.
    EXPECT_FALSE(AtomicWriteFile(dir.Path() / "missing" / "file", "bytes"));
    ASSERT_EQ(log.Lines().size(), 2u);
    for (const std::string& line : log.Lines())
        EXPECT_EQ(line.rfind("files: ", 0), 0u) << line;
}

TEST(FilesTest, ReadFileOfAMissingFileIsEmptyAndQuiet) {
    test::TempDir dir;
    test::LogCapture log;
    EXPECT_EQ(ReadFile(dir.Path() / "absent"), std::nullopt);
    EXPECT_FALSE(FileExists(dir.Path() / "absent"));
    EXPECT_TRUE(log.Lines().empty());

    // A folder exists but is no file to read.
    EXPECT_FALSE(FileExists(dir.Path()));
    EXPECT_EQ(ReadFile(dir.Path()), std::nullopt);
    EXPECT_TRUE(log.Contains("files: "));
}

// A FIFO once blocked start-up forever and a link to /dev/zero was read until memory ran out.
TEST(FilesTest, ReadFileTakesOnlyRegularFilesWithinTheirSize) {
    test::TempDir dir;
    test::LogCapture log;
    const fs::path fifo = dir.Path() / "fifo";
    // Opening a FIFO for reading normally blocks until a writer comes, and none does here, so a
    // plain blocking read would hang the test.
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0644), 0);
    EXPECT_EQ(ReadFile(fifo), std::nullopt);
    const fs::path zero = dir.Path() / "zero";
    fs::create_symlink("/dev/zero", zero);
    EXPECT_EQ(ReadFile(zero), std::nullopt);
    EXPECT_EQ(log.Lines().size(), 2u);
    EXPECT_TRUE(log.Contains("is not a regular file"));

    const fs::path big = dir.Path() / "big";
    WritePlain(big, std::string(1000, 'x'));
    // The limit is inclusive: the 1000 bytes are refused at 999 and read at 1000.
    EXPECT_EQ(ReadFile(big, 999), std::nullopt);
    EXPECT_TRUE(log.Contains("more than the 999 allowed"));
    EXPECT_EQ(ReadFile(big, 1000)->size(), 1000u);
    const fs::path link = dir.Path() / "link";
    fs::create_symlink(big, link);
    EXPECT_EQ(ReadFile(link)->size(), 1000u); // a link to a regular file is fine
}

TEST(FilesTest, MakeDirectories) {
    test::TempDir dir;
    test::LogCapture log;
    EXPECT_TRUE(MakeDirectories(dir.Path() / "a" / "b" / "c"));
    EXPECT_TRUE(fs::is_directory(dir.Path() / "a" / "b" / "c"));
    EXPECT_TRUE(MakeDirectories(dir.Path() / "a")); // already there
    EXPECT_TRUE(log.Lines().empty());

    WritePlain(dir.Path() / "file", "x");
    EXPECT_FALSE(MakeDirectories(dir.Path() / "file"));
    EXPECT_FALSE(MakeDirectories(dir.Path() / "file" / "below"));
    EXPECT_TRUE(log.Contains("files: cannot create folder"));
}

TEST(FilesTest, MoveFileNoReplaceNeverOverwrites) {
    test::TempDir dir;
    test::LogCapture log;
    WritePlain(dir.Path() / "a", "A");
    WritePlain(dir.Path() / "b", "B");
    EXPECT_FALSE(MoveFileNoReplace(dir.Path() / "a", dir.Path() / "b"));
    EXPECT_EQ(ReadFile(dir.Path() / "a"), "A");
    EXPECT_EQ(ReadFile(dir.Path() / "b"), "B");
    EXPECT_TRUE(log.Contains("files: "));

    EXPECT_TRUE(MoveFileNoReplace(dir.Path() / "a", dir.Path() / "c"));
    EXPECT_FALSE(FileExists(dir.Path() / "a"));
    EXPECT_EQ(ReadFile(dir.Path() / "c"), "A");
}

TEST(FilesTest, RemoveStaleTemporariesTakesOnlyThoseOfDeadProcesses) {
    test::TempDir dir;
    pid_t dead = fork();
    // _exit ends the child without running the exit handlers or flushing the buffers it inherited
    // from the test process.
    if (dead == 0) _exit(0);
    ASSERT_GT(dead, 0);
    // Reaping the child frees its process ID; until then it would linger as a zombie that still
    // holds the number.
    waitpid(dead, nullptr, 0);

    const fs::path file = dir.Path() / "prefs.json";
    const std::string deadTemporary = "prefs.json.tmp-" + std::to_string(dead) + "-3";
    const std::string ownTemporary = "prefs.json.tmp-" + std::to_string(getpid()) + "-0";
    // Of the four names just the first may go: the second belongs to this running process, the
    // third carries no process number, and the fourth belongs to another file.
    for (const std::string& name : {deadTemporary, ownTemporary, std::string("prefs.json.tmp-notapid"),
                                    std::string("other.json.tmp-") + std::to_string(dead) + "-0"})
        WritePlain(dir.Path() / name, "partial");

    EXPECT_EQ(RemoveStaleTemporaries(file), 1);
    EXPECT_FALSE(fs::exists(dir.Path() / deadTemporary));
    EXPECT_TRUE(fs::exists(dir.Path() / ownTemporary));
    EXPECT_EQ(FolderEntries(dir.Path()).size(), 3u);
}

} // namespace
} // namespace jm
