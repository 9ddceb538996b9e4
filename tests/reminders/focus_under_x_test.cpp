// The focus query against the real desktop tools: an X server (Xvfb), a
// window manager that keeps _NET_ACTIVE_WINDOW (evilwm), xdotool, and two
// windows, one owned by a process named "code" and one by another program.
#include "reminders/editor_probe.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

#include "os/command.h"
#include "os/search_path.h"
#include "support/program.h"
#include "support/temp_dir.h"

extern char** environ;

namespace tallywren {
namespace {

using namespace std::chrono_literals;
using testing::eventually;
using testing::fileExists;
using testing::readTextFile;
using testing::ScopedEnv;
using testing::TempDir;

// A program started for the test (looked up on PATH when `argv[0]` holds no
// slash), asked to end and reaped at scope end. With `fd3`, the child gets
// that file, opened for writing, as its descriptor 3.
class Child {
 public:
  explicit Child(std::vector<std::string> argv, const std::string& fd3 = "") {
    posix_spawn_file_actions_t actions;
    ::posix_spawn_file_actions_init(&actions);
    if (!fd3.empty()) ::posix_spawn_file_actions_addopen(&actions, 3, fd3.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    std::vector<char*> args;
    for (std::string& arg : argv) args.push_back(arg.data());
    args.push_back(nullptr);
    if (::posix_spawnp(&pid_, args[0], &actions, nullptr, args.data(), environ) != 0) pid_ = -1;
    ::posix_spawn_file_actions_destroy(&actions);
  }

  ~Child() {
    if (pid_ <= 0) return;
    // SIGTERM first, so that Xvfb removes its socket and lock file.
    ::kill(pid_, SIGTERM);
    bool ended = eventually([&] { return ::waitpid(pid_, nullptr, WNOHANG) == pid_; }, 5s);
    if (!ended) {
      ::kill(pid_, SIGKILL);
      ::waitpid(pid_, nullptr, 0);
    }
  }

  Child(const Child&) = delete;
  Child& operator=(const Child&) = delete;

  pid_t pid() const { return pid_; }

 private:
  pid_t pid_ = -1;
};

// Text that a child writes whole, with a line end, once it is ready; empty
// when it has not come in time.
std::string waitForLine(const std::string& path) {
  std::string text;
  eventually([&] {
    text = fileExists(path) ? readTextFile(path) : "";
    return text.ends_with('\n');
  });
  if (!text.ends_with('\n')) return "";
  text.pop_back();
  return text;
}

// Makes `window` the active one through the window manager, as a click on
// it would. The manager may still be starting, so a refusal is tried again.
bool activate(const std::string& window) {
  return eventually([&] {
    auto ran = runCommand("xdotool", {"windowactivate", "--sync", window}, 5s);
    return ran && ran->exitedWithZero;
  });
}

// The process that xdotool names as the owner of the active window.
std::string focusedProcess() {
  auto ran = runCommand("xdotool", {"getactivewindow", "getwindowpid"}, 5s);
  if (!ran || !ran->exitedWithZero) return "(no answer)";
  std::string pid = ran->out;
  while (!pid.empty() && pid.back() == '\n') pid.pop_back();
  return pid;
}

TEST(FocusUnderX, FollowsTheWindowThatHasTheFocus) {
  for (const char* tool : {"Xvfb", "evilwm", "xdotool"}) {
    if (!findExecutable(tool))
      GTEST_SKIP() << tool << " is not installed; this test needs the Debian packages xvfb, evilwm and xdotool"
                   << " (scripts/test installs them when run as root)";
  }
  const std::string testWindow = TALLYWREN_X_WINDOW;
  if (testWindow.empty()) GTEST_SKIP() << "the test window was not built; it needs the Debian package libx11-dev";

  TempDir dir;
  Child server({"Xvfb", "-displayfd", "3", "-screen", "0", "640x480x24", "-nolisten", "tcp"}, dir / "display");
  ASSERT_GT(server.pid(), 0);
  std::string display = waitForLine(dir / "display");
  ASSERT_FALSE(display.empty()) << "Xvfb did not start";
  ScopedEnv displayEnv("DISPLAY", (":" + display).c_str());

  // evilwm's default title font is not among the server's built-in ones.
  Child windowManager({"evilwm", "-fn", "fixed"});
  ASSERT_GT(windowManager.pid(), 0);

  std::string editorPath = dir / "code";
  std::filesystem::copy_file(testWindow, editorPath);
  Child editor({editorPath, dir / "editor.window"});
  Child other({testWindow, dir / "other.window"});
  std::string editorWindow = waitForLine(dir / "editor.window");
  std::string otherWindow = waitForLine(dir / "other.window");
  ASSERT_FALSE(editorWindow.empty()) << "the editor's window did not open";
  ASSERT_FALSE(otherWindow.empty()) << "the other window did not open";

  SystemClock clock;
  ProcEditorProbe probe(clock);
  ASSERT_TRUE(activate(editorWindow));
  ASSERT_EQ(focusedProcess(), std::to_string(editor.pid()));
  EXPECT_TRUE(probe.codeForeground());

  ASSERT_TRUE(activate(otherWindow));
  ASSERT_EQ(focusedProcess(), std::to_string(other.pid()));
  EXPECT_FALSE(probe.codeForeground());
  EXPECT_TRUE(probe.codeRunning()) << "the editor still runs; only the focus says no";

  ASSERT_TRUE(activate(editorWindow));
  EXPECT_TRUE(probe.codeForeground());
}

}  // namespace
}  // namespace tallywren
