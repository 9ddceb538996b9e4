// Runs of the real tallywren binary with a chosen environment.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "support/temp_dir.h"

namespace tallywren::testing {

// The environment of one test start: HOME, PATH and, when given,
// XDG_CONFIG_HOME; nothing else is inherited.
struct ProgramEnv {
  std::string home;
  std::string path;
  std::optional<std::string> xdgConfigHome;

  std::vector<std::string> entries() const;
};

struct ProgramResult {
  int exitCode = -1;  // -1 when it did not end in time (it is then killed)
  std::string out;
  std::string err;
};

// A started tallywren process; killed and reaped at scope end if still running.
class Program {
 public:
  Program(const std::vector<std::string>& args, const ProgramEnv& env);
  ~Program();
  Program(const Program&) = delete;
  Program& operator=(const Program&) = delete;

  pid_t pid() const { return pid_; }
  bool running();
  // Waits up to `timeout` for the process to end; its result, or exitCode -1.
  ProgramResult wait(std::chrono::milliseconds timeout = std::chrono::seconds(10));

 private:
  TempDir output_;
  pid_t pid_ = -1;
  std::optional<int> status_;
};

// Starts tallywren and waits for it to end.
ProgramResult runProgram(const std::vector<std::string>& args, const ProgramEnv& env,
                         std::chrono::milliseconds timeout = std::chrono::seconds(10));

// True while some process holds the instance lock of the data folder.
bool instanceLockHeld(const std::string& dataDir);

// The port in the data folder's port file once it appears, or 0.
std::uint16_t waitForPort(const std::string& dataDir, std::chrono::milliseconds timeout = std::chrono::seconds(10));

// Polls `condition` until it holds or `timeout` passes; returns its last value.
template <class Condition>
bool eventually(Condition condition, std::chrono::milliseconds timeout = std::chrono::seconds(10));

}  // namespace tallywren::testing

#include <thread>

template <class Condition>
bool tallywren::testing::eventually(Condition condition, std::chrono::milliseconds timeout) {
  auto deadline = std::chrono::steady_clock::now() + timeout;
  while (!condition()) {
    if (std::chrono::steady_clock::now() >= deadline) return condition();
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return true;
}
