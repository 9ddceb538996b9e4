// Finding programs on the executable search path.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace tallywren {

// The executable file `name` in the first PATH folder that holds one, looked
// up afresh at each call; a name with a slash is taken as a path. An empty
// PATH element means the working folder.
std::optional<std::string> findExecutable(std::string_view name);

}  // namespace tallywren
