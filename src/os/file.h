// Whole-file reads, crash-safe whole-file writes and folder creation.
#pragma once

#include <sys/types.h>

#include <expected>
#include <string>
#include <string_view>

namespace tallywren {

std::expected<std::string, std::string> readFile(const std::string& path);

// Replaces the content of `path` with `bytes` so that a crash or a full disk
// leaves either the old or the new content, never a mix: the bytes go to a
// temp file in the same folder, which is synced and renamed over the target.
// A new file gets `newFileMode` (less the umask); an existing one keeps its mode.
std::expected<void, std::string> writeFileAtomically(const std::string& path, std::string_view bytes,
                                                     mode_t newFileMode);

// Creates `path` and every missing parent with `mode` (less the umask).
// Folders that exist already keep their mode.
std::expected<void, std::string> makeDirectories(const std::string& path, mode_t mode);

}  // namespace tallywren
