#include "reminders/editor_scan.h"

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <utility>

#include "model/text.h"

namespace tallywren {
namespace {

constexpr std::size_t kMostKept = 1024;

bool isProcessNumber(std::string_view name) {
  if (name.starts_with('+') || name.starts_with('-')) name.remove_prefix(1);
  return isAsciiDigits(name);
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

// Whether the comm file open as `fd` names an editor, or nothing when it
// cannot be read (the kernel answers ESRCH once the process has ended). One
// read covers any name the kernel writes (16 bytes at most); a longer file
// can only be a made-up one.
std::optional<bool> commIsEditor(int fd) {
  char buffer[64];
  ssize_t got = ::pread(fd, buffer, sizeof buffer, 0);
  if (got < 0) return std::nullopt;
  if (static_cast<size_t>(got) < sizeof buffer) return isEditorName({buffer, static_cast<size_t>(got)});
  std::string whole(buffer, sizeof buffer);
  while ((got = ::pread(fd, buffer, sizeof buffer, static_cast<off_t>(whole.size()))) > 0)
    whole.append(buffer, static_cast<size_t>(got));
  if (got < 0) return std::nullopt;
  return isEditorName(whole);
}

UniqueFd openComm(int dirFd, std::string_view pid) {
  std::string path = std::string(pid) + "/comm";
  return UniqueFd(::openat(dirFd, path.c_str(), O_RDONLY | O_CLOEXEC));
}

}  // namespace

EditorScan::EditorScan(std::string procRoot, uid_t owner, std::size_t descriptorBudget)
    : procRoot_(std::move(procRoot)), owner_(owner), budget_(descriptorBudget) {}

bool EditorScan::editorRunning() {
  if (rootFd() < 0) return false;
  if (!lastEditor_.empty()) {
    if (isOwnEditor(lastEditor_).value_or(false)) return true;
    lastEditor_.clear();
  }
  return scanListing();
}

std::optional<bool> EditorScan::isOwnEditor(const std::string& pid) {
  int dirFd = rootFd();
  if (dirFd < 0) return std::nullopt;
  struct stat folder {};
  if (::fstatat(dirFd, pid.c_str(), &folder, AT_SYMLINK_NOFOLLOW) == 0 && S_ISDIR(folder.st_mode))
    return visit(dirFd, pid, folder.st_ino);
  if (auto entry = entries_.find(pid); entry != entries_.end()) forget(entry);
  return std::nullopt;
}

// Opened once and listed again from the start at each scan; until it can be
// opened, every call tries again.
int EditorScan::rootFd() {
  if (!dir_) dir_.reset(::opendir(procRoot_.c_str()));
  return dir_ ? ::dirfd(dir_.get()) : -1;
}

// Stops at the first editor; which one is found first does not change the
// answer, so the listing is read in the order the kernel gives it. Only a
// listing read to its end tells which processes have gone.
bool EditorScan::scanListing() {
  DIR* dir = dir_.get();
  int dirFd = ::dirfd(dir);
  ::rewinddir(dir);
  ++listing_;
  while (const dirent* entry = ::readdir(dir)) {
    if (!isProcessNumber(entry->d_name) || !isDirectory(dirFd, *entry)) continue;
    if (visit(dirFd, entry->d_name, entry->d_ino).value_or(false)) {
      lastEditor_ = entry->d_name;
      return true;
    }
  }
  for (auto entry = entries_.begin(); entry != entries_.end();) {
    auto next = std::next(entry);
    if (entry->second.seen != listing_) forget(entry);
    entry = next;
  }
  return false;
}

std::optional<bool> EditorScan::visit(int dirFd, std::string_view name, ino_t folder) {
  auto entry = entries_.find(name);
  if (entry != entries_.end() && entry->second.folder != folder) {
    forget(entry);
    entry = entries_.end();
  }
  UniqueFd opened;
  if (entry == entries_.end()) entry = admit(dirFd, name, folder, opened);
  if (entry == entries_.end()) return std::nullopt;
  Entry& process = entry->second;
  process.seen = listing_;
  if (!process.own) return false;
  if (!process.comm.valid()) {
    if (!opened.valid()) opened = openComm(dirFd, name);
    if (opened.valid() && kept_ < budget_) {
      process.comm = std::move(opened);
      ++kept_;
    }
  }
  std::optional<bool> editor = commIsEditor(process.comm.valid() ? process.comm.get() : opened.get());
  if (!editor) forget(entry);
  return editor;
}

// A process seen for the first time: its owner is read from its comm file,
// which is left open in `comm`. end() when the file cannot be opened, so
// that the next scan tries again.
EditorScan::Entries::iterator EditorScan::admit(int dirFd, std::string_view name, ino_t folder, UniqueFd& comm) {
  comm = openComm(dirFd, name);
  struct stat file {};
  if (!comm.valid() || ::fstat(comm.get(), &file) != 0) return entries_.end();
  return entries_.emplace(std::string(name), Entry{folder, file.st_uid == owner_, UniqueFd(), listing_}).first;
}

void EditorScan::forget(Entries::iterator entry) {
  if (entry->second.comm.valid()) --kept_;
  entries_.erase(entry);
}

std::size_t keptDescriptorBudget() {
  rlimit limit{};
  if (::getrlimit(RLIMIT_NOFILE, &limit) != 0) return 0;
  if (limit.rlim_cur == RLIM_INFINITY) return kMostKept;
  return std::min<std::size_t>(limit.rlim_cur / 4, kMostKept);
}

}  // namespace tallywren
