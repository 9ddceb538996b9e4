#include "reminders/editor_probe.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <memory>
#include <optional>
#include <string_view>

#include "model/text.h"
#include "os/command.h"
#include "os/search_path.h"
#include "os/unique_fd.h"

namespace tallywren {
namespace {

struct CloseDir {
  void operator()(DIR* dir) const { ::closedir(dir); }
};

bool isDigit(char c) { return c >= '0' && c <= '9'; }

bool isProcessNumber(std::string_view name) {
  if (name.starts_with('+') || name.starts_with('-')) name.remove_prefix(1);
  return !name.empty() && std::ranges::all_of(name, isDigit);
}

// Symbolic links do not count: /proc holds none under a number.
bool isDirectory(int dirFd, const dirent& entry) {
  if (entry.d_type != DT_UNKNOWN) return entry.d_type == DT_DIR;
  struct stat info {};
  return ::fstatat(dirFd, entry.d_name, &info, AT_SYMLINK_NOFOLLOW) == 0 && S_ISDIR(info.st_mode);
}

bool isEditorName(std::string_view comm) {
  std::string name = toLowerAscii(trimSpace(comm));
  return name == "code" || name == "code-insiders";
}

// Whether the comm file at `path` (relative to `dirFd`) names an editor, or
// nothing when it cannot be read. One read covers any name the kernel writes
// (16 bytes at most); a longer file can only be a made-up one.
std::optional<bool> commIsEditor(int dirFd, const char* path) {
  UniqueFd fd(::openat(dirFd, path, O_RDONLY | O_CLOEXEC));
  if (!fd.valid()) return std::nullopt;
  char buffer[64];
  ssize_t got = ::read(fd.get(), buffer, sizeof buffer);
  if (got < 0) return std::nullopt;
  if (static_cast<size_t>(got) < sizeof buffer) return isEditorName({buffer, static_cast<size_t>(got)});
  std::string whole(buffer, sizeof buffer);
  while ((got = ::read(fd.get(), buffer, sizeof buffer)) > 0) whole.append(buffer, static_cast<size_t>(got));
  if (got < 0) return std::nullopt;
  return isEditorName(whole);
}

// The process number that xdotool gives for the focused window, or nothing
// when the question cannot be asked or the answer is not a number.
std::optional<std::string> focusedProcess(std::chrono::milliseconds limit) {
  if (!findExecutable("xdotool")) return std::nullopt;
  auto ran = runCommand("sh", {"-c", "xdotool getactivewindow getwindowpid 2>/dev/null"}, limit);
  if (!ran || !ran->exitedWithZero) return std::nullopt;
  std::string_view pid = trimSpace(ran->out);
  if (pid.empty() || !std::ranges::all_of(pid, isDigit)) return std::nullopt;
  return std::string(pid);
}

}  // namespace

ProcEditorProbe::ProcEditorProbe(std::string procRoot, std::chrono::milliseconds focusLimit)
    : procRoot_(std::move(procRoot)), focusLimit_(focusLimit) {}

bool ProcEditorProbe::codeRunning() {
  if (!lastEditorComm_.empty()) {
    if (commIsEditor(AT_FDCWD, lastEditorComm_.c_str()).value_or(false)) return true;
    lastEditorComm_.clear();
  }
  return scanForEditor();
}

bool ProcEditorProbe::codeForeground() {
  std::optional<std::string> pid = focusedProcess(focusLimit_);
  if (!pid) return codeRunning();
  std::optional<bool> editor = commIsEditor(AT_FDCWD, (procRoot_ + "/" + *pid + "/comm").c_str());
  return editor ? *editor : codeRunning();
}

// Stops at the first editor; which one is found first does not change the
// answer, so the listing is read in the order the kernel gives it.
bool ProcEditorProbe::scanForEditor() {
  std::unique_ptr<DIR, CloseDir> dir(::opendir(procRoot_.c_str()));
  if (!dir) return false;
  int dirFd = ::dirfd(dir.get());
  while (const dirent* entry = ::readdir(dir.get())) {
    if (!isProcessNumber(entry->d_name) || !isDirectory(dirFd, *entry)) continue;
    std::string comm = std::string(entry->d_name) + "/comm";
    if (commIsEditor(dirFd, comm.c_str()).value_or(false)) {
      lastEditorComm_ = procRoot_ + "/" + comm;
      return true;
    }
  }
  return false;
}

}  // namespace tallywren
