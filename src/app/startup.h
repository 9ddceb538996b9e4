// The program from start to stop.
#pragma once

#include <span>
#include <string>

namespace tallywren {

// Runs the program with the arguments after its name; returns the exit status
// of a start that ends early. A start that runs ends the process itself.
int runTallywren(std::span<const std::string> args);

}  // namespace tallywren
