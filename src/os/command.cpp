#include "os/command.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <optional>
#include <thread>

#include "os/error.h"
#include "os/process.h"
#include "os/unique_fd.h"

extern char** environ;

namespace tallywren {
namespace {

using std::chrono::steady_clock;
using Deadline = steady_clock::time_point;

// A posix_spawn settings object, released at scope end.
template <class T, int (*init)(T*), int (*destroy)(T*)>
class SpawnSettings {
 public:
  SpawnSettings() { init(&value_); }
  ~SpawnSettings() { destroy(&value_); }
  SpawnSettings(const SpawnSettings&) = delete;
  SpawnSettings& operator=(const SpawnSettings&) = delete;
  T* get() { return &value_; }

 private:
  T value_;
};

using FileActions =
    SpawnSettings<posix_spawn_file_actions_t, posix_spawn_file_actions_init, posix_spawn_file_actions_destroy>;
using Attributes = SpawnSettings<posix_spawnattr_t, posix_spawnattr_init, posix_spawnattr_destroy>;

// With our own standard streams closed, the pipe may get one of their
// numbers, where the child's redirections would close it or keep it
// close-on-exec.
UniqueFd aboveStandardStreams(UniqueFd fd) {
  if (fd.get() > STDERR_FILENO) return fd;
  return UniqueFd(::fcntl(fd.get(), F_DUPFD_CLOEXEC, STDERR_FILENO + 1));
}

std::expected<pid_t, std::string> spawnInOwnGroup(const std::string& path, std::string_view name,
                                                  const std::vector<std::string>& args, int outputFd) {
  std::string programName(name);
  std::vector<char*> argv;
  argv.push_back(programName.data());
  for (const std::string& arg : args) argv.push_back(const_cast<char*>(arg.c_str()));
  argv.push_back(nullptr);

  FileActions actions;
  ::posix_spawn_file_actions_adddup2(actions.get(), outputFd, STDOUT_FILENO);
  ::posix_spawn_file_actions_addopen(actions.get(), STDIN_FILENO, "/dev/null", O_RDONLY, 0);
  ::posix_spawn_file_actions_addopen(actions.get(), STDERR_FILENO, "/dev/null", O_WRONLY, 0);
  // Descriptors that libraries opened without close-on-exec stay here.
  ::posix_spawn_file_actions_addclosefrom_np(actions.get(), STDERR_FILENO + 1);

  // A thread's blocked or ignored signals would otherwise pass to the program.
  sigset_t none;
  sigset_t defaults;
  ::sigemptyset(&none);
  ::sigemptyset(&defaults);
  ::sigaddset(&defaults, SIGPIPE);
  Attributes attributes;
  ::posix_spawnattr_setpgroup(attributes.get(), 0);
  ::posix_spawnattr_setsigmask(attributes.get(), &none);
  ::posix_spawnattr_setsigdefault(attributes.get(), &defaults);
  ::posix_spawnattr_setflags(attributes.get(), POSIX_SPAWN_SETPGROUP | POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);

  pid_t pid = -1;
  int error = ::posix_spawn(&pid, path.c_str(), actions.get(), attributes.get(), argv.data(), environ);
  if (error != 0) return std::unexpected(systemError("start", path, error));
  return pid;
}

// Appends what `fd` delivers until its end; false when the deadline comes first.
bool readToEnd(int fd, Deadline deadline, std::string& out) {
  char buffer[4096];
  for (;;) {
    auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - steady_clock::now());
    if (left.count() <= 0) return false;
    pollfd wanted{fd, POLLIN, 0};
    int ready = ::poll(&wanted, 1, static_cast<int>(left.count()));
    if (ready < 0 && errno == EINTR) continue;
    if (ready <= 0) return false;
    ssize_t got = ::read(fd, buffer, sizeof buffer);
    if (got == 0) return true;
    if (got > 0) out.append(buffer, static_cast<size_t>(got));
    else if (errno != EINTR) return false;
  }
}

// The wait status of `pid`, or nothing when the deadline comes first. Its
// output is closed by now, so the end is normally a moment away.
std::optional<int> waitUntil(pid_t pid, Deadline deadline) {
  std::chrono::microseconds nap(50);
  for (;;) {
    int status = 0;
    pid_t got = ::waitpid(pid, &status, WNOHANG);
    if (got == pid) return status;
    if (got < 0 && errno != EINTR) return std::nullopt;
    auto now = steady_clock::now();
    if (now >= deadline) return std::nullopt;
    std::this_thread::sleep_for(std::min<steady_clock::duration>(nap, deadline - now));
    nap = std::min(nap * 2, std::chrono::microseconds(10'000));
  }
}

// The group takes along whatever the program started; the program itself is
// killed on its own too in case it left the group.
void killAndReap(pid_t pid) {
  ::kill(-pid, SIGKILL);
  ::kill(pid, SIGKILL);
  while (::waitpid(pid, nullptr, 0) < 0 && errno == EINTR) {
  }
}

}  // namespace

std::expected<CommandOutput, std::string> runCommand(std::string_view name, const std::vector<std::string>& args,
                                                     std::chrono::milliseconds limit) {
  Deadline deadline = steady_clock::now() + limit;
  std::optional<std::string> path = findExecutable(name);
  if (!path) return std::unexpected(std::string(name) + " was not found in the search path (PATH)");

  int pipeFds[2];
  if (::pipe2(pipeFds, O_CLOEXEC) != 0) return std::unexpected(systemError("start", *path, errno));
  UniqueFd readEnd(pipeFds[0]);
  UniqueFd writeEnd = aboveStandardStreams(UniqueFd(pipeFds[1]));
  if (!writeEnd.valid()) return std::unexpected(systemError("start", *path, errno));
  auto pid = spawnInOwnGroup(*path, name, args, writeEnd.get());
  if (!pid) return std::unexpected(pid.error());
  writeEnd.reset();

  CommandOutput result;
  std::optional<int> status;
  if (readToEnd(readEnd.get(), deadline, result.out)) status = waitUntil(*pid, deadline);
  if (!status) {
    killAndReap(*pid);
    return std::unexpected(std::string(name) + " did not finish within " + std::to_string(limit.count()) + " ms");
  }
  result.exitedWithZero = WIFEXITED(*status) && WEXITSTATUS(*status) == 0;
  return result;
}

}  // namespace tallywren
