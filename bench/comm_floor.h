// The least that a scan of the process table can cost: list it, then open,
// read and close the comm file of every process.
#pragma once

#include <string>

namespace tallywren {

// Returns how many comm files could be read.
int readEveryComm(const std::string& procRoot);

}  // namespace tallywren
