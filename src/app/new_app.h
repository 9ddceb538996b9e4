// Building the application record at start-up.
#pragma once

#include <expected>
#include <memory>
#include <string>

#include "model/app.h"
#include "model/instant.h"

namespace tallywren {

// Creates the data folder (mode 0700), loads settings.json and state.json
// over the defaults, repairs the settings and sets the first reminder
// timers. A missing or damaged file silently leaves the defaults in place;
// nothing is written but the folder.
std::expected<std::unique_ptr<App>, std::string> newApp(const Clock& clock);

// The running program's file, from /proc/self/exe; empty when unreadable.
std::string currentExecutablePath();

}  // namespace tallywren
