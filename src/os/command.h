// Running a program to its end and capturing what it prints.
#pragma once

#include <chrono>
#include <expected>
#include <string>
#include <string_view>
#include <vector>

namespace tallywren {

struct CommandOutput {
  std::string out;              // everything written to standard output
  bool exitedWithZero = false;  // false for a non-zero status or a signal
};

// Runs `name` (looked up on PATH) with `args`, no shell in between, the null
// device as its standard input and error, and this process's environment and
// working folder; waits until it has ended and its standard output is closed.
// The program leads a process group of its own: when `limit` passes first,
// the whole group is killed, the program reaped, and the run is an error, as
// is a program that cannot be started.
std::expected<CommandOutput, std::string> runCommand(std::string_view name, const std::vector<std::string>& args,
                                                     std::chrono::milliseconds limit);

}  // namespace tallywren
