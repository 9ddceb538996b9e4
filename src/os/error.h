// Errors of operating-system calls as the short sentences the user sees.
#pragma once

#include <string>
#include <string_view>

namespace tallywren {

// "OPERATION PATH: reason", the reason taken from errno and written in
// lower case, e.g. "mkdir /home/a/.config: permission denied".
std::string systemError(std::string_view operation, std::string_view path, int errorNumber);

}  // namespace tallywren
