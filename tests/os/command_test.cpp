/*
 * Tests runCommand, which runs a program with arguments under a time limit and returns its
 * standard output and whether it exited with zero. Standard input and standard error are the null
 * device, and the environment is inherited. A descriptor without close-on-exec is not passed on,
 * the child leads its own process group, and output larger than a pipe is read in full. No child
 * is left unreaped after success, a failed start or a timeout.
 */
#include "os/command.h"

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <string>

#include "os/unique_fd.h"
#include "support/temp_dir.h"

namespace tallywren {
namespace {

using std::chrono::milliseconds;
using testing::ScopedEnv;

// True only when waitpid finds no child at all, so any child not yet reaped makes it false.
bool hasNoChildLeft() { return ::waitpid(-1, nullptr, WNOHANG) < 0 && errno == ECHILD; }

TEST(RunCommand, CapturesStandardOutputAndTheEnd) {
  ScopedEnv mark("RUN_COMMAND_TEST", "inherited");
  // Not close-on-exec, as a library might leave one.
  UniqueFd stray(::open("/dev/null", O_RDONLY));
  ASSERT_TRUE(stray.valid());
  // $$ expands inside the script, so the shell checks its own descriptor table for this number.
  std::string strayPath = "/proc/$$/fd/" + std::to_string(stray.get());
  struct Case {
    std::string script;
    std::string out;
    bool exitedWithZero;
  };
  // The own-group case compares field five of /proc/$$/stat, the process group id, with the
  // shell's pid, so it passes only if the shell leads its own group.
  const Case cases[] = {
      {"printf 'one\\ntwo'", "one\ntwo", true},
      {"echo x; exit 3", "x\n", false},
      {"echo x; kill -9 $$", "x\n", false},
      {"echo err >&2; echo out", "out\n", true},
      {"readlink /proc/$$/fd/0 /proc/$$/fd/2", "/dev/null\n/dev/null\n", true},
      {"printf %s \"$RUN_COMMAND_TEST\"", "inherited", true},
      {"[ -e " + strayPath + " ] && echo open || echo closed", "closed\n", true},
      {"[ \"$(cut -d' ' -f5 /proc/$$/stat)\" = $$ ] && echo own group", "own group\n", true},
      {"head -c 300000 /dev/zero | tr '\\0' a", std::string(300000, 'a'), true},  // more than a pipe holds
  };
  for (const Case& c : cases) {
    auto ran = runCommand("sh", {"-c", c.script}, milliseconds(5000));
    ASSERT_TRUE(ran.has_value()) << c.script << ": " << ran.error();
    EXPECT_EQ(ran->out, c.out) << c.script;
    EXPECT_EQ(ran->exitedWithZero, c.exitedWithZero) << c.script;
  }
  EXPECT_TRUE(hasNoChildLeft());
}

TEST(RunCommand, ProgramThatCannotStartIsAnError) {
  testing::TempDir bin;
  testing::writeExecutableFile(bin / "broken", "no interpreter line, not a binary\n");
  ScopedEnv path("PATH", bin.path().c_str());
  const std::pair<const char*, std::string> cases[] = {
      {"sh", "sh was not found in the search path (PATH)"},
      {"broken", "start " + (bin / "broken") + ": exec format error"},
  };
  for (const auto& [name, error] : cases) {
    auto ran = runCommand(name, {}, milliseconds(1000));
    ASSERT_FALSE(ran.has_value()) << name;
    EXPECT_EQ(ran.error(), error);
  }
  EXPECT_TRUE(hasNoChildLeft());
}

TEST(RunCommand, GivesUpAtTheLimit) {
  // In the second and third scripts the shell stops writing while the program or a child keeps
  // running or keeps the output open, so the limit must hold either way.
  const char* scripts[] = {
      "sleep 5",
      "exec >&-; sleep 5",        // output closed, program still running
      "sleep 5 & echo started",  // program ended, its child holds the output
  };
  for (const char* script : scripts) {
    auto started = std::chrono::steady_clock::now();
    auto ran = runCommand("sh", {"-c", script}, milliseconds(200));
    auto took = std::chrono::steady_clock::now() - started;
    EXPECT_FALSE(ran.has_value()) << script;
    EXPECT_GE(took, milliseconds(200)) << script;
    EXPECT_LT(took, milliseconds(2000)) << script;
    EXPECT_TRUE(hasNoChildLeft()) << script;
  }
}

}  // namespace
}  // namespace tallywren
