// The real binary, started with a temp home folder and stub desktop tools.
#include <filesystem>

#include <gtest/gtest.h>

#include "app/instance_lock.h"
#include "support/program.h"
#include "support/stub_tools.h"
#include "support/temp_dir.h"

namespace tallywren {
namespace {

using namespace std::chrono_literals;
using testing::fileExists;
using testing::Program;
using testing::ProgramEnv;
using testing::readTextFile;
using testing::runProgram;

// Fixture giving each test a fresh temp home folder and a stub tools folder; env() passes both to
// the started binary with no XDG config folder, so its data folder and sign-in entry land under
// home/.config.
class ProgramTest : public ::testing::Test {
 protected:
  ProgramEnv env() const { return {home.path(), tools.bin(), std::nullopt}; }
  std::string dataDir() const { return home / ".config/tallywren"; }
  std::string entryPath() const { return home / ".config/autostart/Tallywren.desktop"; }

  // testing::instanceLockHeld checks the data folder's instance lock; tests poll it through
  // eventually() because a started child takes the lock some time after launch.
  bool lockHeld() const { return testing::instanceLockHeld(dataDir()); }

  testing::TempDir home;
  testing::StubTools tools;
};

// Only the leading part of the help output; the help cases check that the output starts with this
// and ends with "#instructions\n", leaving the lines in between unchecked.
std::string helpText() {
  return "Tallywren v1.1.1\n"
         "  tallywren                 Open Tallywren\n"
         "  tallywren --background    Run quietly in the background\n"
         "  tallywren --autostart-on  Start Tallywren when you sign in\n"
         "  tallywren --autostart-off Disable sign-in startup\n"
         "  tallywren --help          Show this help\n"
         "  tallywren --version       Show version\n"
         "  tallywren --uninstall     Remove Tallywren (keep settings)\n"
         "  tallywren --purge         Remove Tallywren and local settings\n";
}

// The cases show that whichever of help (--help or -h) and --version comes first decides, that
// "--" and --background before --help change nothing, and that a sign-in switch before --version
// is not acted on.
TEST_F(ProgramTest, HelpAndVersionAnswerBeforeAnythingIsCreated) {
  struct Case {
    std::vector<std::string> args;
    bool help;
  };
  const Case cases[] = {
      {{"--help"}, true},
      {{"-h"}, true},
      {{"--background", "--help"}, true},
      {{"--help", "--background"}, true},
      {{"--help", "--version"}, true},
      {{"--", "--help"}, true},
      {{"--version"}, false},
      {{"--version", "--help"}, false},
      {{"--autostart-on", "--version"}, false},
  };
  for (const Case& c : cases) {
    auto result = runProgram(c.args, env());
    // The first argument labels a failing case in the test output.
    EXPECT_EQ(result.exitCode, 0) << c.args[0];
    EXPECT_EQ(result.err, "");
    if (c.help) {
      EXPECT_TRUE(result.out.starts_with(helpText())) << result.out;
      EXPECT_TRUE(result.out.ends_with("#instructions\n")) << result.out;
    } else {
      EXPECT_EQ(result.out, "1.1.1\n");
    }
  }
  // Checked after every case has run: no answer created the config folder or opened a page.
  EXPECT_FALSE(fileExists(home / ".config"));
  EXPECT_TRUE(tools.calls("xdg-open").empty());
}

// The first sign-in switch decides and other arguments are ignored: "--autostart-on --background"
// enables, while "--autostart-off --autostart-on" disables.
TEST_F(ProgramTest, SignInSwitchesWriteAndRemoveTheEntryWithoutStarting) {
  auto on = runProgram({"--autostart-on", "--background"}, env());
  EXPECT_EQ(on.exitCode, 0);
  EXPECT_EQ(on.out, "Tallywren startup enabled.\n");
  EXPECT_EQ(on.err, "");
  std::string entry = readTextFile(entryPath());
  // The Exec line names the built binary (TALLYWREN_BINARY) with --background, whether or not
  // --background was given.
  EXPECT_NE(entry.find("\nExec=" + std::string(TALLYWREN_BINARY) + " --background\n"), std::string::npos) << entry;
  EXPECT_FALSE(fileExists(dataDir() + "/instance.lock"));  // no lock taken, no server started

  auto off = runProgram({"--autostart-off", "--autostart-on"}, env());
  EXPECT_EQ(off.exitCode, 0);
  EXPECT_EQ(off.out, "Tallywren startup disabled.\n");
  EXPECT_FALSE(fileExists(entryPath()));

  // Turning startup off when no entry exists still exits 0 with the same message.
  auto offAgain = runProgram({"--autostart-off"}, env());
  EXPECT_EQ(offAgain.exitCode, 0);
  EXPECT_EQ(offAgain.out, "Tallywren startup disabled.\n");
}

// A plain file at .config/autostart blocks the folder's creation; the error is printed with no
// "Tallywren: " prefix, unlike the failed start in the next test.
TEST_F(ProgramTest, FailedSignInSwitchPrintsTheBareError) {
  std::filesystem::create_directories(home / ".config");
  testing::writeTextFile(home / ".config/autostart", "a file in the way");
  auto result = runProgram({"--autostart-on"}, env());
  EXPECT_EQ(result.exitCode, 1);
  EXPECT_EQ(result.out, "");
  EXPECT_EQ(result.err, "mkdir " + (home / ".config/autostart") + ": not a directory\n");
}

// With home emptied, the start fails with exit 1 and the error carries the "Tallywren: " prefix.
TEST_F(ProgramTest, FailedStartPrintsTheErrorAfterTheProgramName) {
  ProgramEnv noHome = env();
  noHome.home = "";
  auto result = runProgram({}, noHome);
  EXPECT_EQ(result.exitCode, 1);
  EXPECT_EQ(result.out, "");
  EXPECT_EQ(result.err, "Tallywren: HOME is not defined\n");
}

TEST_F(ProgramTest, XdgConfigHomeHoldsTheDataFolderAndTheEntry) {
  testing::TempDir config;
  ProgramEnv xdg = env();
  // The trailing slash is accepted; both the tallywren data folder and the autostart entry go
  // directly under the given folder.
  xdg.xdgConfigHome = config.path() + "/";
  auto result = runProgram({"--autostart-on"}, xdg);
  EXPECT_EQ(result.exitCode, 0) << result.err;
  EXPECT_TRUE(fileExists(config / "tallywren"));
  EXPECT_TRUE(fileExists(config / "autostart/Tallywren.desktop"));
  EXPECT_FALSE(fileExists(home / ".config"));
}

TEST_F(ProgramTest, UnknownArgumentsAreIgnoredAndTheProgramRuns) {
  // Case variants, an "=value" form and a bare word all count as unknown here, and so does
  // "--uninstall": none of them is acted on, and the program takes the lock and keeps running.
  Program program({"--HELP", "--help=yes", "--uninstall", "whatever"}, env());
  // If the lock never appears, wait(0ms).err shows whatever the child wrote to stderr.
  ASSERT_TRUE(testing::eventually([&] { return lockHeld(); })) << program.wait(0ms).err;
  EXPECT_TRUE(program.running());
  // A plain start creates the data folder with mode 0700 but writes neither settings.json nor
  // state.json.
  EXPECT_EQ(testing::fileMode(dataDir()), 0700u);
  EXPECT_FALSE(fileExists(dataDir() + "/settings.json"));
  EXPECT_FALSE(fileExists(dataDir() + "/state.json"));
}

TEST_F(ProgramTest, SecondStartHandsOverToTheRunningInstance) {
  Program first({}, env());
  std::uint16_t port = testing::waitForPort(dataDir());
  ASSERT_NE(port, 0);
  // waitForPort reads the port the first instance wrote to its data folder; its page URL is built
  // from it.
  std::string page = "http://127.0.0.1:" + std::to_string(port) + "/";
  auto opened = tools.waitForCalls("xdg-open", 1);
  ASSERT_EQ(opened.size(), 1u) << "a plain start opens its page";
  EXPECT_EQ(opened[0], std::vector<std::string>{page});

  auto quiet = runProgram({"--background"}, env());
  EXPECT_EQ(quiet.exitCode, 0);
  EXPECT_EQ(quiet.out + quiet.err, "");

  auto second = runProgram({}, env());
  EXPECT_EQ(second.exitCode, 0);
  EXPECT_EQ(second.out + second.err, "");
  // Two xdg-open calls in all: the first instance's own and one from the plain second start. The
  // quiet start added none, and the second call carries the first instance's page.
  auto calls = tools.waitForCalls("xdg-open", 2);
  ASSERT_EQ(calls.size(), 2u) << "the quiet start must open nothing, the plain one the running page";
  EXPECT_EQ(calls[1], std::vector<std::string>{page});

  // The sign-in switches take no lock, so they work beside a running instance.
  auto on = runProgram({"--autostart-on"}, env());
  EXPECT_EQ(on.exitCode, 0);
  EXPECT_TRUE(fileExists(entryPath()));
  EXPECT_TRUE(first.running());
}

TEST_F(ProgramTest, StartRemovesTheTempFilesOfKilledSaves) {
  std::filesystem::create_directories(dataDir());
  // Leftovers have the form <name>.tmp-<digits>-<digits> for settings.json, state.json and port;
  // the kept names differ in suffix shape or base name and must survive.
  const char* leftovers[] = {"settings.json.tmp-4242-0", "state.json.tmp-4242-17", "port.tmp-99-3"};
  const char* kept[] = {"settings.json.bak", "state.json.tmp-notes", "notes.tmp-1-2"};
  for (const char* name : leftovers) testing::writeTextFile(dataDir() + "/" + name, "left behind");
  for (const char* name : kept) testing::writeTextFile(dataDir() + "/" + name, "the user's");

  // A start that finds the lock held leaves them alone.
  {
    // The test process holds the lock itself, so the --background run below exits 0 without
    // touching the leftovers.
    auto lock = acquireLock(dataDir() + "/instance.lock");
    ASSERT_TRUE(lock) << lock.error();
    EXPECT_EQ(runProgram({"--background"}, env()).exitCode, 0);
    for (const char* name : leftovers) EXPECT_TRUE(fileExists(dataDir() + "/" + name)) << name;
  }

  Program program({"--background"}, env());
  // The port file appears only after startup, so by then the cleanup has already run.
  ASSERT_NE(testing::waitForPort(dataDir()), 0u) << program.wait(0ms).err;
  for (const char* name : leftovers) EXPECT_FALSE(fileExists(dataDir() + "/" + name)) << name;
  for (const char* name : kept) EXPECT_EQ(readTextFile(dataDir() + "/" + name), "the user's") << name;
}

TEST_F(ProgramTest, KilledInstanceReleasesTheLock) {
  {
    Program first({"--background"}, env());
    ASSERT_TRUE(testing::eventually([&] { return lockHeld(); }));
  }  // killed with SIGKILL
  // Checked at once, without eventually().
  EXPECT_FALSE(lockHeld());
  Program next({"--background"}, env());
  EXPECT_TRUE(testing::eventually([&] { return lockHeld(); }));
  EXPECT_TRUE(next.running());
}

}  // namespace
}  // namespace tallywren
