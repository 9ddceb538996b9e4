// The program from start to stop.
#pragma once

#include <span>
#include <string>

#include "model/app.h"
#include "model/instant.h"

namespace tallywren {

// Runs the program with the arguments after its name; returns the exit status
// of a start that ends early. A start that runs ends the process itself.
int runTallywren(std::span<const std::string> args);

// A quiet start with the startup reminder on arms it for `now` plus the
// delay; otherwise the reminder counts as used up. Before other threads exist.
void armStartupReminder(App& app, bool quiet, const Instant& now);

}  // namespace tallywren
