// The command line: two scans of the arguments and the help text.
#pragma once

#include <optional>
#include <ostream>
#include <span>
#include <string>

#include "desktop/autostart.h"
#include "reminders/startup_reminder.h"

namespace tallywren {

enum class Request { start, help, version };

struct FirstScan {
  Request request = Request::start;
  StartMode mode = StartMode::withPage;  // --background: quiet, startup reminder armed
};

// Reads help, version and --background; the first help or version argument
// ends the scan. Arguments are compared whole and exactly; others are ignored.
FirstScan scanFirst(std::span<const std::string> args);

// The first --autostart-on or --autostart-off, if any.
std::optional<Autostart> scanAutostartSwitch(std::span<const std::string> args);

void printHelp(std::ostream& out);

}  // namespace tallywren
