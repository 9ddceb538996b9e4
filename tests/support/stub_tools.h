// A folder of stub desktop tools for PATH. Each stub records the arguments of
// every call in a file of its own, so tests see exactly what the program
// started, and the real desktop tools never run.
#pragma once

#include <chrono>
#include <string>
#include <vector>

#include "support/temp_dir.h"

namespace tallywren::testing {

class StubTools {
 public:
  // Creates stubs named `tools` (by default xdg-open and notify-send).
  explicit StubTools(const std::vector<std::string>& tools = {"xdg-open", "notify-send"});

  // The folder to put first on PATH.
  const std::string& bin() const { return bin_.path(); }

  // Adds a stub that runs `script` (shell code) instead of recording.
  void addScript(const std::string& tool, const std::string& script);

  // The calls of `tool` so far, oldest first, each as its argument list.
  std::vector<std::vector<std::string>> calls(const std::string& tool) const;

  // Waits until `tool` has been called `count` times (or the time is up) and
  // returns the calls seen.
  std::vector<std::vector<std::string>> waitForCalls(
      const std::string& tool, size_t count, std::chrono::milliseconds timeout = std::chrono::seconds(10)) const;

 private:
  TempDir bin_;
  TempDir records_;
};

}  // namespace tallywren::testing
