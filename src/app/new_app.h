// Building the application record at start-up.
#pragma once

#include <expected>
#include <memory>
#include <string>

#include "model/app.h"
#include "model/instant.h"

namespace tallywren {

// Creates the data folder `dataDir` (mode 0700), loads settings.json and
// state.json from it over the defaults, repairs the settings and sets the
// first reminder timers from `clock`. A missing or damaged file silently
// leaves the defaults in place; nothing is written but the folder. The
// program path is left empty for the caller to fill in.
std::expected<std::unique_ptr<App>, std::string> newApp(const std::string& dataDir, const Clock& clock);

// The running program's file, from /proc/self/exe; empty when unreadable.
std::string currentExecutablePath();

}  // namespace tallywren
