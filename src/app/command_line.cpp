/*
 * Turns the argument list into what start-up does first. scanFirst picks help, version or a start
 * mode, scanAutostartSwitch finds an autostart switch, and printHelp writes the usage table. Both
 * scans read the arguments in order, so the earliest matching argument decides.
 */
#include "app/command_line.h"

#include <cstdio>

#include "build_settings.h"

namespace tallywren {

FirstScan scanFirst(std::span<const std::string> args) {
  FirstScan scan;
  for (const std::string& arg : args) {
    // An early help or version still carries any --background seen before it; for example,
    // "--background -h" gives help with the background mode.
    if (arg == "-h" || arg == "--help") return {Request::help, scan.mode};
    if (arg == "--version") return {Request::version, scan.mode};
    // Repeats are harmless, since the mode only ever moves to background.
    if (arg == "--background") scan.mode = StartMode::background;
  }
  return scan;
}

std::optional<Autostart> scanAutostartSwitch(std::span<const std::string> args) {
  for (const std::string& arg : args) {
    if (arg == "--autostart-on") return Autostart::on;
    if (arg == "--autostart-off") return Autostart::off;
  }
  return std::nullopt;
}

void printHelp(std::ostream& out) {
  struct Line {
    const char* option;
    const char* description;
  };
  static const Line lines[] = {
      {"", "Open Tallywren"},
      {"--background", "Run quietly in the background"},
      {"--autostart-on", "Start Tallywren when you sign in"},
      {"--autostart-off", "Disable sign-in startup"},
      {"--help", "Show this help"},
      {"--version", "Show version"},
      {"--uninstall", "Remove Tallywren (keep settings)"},
      {"--purge", "Remove Tallywren and local settings"},
  };
  out << "Tallywren v" << build::kVersion << "\n";
  // snprintf cuts a row that would not fit in 128 bytes instead of writing past it; the rows here
  // need about half that.
  char row[128];
  for (const Line& line : lines) {
    // Descriptions line up one space after the longest option, --autostart-off.
    std::snprintf(row, sizeof row, "  tallywren %-15s %s\n", line.option, line.description);
    out << row;
  }
  out << "Instructions: " << build::kInstructionsUrl << "\n";
}

}  // namespace tallywren
