/*
 * Tests startDetached, which launches a program found on PATH without a shell and returns without
 * waiting for it. Probe installs a stub script that records its findings in a temp file moved into
 * place at the end, so run can wait for the file and read it whole. The child's standard streams
 * are the null device even when ours are closed, and the environment is inherited. Arguments
 * arrive unchanged, our descriptors do not leak, start failures are reported, and no child is left
 * unreaped.
 */
#include "os/process.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <string>
#include <vector>

#include "support/program.h"
#include "support/stub_tools.h"
#include "support/temp_dir.h"

namespace tallywren {
namespace {

using testing::eventually;
using testing::fileExists;
using testing::readTextFile;
using testing::ScopedEnv;
using testing::StubTools;
using testing::TempDir;
using testing::writeExecutableFile;
using testing::writeTextFile;

// A stub `probe` whose shell code appends its findings to "$o"; the file is
// then renamed into place so the test never reads half of them. Only
// per-command redirections: the probe looks at its own descriptors.
struct Probe {
  // Starts with no stubs; the constructor adds the probe script.
  StubTools tools{std::vector<std::string>{}};
  TempDir records;
  std::string out = records / "out";

  explicit Probe(const std::string& script) {
    // The script writes to out.tmp and moves it to out only at the end, so out appearing means the
    // findings are complete.
    tools.addScript("probe", "o='" + out + ".tmp'\n" + script + "\n/bin/mv \"$o\" '" + out + "'\n");
  }

