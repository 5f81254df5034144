/*
 * Reads whole files into memory and replaces or moves them through raw POSIX calls, so that each
 * step can be checked and logged. A write goes to a temporary file in the target's folder, is
 * flushed and closed, and only then takes the target's name; the folder is flushed last. The
 * writer and the cleanup of leftovers share one naming scheme, which lets the cleanup read the
 * writing process's id back out of a name. Successful writes and moves raise a shared counter that
 * other code can poll.
 */
#include "engine/core/Files.h"

#include "engine/core/Log.h"

#include <atomic>
#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

// NOTE: written against POSIX (open/fsync/rename/link); the web build's file system offers the same calls.

namespace jm {
namespace {

namespace fs = std::filesystem;

std::atomic<unsigned long> fileChanges{0};

// Shared by the whole process, so two writes to the same path, even from two threads, take
// different temporary names.
std::atomic<unsigned> temporaryCounter{0};

// Repeats the open while a signal interrupts it; any other failure returns -1 with errno intact
// for the caller's log. O_CLOEXEC keeps the descriptor from passing to a program started with
// exec.
int OpenRetrying(const char* path, int flags, mode_t mode = 0) {
    int fd;
    do {
        fd = ::open(path, flags | O_CLOEXEC, mode);
    } while (fd < 0 && errno == EINTR);
    return fd;
}

// write() may accept fewer bytes than offered: if it takes 4 of 10, data moves on by 4 and the
// loop offers the remaining 6. On false, errno still holds the cause and part of the bytes may
// already be in the file.
bool WriteAll(int fd, std::string_view bytes) {
    const char* data = bytes.data();
    size_t left = bytes.size();
    while (left > 0) {
        ssize_t written = ::write(fd, data, left);
        if (written < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        data += written;
        left -= static_cast<size_t>(written);
    }
    return true;
}

bool SyncRetrying(int fd) {
    int result;
    do {
        result = ::fsync(fd);
    } while (result != 0 && errno == EINTR);
    return result == 0;
}

// A bare name such as "save.dat" has an empty parent path, which cannot be opened or listed, so it
// becomes the current folder.
fs::path FolderOf(const fs::path& path) {
    fs::path folder = path.parent_path();
    return folder.empty() ? fs::path(".") : folder;
}

// Makes a rename inside folder durable. Some file systems cannot sync a folder; that is not an error.
void SyncFolder(const fs::path& folder) {
    int fd = OpenRetrying(folder.c_str(), O_RDONLY | O_DIRECTORY);
    // A failure here is only logged: callers flush after the rename or link has already succeeded,
    // so their result stays true.
    if (fd < 0) {
        Log::Warning("files: cannot open folder %s to flush it: %s", folder.c_str(), std::strerror(errno));
        return;
    }
    if (!SyncRetrying(fd) && errno != EINVAL && errno != ENOTSUP) {
        Log::Warning("files: cannot flush folder %s: %s", folder.c_str(), std::strerror(errno));
    }
    ::close(fd);
}

// AtomicWriteFile builds names from this prefix and RemoveStaleTemporaries searches for it, so a
// change here must suit both.
std::string TemporaryPrefix(const fs::path& path) {
    return path.filename().string() + ".tmp-";
}

} // namespace

std::optional<std::string> ReadFile(const fs::path& path, std::size_t maxBytes) {
    // O_NONBLOCK: opening a FIFO for reading would otherwise wait for a writer.
    int fd = OpenRetrying(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY);
    if (fd < 0) {
        if (errno != ENOENT) Log::Warning("files: cannot open %s: %s", path.c_str(), std::strerror(errno));
        return std::nullopt;
    }
    struct stat info {};
    // The check uses the open descriptor rather than the path, so the file examined is the same
    // one that is read below.
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        Log::Warning("files: %s is not a regular file; not reading it", path.c_str());
        ::close(fd);
        return std::nullopt;
    }
    if (static_cast<std::uintmax_t>(info.st_size) > maxBytes) {
        Log::Warning("files: %s is %lld bytes, more than the %zu allowed; not reading it", path.c_str(),
                     static_cast<long long>(info.st_size), maxBytes);
        ::close(fd);
        return std::nullopt;
    }
    std::string bytes;
    // The reported size only saves reallocations. Reading goes on until read() returns 0, so a
    // file that grew in the meantime is still taken whole if it fits in maxBytes.
    bytes.reserve(static_cast<size_t>(info.st_size));
    char buffer[64 * 1024];
    for (;;) {
        ssize_t got = ::read(fd, buffer, sizeof buffer);
        if (got < 0) {
            if (errno == EINTR) continue;
            Log::Warning("files: cannot read %s: %s", path.c_str(), std::strerror(errno));
            ::close(fd);
            return std::nullopt;
        }
        if (got == 0) break;
        if (bytes.size() + static_cast<size_t>(got) > maxBytes) { // it grew while we read
            Log::Warning("files: %s grew past the %zu bytes allowed; not reading it", path.c_str(), maxBytes);
            ::close(fd);
            return std::nullopt;
        }
        bytes.append(buffer, static_cast<size_t>(got));
    }
    ::close(fd);
    return bytes;
}

bool FileExists(const fs::path& path) {
    std::error_code error;
    return fs::is_regular_file(path, error);
}

bool MakeDirectories(const fs::path& path) {
    std::error_code error;
    if (fs::is_directory(path, error)) return true;
    // The return value is not used, because it is also false when the folder already exists;
    // looking at the folder afterwards decides the result.
    fs::create_directories(path, error);
    if (fs::is_directory(path)) return true;
    Log::Warning("files: cannot create folder %s: %s", path.c_str(),
                 error ? error.message().c_str() : "a file of that name is in the way");
    return false;
}

// For "save/slot.dat" in process 412 the first temporary is "save/slot.dat.tmp-412-0". Keeping it
// in the target's own folder keeps both names on one file system, which rename() needs.
bool AtomicWriteFile(const fs::path& path, std::string_view bytes) {
    const fs::path folder = FolderOf(path);
    const std::string prefix = (folder / TemporaryPrefix(path)).string() + std::to_string(::getpid()) + "-";

    // O_EXCL: a leftover of an earlier process that had our pid is skipped, never reused.
    std::string temporary;
    int fd = -1;
    // Only a name that is already taken leads to another attempt with the next number; other
    // errors, such as a missing folder, would repeat and end the loop at once.
    for (int attempt = 0; attempt < 100 && fd < 0; ++attempt) {
        temporary = prefix + std::to_string(temporaryCounter.fetch_add(1));
        fd = OpenRetrying(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL, 0644);
        if (fd < 0 && errno != EEXIST) break;
    }
    if (fd < 0) {
        Log::Warning("files: cannot create %s: %s", temporary.c_str(), std::strerror(errno));
        return false;
    }

    // Names the first step that failed and, while null, lets the later steps go on. The rename
    // must wait for a successful flush and close, or path could come to name incomplete data.
    const char* failedStep = nullptr;
    if (!WriteAll(fd, bytes)) {
        failedStep = "write";
    } else if (!SyncRetrying(fd)) {
        failedStep = "flush";
    }
    // close() can overwrite errno, so the cause of a failed write or flush is kept before it runs.
    int savedErrno = errno;
    if (::close(fd) != 0 && !failedStep) {
        failedStep = "close";
        savedErrno = errno;
    }
    if (!failedStep && ::rename(temporary.c_str(), path.c_str()) != 0) {
        failedStep = "rename";
        savedErrno = errno;
    }
    if (failedStep) {
        Log::Warning("files: cannot write %s (%s failed: %s)", path.c_str(), failedStep,
                     std::strerror(savedErrno));
        ::unlink(temporary.c_str());
        return false;
    }
    SyncFolder(folder);
    fileChanges.fetch_add(1, std::memory_order_relaxed);
    return true;
}

unsigned long FileChanges() {
    return fileChanges.load(std::memory_order_relaxed);
}

bool MoveFileNoReplace(const fs::path& from, const fs::path& to) {
    // link() fails with EEXIST instead of replacing, which a check-then-rename cannot promise.
    if (::link(from.c_str(), to.c_str()) == 0) {
        // Between link() and unlink() the file has both names, so a crash there loses nothing. If
        // the unlink fails, both names remain and the result is false.
        if (::unlink(from.c_str()) != 0) {
            Log::Warning("files: cannot remove %s after linking it to %s: %s", from.c_str(), to.c_str(),
                         std::strerror(errno));
            return false;
        }
        SyncFolder(FolderOf(to));
        fileChanges.fetch_add(1, std::memory_order_relaxed);
        return true;
    }
    if (errno == EEXIST) {
        Log::Warning("files: cannot move %s to %s: the target exists", from.c_str(), to.c_str());
        return false;
    }
    // File systems without hard links: the best we can do is look first.
    // (The browser's file system answers EMLINK.)
    if (errno == EPERM || errno == ENOTSUP || errno == EXDEV || errno == ENOSYS || errno == EMLINK) {
        struct stat info {};
        // lstat() does not follow links, so even a symbolic link that leads nowhere counts as an
        // existing target. Another process could still create the target between this look and the
        // rename.
        if (::lstat(to.c_str(), &info) == 0) {
            Log::Warning("files: cannot move %s to %s: the target exists", from.c_str(), to.c_str());
            return false;
        }
        if (::rename(from.c_str(), to.c_str()) == 0) {
            SyncFolder(FolderOf(to));
            fileChanges.fetch_add(1, std::memory_order_relaxed);
            return true;
        }
    }
    Log::Warning("files: cannot move %s to %s: %s", from.c_str(), to.c_str(), std::strerror(errno));
    return false;
}

// Takes "slot.dat.tmp-412-3" apart as prefix, pid 412 and the rest, and deletes it only if process
// 412 is gone. A folder that cannot be opened yields no entries and the result 0.
int RemoveStaleTemporaries(const fs::path& path) {
    const std::string prefix = TemporaryPrefix(path);
    const pid_t self = ::getpid();
    int removed = 0;
    std::error_code error;
    for (const auto& entry : fs::directory_iterator(FolderOf(path), error)) {
        const std::string name = entry.path().filename().string();
        if (name.compare(0, prefix.size(), prefix) != 0) continue;
        // "<prefix><pid>-<n>"
        char* end = nullptr;
        long pid = std::strtol(name.c_str() + prefix.size(), &end, 10);
        // Rejects names without digits after the prefix or without a '-' behind them. Zero and
        // negative numbers must not reach kill(), where they stand for groups of processes.
        if (end == name.c_str() + prefix.size() || *end != '-' || pid <= 0) continue;
        if (pid == self) continue;
        // Signal 0 delivers nothing and only tests whether the process exists. An error other than
        // ESRCH, such as EPERM for another user's process, does not prove it is gone, so the file
        // stays.
        if (::kill(static_cast<pid_t>(pid), 0) == 0 || errno != ESRCH) continue; // still running
        if (::unlink(entry.path().c_str()) == 0) ++removed;
    }
    return removed;
}

} // namespace jm
