/*
 * Holds the fork-and-exec steps both starters share: prepare finds the program and builds argv
 * before fork, execProgram runs in the child, and awaitExec reads the errno the child may send
 * through a makePipe pipe. The parent must close its own write end before awaitExec, or the read
 * never sees the pipe close after a successful exec.
 */
#include "os/program_start.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>

#include "os/error.h"
#include "os/search_path.h"

extern char** environ;

namespace tallywren {
namespace {

// With our own standard streams closed, a descriptor may hold one of their
// numbers: a dup2 onto itself would keep close-on-exec, and one onto the
// error pipe would lose the exec error.
int aboveStandardStreams(int fd) {
  // For a descriptor of 2 or below, F_DUPFD_CLOEXEC picks the lowest free number from 3 up;
  // descriptors already above 2 are kept as they are.
  return fd > STDERR_FILENO ? fd : ::fcntl(fd, F_DUPFD_CLOEXEC, STDERR_FILENO + 1);
}

}  // namespace

ProgramCall::ProgramCall(std::string path, std::string_view name, const std::vector<std::string>& args)
    : path_(std::move(path)) {
  words_.emplace_back(name);
  words_.insert(words_.end(), args.begin(), args.end());
  // These pointers point into the strings in words_, so words_ must not change after construction.
  for (std::string& word : words_) argv_.push_back(word.data());
  argv_.push_back(nullptr);
}

std::expected<ProgramCall, std::string> ProgramCall::prepare(std::string_view name,
                                                             const std::vector<std::string>& args) {
  std::optional<std::string> path = findExecutable(name);
  if (!path) return std::unexpected(std::string(name) + " was not found in the search path (PATH)");
  return ProgramCall(std::move(*path), name, args);
}

std::expected<Pipe, std::string> makePipe(const ProgramCall& call) {
  int fds[2];
  if (::pipe2(fds, O_CLOEXEC) != 0) return std::unexpected(systemError("start", call.path(), errno));
  return Pipe{UniqueFd(fds[0]), UniqueFd(fds[1])};
}

void execProgram(const ProgramCall& call, ChildStreams streams, int errorPipe) {
  streams = {aboveStandardStreams(streams.in), aboveStandardStreams(streams.out), aboveStandardStreams(streams.err)};
  errorPipe = aboveStandardStreams(errorPipe);
  ::dup2(streams.in, STDIN_FILENO);
  ::dup2(streams.out, STDOUT_FILENO);
  ::dup2(streams.err, STDERR_FILENO);
  // Closes 3 up to errorPipe-1 and everything above errorPipe, so only 0-2 and the error pipe
  // remain; the pipe itself then closes at exec through close-on-exec.
  if (errorPipe > STDERR_FILENO + 1) ::close_range(STDERR_FILENO + 1, errorPipe - 1, 0);
  ::close_range(errorPipe + 1, ~0U, 0);
  sigset_t none;
  ::sigemptyset(&none);
  ::sigprocmask(SIG_SETMASK, &none, nullptr);
  ::signal(SIGPIPE, SIG_DFL);
  ::execve(call.path().c_str(), call.argv(), environ);
  sendExecError(errorPipe, errno);
  ::_exit(127);
}

std::expected<UniqueFd, std::string> openNullDevice() {
  UniqueFd null(::open("/dev/null", O_RDWR | O_CLOEXEC));
  if (!null.valid()) return std::unexpected(systemError("open", "/dev/null", errno));
  return null;
}

void reapChild(pid_t pid) {
  while (::waitpid(pid, nullptr, 0) < 0 && errno == EINTR) {
  }
}

void sendExecError(int errorPipe, int error) {
  [[maybe_unused]] ssize_t ignored = ::write(errorPipe, &error, sizeof error);
}

std::expected<void, std::string> awaitExec(const ProgramCall& call, int readEnd) {
  int error = 0;
  ssize_t got;
  do {
    got = ::read(readEnd, &error, sizeof error);
  } while (got < 0 && errno == EINTR);
  // A full int means the child sent an errno; anything else, such as the empty read after a
  // successful exec, counts as started.
  if (got == sizeof error) return std::unexpected(systemError("start", call.path(), error));
  return {};
}

}  // namespace tallywren
