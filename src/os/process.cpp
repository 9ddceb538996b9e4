#include "os/process.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>

#include "os/error.h"
#include "os/unique_fd.h"

extern char** environ;

namespace tallywren {
namespace {

bool isExecutableFile(const std::string& path) {
  struct stat info {};
  return ::stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode) && ::access(path.c_str(), X_OK) == 0;
}

std::string searchPath() {
  const char* path = std::getenv("PATH");
  if (path != nullptr) return path;
  size_t size = ::confstr(_CS_PATH, nullptr, 0);
  std::string fallback(size, '\0');
  ::confstr(_CS_PATH, fallback.data(), size);
  fallback.resize(size > 0 ? size - 1 : 0);
  return fallback;
}

// Runs in the grandchild, between fork and exec: only async-signal-safe calls.
[[noreturn]] void execTool(const char* path, char* const* argv, int nullDevice, int errorPipe) {
  // With our own standard streams closed, the null device or the error pipe
  // may have taken their numbers: a dup2 onto itself would keep
  // close-on-exec, and one onto the pipe would lose the exec error.
  if (nullDevice <= STDERR_FILENO) nullDevice = ::fcntl(nullDevice, F_DUPFD_CLOEXEC, STDERR_FILENO + 1);
  if (errorPipe <= STDERR_FILENO) errorPipe = ::fcntl(errorPipe, F_DUPFD_CLOEXEC, STDERR_FILENO + 1);
  ::dup2(nullDevice, STDIN_FILENO);
  ::dup2(nullDevice, STDOUT_FILENO);
  ::dup2(nullDevice, STDERR_FILENO);
  // Descriptors opened by libraries without close-on-exec (sockets among
  // them) must not leak into the tool; the error pipe closes on exec itself.
  if (errorPipe > STDERR_FILENO + 1) ::close_range(STDERR_FILENO + 1, errorPipe - 1, 0);
  ::close_range(errorPipe + 1, ~0U, 0);
  sigset_t none;
  ::sigemptyset(&none);
  ::sigprocmask(SIG_SETMASK, &none, nullptr);
  ::signal(SIGPIPE, SIG_DFL);
  ::execve(path, argv, environ);
  int error = errno;
  [[maybe_unused]] ssize_t ignored = ::write(errorPipe, &error, sizeof error);
  ::_exit(127);
}

}  // namespace

std::optional<std::string> findExecutable(std::string_view name) {
  if (name.find('/') != std::string_view::npos) {
    std::string path(name);
    return isExecutableFile(path) ? std::optional(path) : std::nullopt;
  }
  std::string folders = searchPath();
  size_t begin = 0;
  for (;;) {
    size_t end = folders.find(':', begin);
    std::string folder = folders.substr(begin, end == std::string::npos ? std::string::npos : end - begin);
    std::string candidate = (folder.empty() ? std::string(".") : folder) + "/" + std::string(name);
    if (isExecutableFile(candidate)) return candidate;
    if (end == std::string::npos) return std::nullopt;
    begin = end + 1;
  }
}

std::expected<void, std::string> startDetached(std::string_view name, const std::vector<std::string>& args) {
  std::optional<std::string> path = findExecutable(name);
  if (!path) return std::unexpected(std::string(name) + " was not found in the search path (PATH)");

  // Everything the children use is prepared here: after fork only
  // async-signal-safe calls are allowed, since other threads may hold locks.
  std::string programName(name);
  std::vector<char*> argv;
  argv.push_back(programName.data());
  for (const std::string& arg : args) argv.push_back(const_cast<char*>(arg.c_str()));
  argv.push_back(nullptr);
  UniqueFd nullDevice(::open("/dev/null", O_RDWR | O_CLOEXEC));
  if (!nullDevice.valid()) return std::unexpected(systemError("open", "/dev/null", errno));
  int pipeFds[2];
  if (::pipe2(pipeFds, O_CLOEXEC) != 0) return std::unexpected(systemError("start", *path, errno));
  UniqueFd readEnd(pipeFds[0]);
  UniqueFd writeEnd(pipeFds[1]);

  // The tool runs as a grandchild: the middle child exits at once, so the
  // tool is adopted and reaped by init, and no zombie is ever left here.
  pid_t middle = ::fork();
  if (middle < 0) return std::unexpected(systemError("start", *path, errno));
  if (middle == 0) {
    pid_t tool = ::fork();
    if (tool == 0) execTool(path->c_str(), argv.data(), nullDevice.get(), writeEnd.get());
    if (tool < 0) {
      int error = errno;
      [[maybe_unused]] ssize_t ignored = ::write(writeEnd.get(), &error, sizeof error);
    }
    ::_exit(0);
  }
  writeEnd.reset();
  while (::waitpid(middle, nullptr, 0) < 0 && errno == EINTR) {
  }

  // The pipe closes without data when exec succeeds; otherwise it holds errno.
  int error = 0;
  ssize_t got;
  do {
    got = ::read(readEnd.get(), &error, sizeof error);
  } while (got < 0 && errno == EINTR);
  if (got == sizeof error) return std::unexpected(systemError("start", *path, error));
  return {};
}

}  // namespace tallywren
