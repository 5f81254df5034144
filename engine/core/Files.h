#pragma once
// Whole-file reads and crash-safe writes. Failures are logged with the "files: " prefix and answered
// with an empty result, never an exception.

#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace jm {

// Largest file ReadFile takes unless told otherwise.
constexpr std::size_t DefaultMaxReadBytes = 64u << 20;

// The whole file as bytes; nullopt if it cannot be read (a missing file is not logged, other errors
// are). Only regular files (or links to one) of at most maxBytes are read: a FIFO, a device or an
// oversized file is refused at once, never waited on or read without end.
std::optional<std::string> ReadFile(const std::filesystem::path& path,
                                    std::size_t maxBytes = DefaultMaxReadBytes);

// True if path names an existing regular file (or a link to one).
bool FileExists(const std::filesystem::path& path);

// Creates the folder and any missing parents; true if the folder exists afterwards.
bool MakeDirectories(const std::filesystem::path& path);

// Replaces the file with bytes so that a crash at any moment leaves either the old or the new
// contents under path: writes "<path>.tmp-<pid>-<n>", flushes it to disk, renames it over path and
// flushes the folder. On failure the old file is untouched and the temporary file is removed.
bool AtomicWriteFile(const std::filesystem::path& path, std::string_view bytes);

// How many files have changed on disk through AtomicWriteFile and MoveFileNoReplace since start.
// A platform whose disk is a copy (the browser's, kept in IndexedDB) copies it out when this grows.
unsigned long FileChanges();

// Moves a file to a name that must not exist yet; never replaces an existing file. False (logged)
// if `to` exists or the move fails.
bool MoveFileNoReplace(const std::filesystem::path& from, const std::filesystem::path& to);

// Removes temporary files that AtomicWriteFile left next to path when a process died mid-write
// (only those of processes that are no longer running). Returns how many were removed.
int RemoveStaleTemporaries(const std::filesystem::path& path);

} // namespace jm
