// The single-instance guard: an exclusive flock on instance.lock in the data
// folder, held for as long as the returned file stays open.
#pragma once

#include <expected>
#include <string>

#include "os/unique_fd.h"

namespace tallywren {

// Fails at once, without waiting, when another process holds the lock.
std::expected<UniqueFd, std::string> acquireLock(const std::string& path);

}  // namespace tallywren