  // Starts the probe with `args` and returns what it wrote.
  std::string run(const std::vector<std::string>& args = {}) const {
    auto started = startDetached("probe", args);
    EXPECT_TRUE(started.has_value()) << started.error();
    // Waits for the moved file; if it never appears, run returns an empty string and the caller's
    // comparison fails.
    EXPECT_TRUE(eventually([&] { return fileExists(out); }));
    return fileExists(out) ? readTextFile(out) : "";
  }
};

// The standard streams of the probe's shell, read from outside of them.
const char* kStreams =
    "a=$(/bin/readlink /proc/$$/fd/0); b=$(/bin/readlink /proc/$$/fd/1); c=$(/bin/readlink /proc/$$/fd/2)\n"
    "printf '%s\\n' \"$a\" \"$b\" \"$c\" >> \"$o\"";

TEST(StartDetached, PassesEachArgumentUnchangedWithoutAShell) {
  StubTools tools({"tool"});
  ScopedEnv path("PATH", tools.bin().c_str());
  // Quotes, variables, command substitution, separators, globs, a newline, an empty string and
  // padding would all change under a shell, so equal calls show that no shell is involved.
  const std::vector<std::string> args = {
      "two words", "'single'", "\"double\"", "$HOME", "a;b && c", "line\nbreak", "", "*", "`id`", "back\\slash",
      "  padded  ", "--flag=x y", "|", "$(echo hi)",
  };
  ASSERT_TRUE(startDetached("tool", args).has_value());
  auto calls = tools.waitForCalls("tool", 1);
  ASSERT_EQ(calls.size(), 1u);
  EXPECT_EQ(calls[0], args);
}

TEST(StartDetached, StreamsAreTheNullDeviceAndTheEnvironmentIsInherited) {
  Probe probe(std::string(kStreams) + "\nprintf '%s\\n' \"$TALLYWREN_PROBE\" >> \"$o\"");
  ScopedEnv path("PATH", probe.tools.bin().c_str());
  ScopedEnv value("TALLYWREN_PROBE", "inherited value; $x");
  EXPECT_EQ(probe.run(), "/dev/null\n/dev/null\n/dev/null\ninherited value; $x\n");
}

TEST(StartDetached, StreamsAreTheNullDeviceEvenWhenOursAreClosed) {
  // Closing only stdin, then all three streams, checks that the child still gets the null device
  // on each of them.
  const std::vector<std::vector<int>> closedSets = {{STDIN_FILENO}, {STDIN_FILENO, STDOUT_FILENO, STDERR_FILENO}};
  for (const std::vector<int>& closed : closedSets) {
    Probe probe(kStreams);
    TempDir other;
    writeExecutableFile(other / "broken", "not a program\n");
    ScopedEnv path("PATH", (probe.tools.bin() + ":" + other.path()).c_str());

    // Nothing may report a failure while our own streams are closed.
    std::vector<int> saved;
    for (int fd : closed) {
      // Saves each stream at descriptor 10 or above with close-on-exec, so dup2 can restore it
      // afterwards.
      saved.push_back(::fcntl(fd, F_DUPFD_CLOEXEC, 10));
      ::close(fd);
    }
    auto started = startDetached("probe", {});
    // broken must still report its failure while our streams are closed.
    auto broken = startDetached("broken", {});
    for (size_t i = 0; i < closed.size(); ++i) {
      ::dup2(saved[i], closed[i]);
      ::close(saved[i]);
    }

    ASSERT_TRUE(started.has_value()) << started.error();
    ASSERT_TRUE(eventually([&] { return fileExists(probe.out); }));
    EXPECT_EQ(readTextFile(probe.out), "/dev/null\n/dev/null\n/dev/null\n") << closed.size() << " closed";
    EXPECT_FALSE(broken.has_value()) << closed.size() << " closed";
  }
}

TEST(StartDetached, OurDescriptorsWithoutCloseOnExecDoNotLeak) {
  Probe probe(
      "for fd in \"$@\"; do\n"
      "  if [ -e /proc/$$/fd/$fd ]; then echo \"$fd open\" >> \"$o\"; else echo \"$fd closed\" >> \"$o\"; fi\n"
      "done");
  ScopedEnv path("PATH", probe.tools.bin().c_str());
  TempDir dir;
  writeTextFile(dir / "file", "secret");
  int low = ::open((dir / "file").c_str(), O_RDONLY);
  ASSERT_GE(low, 0);
  // The copy at 200 or above checks that high descriptors are closed too, not just low ones.
  int high = ::fcntl(low, F_DUPFD, 200);
  ASSERT_GE(high, 200);

  std::string lowText = std::to_string(low), highText = std::to_string(high);
  std::string seen = probe.run({"0", "2", lowText, highText});
  ::close(low);
  ::close(high);
  // 0 and 2 show that the probe does see open descriptors.
  EXPECT_EQ(seen, "0 open\n2 open\n" + lowText + " closed\n" + highText + " closed\n");
}

TEST(StartDetached, ReturnsWithoutWaitingForTheProgram) {
  StubTools tools(std::vector<std::string>{});
  TempDir records;
  std::string pidFile = records / "pid";
  // Renames its pid into place, then sleeps as that same process.
  tools.addScript("sleeper", "echo $$ > '" + pidFile + ".tmp' && /bin/mv '" + pidFile + ".tmp' '" + pidFile +
                                 "'\nexec /bin/sleep 30\n");
  ScopedEnv path("PATH", tools.bin().c_str());

  auto before = std::chrono::steady_clock::now();
  auto started = startDetached("sleeper", {});
  auto took = std::chrono::steady_clock::now() - before;
  ASSERT_TRUE(started.has_value()) << started.error();
  EXPECT_LT(took, std::chrono::seconds(5));

  ASSERT_TRUE(eventually([&] { return fileExists(pidFile); }));
  // The script writes its pid before it execs sleep, so this pid is the sleeping process itself.
  pid_t sleeper = std::stoi(readTextFile(pidFile));
  ASSERT_GT(sleeper, 1);
  // kill with signal 0 only checks that the process exists.
  EXPECT_EQ(::kill(sleeper, 0), 0) << "the program should still be running";
  ::kill(sleeper, SIGKILL);
}

TEST(StartDetached, MissingProgramIsAnErrorNamingIt) {
  TempDir empty;
  ScopedEnv path("PATH", empty.path().c_str());
  auto started = startDetached("tallywren-missing-tool", {"x"});
  ASSERT_FALSE(started.has_value());
  EXPECT_NE(started.error().find("tallywren-missing-tool"), std::string::npos) << started.error();
  EXPECT_NE(started.error().find("search path"), std::string::npos) << started.error();
}

TEST(StartDetached, ProgramTheKernelCannotRunIsAnError) {
  TempDir dir;
  writeExecutableFile(dir / "broken", "no interpreter line, not a binary\n");
  ScopedEnv path("PATH", dir.path().c_str());
  auto started = startDetached("broken", {});
  ASSERT_FALSE(started.has_value());
  EXPECT_EQ(started.error(), "start " + (dir / "broken") + ": exec format error");
}

TEST(StartDetached, LeavesNoChildProcessBehind) {
  StubTools tools({"quick"});
  TempDir other;
  writeExecutableFile(other / "broken", "not a program\n");
  ScopedEnv path("PATH", (tools.bin() + ":" + other.path()).c_str());

  for (int i = 0; i < 50; ++i) {
    ASSERT_TRUE(startDetached("quick", {std::to_string(i)}).has_value()) << i;
    // Fifty rounds of a good start and a broken start check that neither path leaves a zombie.
    ASSERT_FALSE(startDetached("broken", {}).has_value()) << i;
  }
  EXPECT_EQ(tools.waitForCalls("quick", 50).size(), 50u);

  errno = 0;
  // With WNOHANG, -1 with ECHILD means no child exists at all, whether running or waiting to be
  // reaped.
  pid_t child = ::waitpid(-1, nullptr, WNOHANG);
  EXPECT_EQ(child, -1) << "a child is left: " << child;
  EXPECT_EQ(errno, ECHILD);
}

}  // namespace
}  // namespace tallywren
