// A program that a test starts and that must not outlive it.
#pragma once

#include <sys/types.h>

#include <string>
#include <vector>

namespace tallywren::testing {

// Started at construction: `argv[0]` is looked up on PATH unless it holds a
// slash, and `input`, when given, becomes its standard input. Killed and
// reaped by stop() or at scope end.
class ChildProcess {
 public:
  explicit ChildProcess(std::vector<std::string> argv, int input = -1);
  ~ChildProcess() { stop(); }
  ChildProcess(const ChildProcess&) = delete;
  ChildProcess& operator=(const ChildProcess&) = delete;

  bool started() const { return pid_ > 0; }
  std::string pid() const { return std::to_string(pid_); }
  void stop();

 private:
  pid_t pid_ = -1;
};

}  // namespace tallywren::testing
