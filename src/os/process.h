// Starting programs without waiting for them.
#pragma once

#include <expected>
#include <string>
#include <string_view>
#include <vector>

namespace tallywren {

// Starts `name` (looked up on PATH) with `args`, no shell in between, the
// null device as its standard streams and this process's environment and
// working folder. Returns once the program is running or has failed to start;
// never waits for it to end, and the process never keeps a zombie of it.
std::expected<void, std::string> startDetached(std::string_view name, const std::vector<std::string>& args);

}  // namespace tallywren
