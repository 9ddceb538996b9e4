/*
 * Spawns the tallywren binary with only the given environment. Its stdin comes from /dev/null, and
 * its stdout and stderr go to files in a private temp folder. running reaps the child without
 * blocking and caches its status, which wait and the destructor then rely on. The free functions
 * poll the data folder for the instance lock and the port file.
 */
#include "support/program.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/file.h>
#include <sys/wait.h>

#include <stdexcept>
#include <thread>

namespace tallywren::testing {

std::vector<std::string> ProgramEnv::entries() const {
  std::vector<std::string> result = {"HOME=" + home, "PATH=" + path};
  if (xdgConfigHome) result.push_back("XDG_CONFIG_HOME=" + *xdgConfigHome);
  return result;
}

Program::Program(const std::vector<std::string>& args, const ProgramEnv& env) {
  std::vector<std::string> argStrings = {TALLYWREN_BINARY};
  argStrings.insert(argStrings.end(), args.begin(), args.end());
  std::vector<char*> argv;
  // argv points into argStrings, so argStrings must outlive posix_spawn.
  for (std::string& arg : argStrings) argv.push_back(arg.data());
  argv.push_back(nullptr);
  std::vector<std::string> envStrings = env.entries();
  std::vector<char*> envp;
  for (std::string& entry : envStrings) envp.push_back(entry.data());
  envp.push_back(nullptr);

  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 1, (output_ / "out").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  posix_spawn_file_actions_addopen(&actions, 2, (output_ / "err").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  int error = ::posix_spawn(&pid_, argv[0], &actions, nullptr, argv.data(), envp.data());
  posix_spawn_file_actions_destroy(&actions);
  if (error != 0) throw std::runtime_error("cannot start " + argStrings[0]);
}

Program::~Program() {
  // A reaped pid may already be reused, so it is neither killed nor waited for again.
  if (status_) return;
  ::kill(pid_, SIGKILL);
  int status;
  ::waitpid(pid_, &status, 0);
}

bool Program::running() {
  if (status_) return false;
  int status;
  // status_ is set only when this call reaps the child; a child that still runs makes waitpid
  // return 0.
  if (::waitpid(pid_, &status, WNOHANG) == pid_) status_ = status;
  return !status_;
}

ProgramResult Program::wait(std::chrono::milliseconds timeout) {
  eventually([&] { return !running(); }, timeout);
  ProgramResult result;
  // A timed-out or signal-killed process leaves exitCode at -1.
  if (status_ && WIFEXITED(*status_)) result.exitCode = WEXITSTATUS(*status_);
  result.out = readTextFile(output_ / "out");
  result.err = readTextFile(output_ / "err");
  return result;
}

bool instanceLockHeld(const std::string& dataDir) {
  int fd = ::open((dataDir + "/instance.lock").c_str(), O_RDWR | O_CLOEXEC);
  if (fd < 0) return false;
  // If the non-blocking exclusive lock fails, another process holds it; a lock that succeeds is
  // released when fd closes.
  bool held = ::flock(fd, LOCK_EX | LOCK_NB) != 0;
  ::close(fd);
  return held;
}

std::uint16_t waitForPort(const std::string& dataDir, std::chrono::milliseconds timeout) {
  std::string path = dataDir + "/port";
  std::uint16_t port = 0;
  eventually(
      [&] {
        if (!fileExists(path)) return false;
        port = static_cast<std::uint16_t>(std::stoul(readTextFile(path)));
        return true;
      },
      timeout);
  // If the file never appears in time, port stays 0.
  return port;
}

ProgramResult runProgram(const std::vector<std::string>& args, const ProgramEnv& env,
                         std::chrono::milliseconds timeout) {
  Program program(args, env);
  return program.wait(timeout);
}

}  // namespace tallywren::testing
