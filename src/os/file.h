// Whole-file reads, crash-safe whole-file writes and folder creation.
#pragma once

#include <sys/types.h>

#include <cstddef>
#include <expected>
#include <string>
#include <string_view>

namespace tallywren {

// The largest file readFile takes: far above any record this program writes,
// and a bound on what a wrong file (a device, a huge file) can cost.
inline constexpr size_t kMaxFileSize = 16 << 20;

// The whole content of the regular file at `path`. Anything else (a folder,
// a FIFO, a device) and a file over kMaxFileSize is an error; opening never
// waits for a writer.
std::expected<std::string, std::string> readFile(const std::string& path);

// Replaces the content of `path` with `bytes` so that a crash or a full disk
// leaves either the old or the new content, never a mix: the bytes go to a
// temp file in the same folder, which is synced and renamed over the target.
// A symbolic link at `path` stays: the file it leads to is replaced. A new
// file gets `newFileMode` (less the umask); an existing one keeps its mode,
// with read and write for its owner added, so the next save and start can
// use it. Errors name `path`.
std::expected<void, std::string> writeFileAtomically(const std::string& path, std::string_view bytes,
                                                     mode_t newFileMode);

// Removes the temp files that writeFileAtomically leaves beside `path`, or
// beside the file a link there leads to, when a process ends in the middle
// of a save. REQUIRES: no other process saves `path` now.
void removeLeftoverTempFiles(const std::string& path);

// Creates `path` and every missing parent with `mode` (less the umask).
// Folders that exist already keep their mode.
std::expected<void, std::string> makeDirectories(const std::string& path, mode_t mode);

}  // namespace tallywren
