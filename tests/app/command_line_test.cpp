/*
 * Tests the argument scanner and the help text. scanFirst picks the request and the start mode
 * from an argument list, and scanAutostartSwitch picks the autostart switch from the same list on
 * its own. printHelp's output is compared line by line.
 */
#include "app/command_line.h"

#include <gtest/gtest.h>

#include <sstream>

namespace tallywren {
namespace {

// One argument list and the request, start mode and autostart switch expected from it.
struct ScanCase {
  std::vector<std::string> args;
  Request request;
  StartMode mode;
  std::optional<Autostart> autostart;
};

TEST(CommandLine, EarliestArgumentOfEachGroupWins) {
  // When --autostart-off comes before --autostart-on the result is off, and autostart switches
  // leave the request at start or version. In these cases --uninstall and --purge also leave the
  // request at start.
  const ScanCase cases[] = {
      {{}, Request::start, StartMode::withPage, std::nullopt},
      {{"--background", "--help"}, Request::help, StartMode::background, std::nullopt},
      {{"--help", "--background"}, Request::help, StartMode::withPage, std::nullopt},
      {{"-h"}, Request::help, StartMode::withPage, std::nullopt},
      {{"--version", "--help"}, Request::version, StartMode::withPage, std::nullopt},
      {{"--help", "--version"}, Request::help, StartMode::withPage, std::nullopt},
      {{"--autostart-on", "--version"}, Request::version, StartMode::withPage, Autostart::on},
      {{"--autostart-off", "--autostart-on"}, Request::start, StartMode::withPage, Autostart::off},
      {{"--autostart-on", "--background"}, Request::start, StartMode::background, Autostart::on},
      // Compared whole and exactly; "--" has no special meaning.
      {{"--HELP", "--help=yes", "-help", "--bogus", "--Background"}, Request::start, StartMode::withPage, std::nullopt},
      {{"--", "--help"}, Request::help, StartMode::withPage, std::nullopt},
      {{"--uninstall", "--purge"}, Request::start, StartMode::withPage, std::nullopt},
      {{"--autostart-on=1", "--Autostart-off"}, Request::start, StartMode::withPage, std::nullopt},
  };
  for (const ScanCase& c : cases) {
    std::string args;
    // The arguments joined with spaces label any failure.
    for (const std::string& arg : c.args) args += arg + " ";
    FirstScan scan = scanFirst(c.args);
    EXPECT_EQ(scan.request, c.request) << args;
    // The mode is compared only for start requests; for help and version the case's mode is not
    // checked.
    if (c.request == Request::start) {
      EXPECT_EQ(scan.mode, c.mode) << args;
    }
    // The autostart switch is checked in every case, including help and version.
    EXPECT_EQ(scanAutostartSwitch(c.args), c.autostart) << args;
  }
}

TEST(CommandLine, HelpTextLinesUpEveryDescription) {
  std::ostringstream out;
  printHelp(out);
  std::string text = out.str();
  std::istringstream lines(text);
  std::vector<std::string> got;
  for (std::string line; std::getline(lines, line);) got.push_back(line);

  // Ten lines: the version, eight command lines and the instructions link.
  ASSERT_EQ(got.size(), 10u);
  // The final newline is checked on the raw text, because getline drops it from `got`.
  EXPECT_EQ(text.back(), '\n');
  EXPECT_EQ(got[0], "Tallywren v1.1.1");
  // Descriptions start in one column, one space after the longest command, --autostart-off.
  EXPECT_EQ(got[1], "  tallywren                 Open Tallywren");
  EXPECT_EQ(got[2], "  tallywren --background    Run quietly in the background");
  EXPECT_EQ(got[3], "  tallywren --autostart-on  Start Tallywren when you sign in");
  EXPECT_EQ(got[4], "  tallywren --autostart-off Disable sign-in startup");
  EXPECT_EQ(got[5], "  tallywren --help          Show this help");
  EXPECT_EQ(got[6], "  tallywren --version       Show version");
  EXPECT_EQ(got[7], "  tallywren --uninstall     Remove Tallywren (keep settings)");
  EXPECT_EQ(got[8], "  tallywren --purge         Remove Tallywren and local settings");
  // Only the scheme and the fragment of the instructions link are checked.
  EXPECT_TRUE(got[9].starts_with("Instructions: https://")) << got[9];
  EXPECT_TRUE(got[9].ends_with("#instructions")) << got[9];
}

}  // namespace
}  // namespace tallywren
