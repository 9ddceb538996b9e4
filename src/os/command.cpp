#include "os/command.h"

#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <optional>
#include <thread>

#include "os/error.h"
#include "os/program_start.h"

namespace tallywren {
namespace {

using std::chrono::steady_clock;
using Deadline = steady_clock::time_point;

// Forks the program as the leader of a process group of its own, so that a
// deadline can kill everything it started. Both sides set the group, so it
// is in place whichever runs first.
std::expected<pid_t, std::string> startInOwnGroup(const ProgramCall& call, int outputFd) {
  auto nullDevice = openNullDevice();
  if (!nullDevice) return std::unexpected(nullDevice.error());
  auto pipe = makePipe(call);
  if (!pipe) return std::unexpected(pipe.error());
  pid_t pid = ::fork();
  if (pid < 0) return std::unexpected(systemError("start", call.path(), errno));
  if (pid == 0) {
    ::setpgid(0, 0);
    execProgram(call, {nullDevice->get(), outputFd, nullDevice->get()}, pipe->writeEnd.get());
  }
  ::setpgid(pid, pid);
  pipe->writeEnd.reset();
  if (auto started = awaitExec(call, pipe->readEnd.get()); !started) {
    reapChild(pid);
    return std::unexpected(started.error());
  }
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
  reapChild(pid);
}

}  // namespace

std::expected<CommandOutput, std::string> runCommand(std::string_view name, const std::vector<std::string>& args,
                                                     std::chrono::milliseconds limit) {
  Deadline deadline = steady_clock::now() + limit;
  auto call = ProgramCall::prepare(name, args);
  if (!call) return std::unexpected(call.error());
  auto output = makePipe(*call);
  if (!output) return std::unexpected(output.error());
  auto pid = startInOwnGroup(*call, output->writeEnd.get());
  if (!pid) return std::unexpected(pid.error());
  output->writeEnd.reset();

  CommandOutput result;
  std::optional<int> status;
  if (readToEnd(output->readEnd.get(), deadline, result.out)) status = waitUntil(*pid, deadline);
  if (!status) {
    killAndReap(*pid);
    return std::unexpected(std::string(name) + " did not finish within " + std::to_string(limit.count()) + " ms");
  }
  result.exitedWithZero = WIFEXITED(*status) && WEXITSTATUS(*status) == 0;
  return result;
}

}  // namespace tallywren
