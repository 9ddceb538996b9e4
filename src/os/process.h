// Finding programs on PATH and starting them without waiting for them.
#pragma once

#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tallywren {

// The executable file `name` in the first PATH folder that holds one, looked
// up afresh at each call. An empty PATH element means the working folder.
std::optional<std::string> findExecutable(std::string_view name);

// Starts `name` (looked up on PATH) with `args`, no shell in between, the
// null device as its standard streams and this process's environment and
// working folder. Returns once the program is running or has failed to start;
// never waits for it to end, and the process never keeps a zombie of it.
std::expected<void, std::string> startDetached(std::string_view name, const std::vector<std::string>& args);

}  // namespace tallywren
