// What both ways of starting a program share: finding it, its argument
// vector, the child's side between fork and exec, and the exec error that
// comes back to the parent.
#pragma once

#include <sys/types.h>

#include <expected>
#include <string>
#include <string_view>
#include <vector>

#include "os/unique_fd.h"

namespace tallywren {

// Everything the child needs, made before fork: after fork only
// async-signal-safe calls are allowed, since other threads may hold locks.
class ProgramCall {
 public:
  // `name` looked up on PATH; fails with "NAME was not found in the search path (PATH)".
  static std::expected<ProgramCall, std::string> prepare(std::string_view name, const std::vector<std::string>& args);

  ProgramCall(ProgramCall&&) = default;
  const std::string& path() const { return path_; }
  char* const* argv() const { return argv_.data(); }

 private:
  ProgramCall(std::string path, std::string_view name, const std::vector<std::string>& args);

  std::string path_;
  std::vector<std::string> words_;  // the program's name, then its arguments
  std::vector<char*> argv_;
};

// The descriptors that become the program's standard input, output and error.
struct ChildStreams {
  int in;
  int out;
  int err;
};

// A close-on-exec pipe for talking with the program's child: its output,
// or the errno of a failed exec (the pipe closes without data when the exec
// succeeds). Fails naming the program.
struct Pipe {
  UniqueFd readEnd;
  UniqueFd writeEnd;
};
std::expected<Pipe, std::string> makePipe(const ProgramCall& call);

// The child's side, between fork and exec: moves `streams` onto 0, 1 and 2,
// closes every other descriptor (libraries may have opened some without
// close-on-exec), clears the signal mask and SIGPIPE's disposition that a
// thread may have set, and runs the program. A failed exec writes its errno
// to `errorPipe` and ends the child with status 127.
[[noreturn]] void execProgram(const ProgramCall& call, ChildStreams streams, int errorPipe);

// Reports an errno sent from the child (a failed fork of its own included),
// or nothing once the pipe closes empty. Close the write end first.
std::expected<void, std::string> awaitExec(const ProgramCall& call, int readEnd);

// The null device, close-on-exec, for a program's unused streams.
std::expected<UniqueFd, std::string> openNullDevice();

// Waits for the child `pid` to end and collects it.
void reapChild(pid_t pid);

// Sends `error` from a child through the pipe; async-signal-safe.
void sendExecError(int errorPipe, int error);

}  // namespace tallywren
