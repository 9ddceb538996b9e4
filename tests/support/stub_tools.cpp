/*
 * Writes shell stubs into one temp folder, and each stub records its arguments as a file in
 * another, named tool.nanoseconds.pid. calls reads back one tool's files in name order and splits
 * them on NUL. waitForCalls polls calls every 10 ms until enough calls appear or the deadline
 * passes.
 */
#include "support/stub_tools.h"


#include <algorithm>
#include <filesystem>
#include <thread>

namespace tallywren::testing {

StubTools::StubTools(const std::vector<std::string>& tools) {
  for (const std::string& tool : tools) {
    // NUL-separated arguments, written to a temp name and renamed, so a
    // reader never sees half a record.
    std::string record = records_.path() + "/" + tool;
    // For example, a call of xdg-open at nanosecond time T from pid P leaves records/xdg-open.T.P.
    addScript(tool, "printf '%s\\0' \"$@\" > \"" + record + ".$$.tmp\" && /bin/mv \"" + record + ".$$.tmp\" \"" +
                        record + ".$(/bin/date +%s%N).$$\"\n");
  }
}

void StubTools::addScript(const std::string& tool, const std::string& script) {
  std::string path = bin_.path() + "/" + tool;
  writeExecutableFile(path, "#!/bin/sh\n" + script);
}

std::vector<std::vector<std::string>> StubTools::calls(const std::string& tool) const {
  std::vector<std::string> files;
  for (const auto& entry : std::filesystem::directory_iterator(records_.path())) {
    std::string name = entry.path().filename().string();
    // The dot count leaves out other tools whose names start with this one, such as xdg-open.x
    // beside xdg-open, and the suffix test leaves out temp files.
    if (name.starts_with(tool + ".") && !name.ends_with(".tmp") &&
        std::count(name.begin(), name.end(), '.') == std::count(tool.begin(), tool.end(), '.') + 2)
      files.push_back(entry.path().string());
  }
  // Names carry the time of the call in nanoseconds, all of the same width.
  std::sort(files.begin(), files.end());
  std::vector<std::vector<std::string>> result;
  for (const std::string& file : files) {
    std::string content = readTextFile(file);
    std::vector<std::string> args;
    size_t begin = 0;
    // Every argument ends with a NUL, so a call without arguments gives an empty file and an empty
    // list.
    for (size_t end; (end = content.find('\0', begin)) != std::string::npos; begin = end + 1)
      args.push_back(content.substr(begin, end - begin));
    result.push_back(std::move(args));
  }
  return result;
}

std::vector<std::vector<std::string>> StubTools::waitForCalls(const std::string& tool, size_t count,
                                                              std::chrono::milliseconds timeout) const {
  auto deadline = std::chrono::steady_clock::now() + timeout;
  for (;;) {
    auto seen = calls(tool);
    if (seen.size() >= count || std::chrono::steady_clock::now() >= deadline) return seen;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
}

}  // namespace tallywren::testing
