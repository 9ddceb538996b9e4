#include "os/file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <filesystem>
#include <optional>
#include <vector>

#include "os/error.h"
#include "os/unique_fd.h"

namespace tallywren {
namespace {

// 0, or the errno of the write that failed.
int writeAll(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    ssize_t written = ::write(fd, bytes.data(), bytes.size());
    if (written < 0) {
      if (errno == EINTR) continue;
      return errno;
    }
    bytes.remove_prefix(static_cast<size_t>(written));
  }
  return 0;
}

constexpr std::string_view kTempInfix = ".tmp-";

// A name beside the target that no other writer in this process or another
// one picks at the same moment: "<name>.tmp-<pid>-<count>".
std::string tempPathFor(const std::string& path) {
  static std::atomic<unsigned> counter{0};
  return path + std::string(kTempInfix) + std::to_string(::getpid()) + "-" + std::to_string(counter++);
}

bool isTempNameOf(std::string_view candidate, std::string_view name) {
  if (!candidate.starts_with(name) || !candidate.substr(name.size()).starts_with(kTempInfix)) return false;
  std::string_view numbers = candidate.substr(name.size() + kTempInfix.size());
  size_t dash = numbers.find('-');
  auto allDigits = [](std::string_view text) {
    return !text.empty() && std::ranges::all_of(text, [](char c) { return c >= '0' && c <= '9'; });
  };
  return dash != std::string_view::npos && allDigits(numbers.substr(0, dash)) && allDigits(numbers.substr(dash + 1));
}

// The file that the symbolic links at `path`, if any, lead to; it need not
// exist yet. A relative link is read from the folder that holds it.
std::expected<std::string, std::string> linkTarget(const std::string& path) {
  std::filesystem::path current(path);
  for (int hops = 0; hops < 40; ++hops) {
    std::error_code error;
    if (!std::filesystem::is_symlink(current, error)) return current.string();
    std::filesystem::path next = std::filesystem::read_symlink(current, error);
    if (error) return std::unexpected(systemError("read link", current.string(), error.value()));
    current = next.is_absolute() ? next : current.parent_path() / next;
  }
  return std::unexpected(systemError("open", path, ELOOP));
}

void syncFolderOf(const std::string& path) {
  std::string folder = std::filesystem::path(path).parent_path().string();
  UniqueFd dir(::open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (dir.valid()) ::fsync(dir.get());
}

std::expected<std::string, std::string> tooLarge(const std::string& path) {
  return std::unexpected("read " + path + ": larger than " + std::to_string(kMaxFileSize >> 20) + " MiB");
}

// The mode a save gives the file: the old file's, or the one the new file
// was created with; read and write for the owner in any case.
mode_t savedMode(const std::optional<mode_t>& oldMode, int fd) {
  struct stat created {};
  mode_t mode = oldMode ? *oldMode : (::fstat(fd, &created) == 0 ? created.st_mode & 07777 : 0);
  return mode | S_IRUSR | S_IWUSR;
}

std::expected<void, std::string> writeThroughTemp(const std::string& target, std::string_view bytes,
                                                  mode_t newFileMode) {
  struct stat old {};
  std::optional<mode_t> oldMode;
  if (::stat(target.c_str(), &old) == 0) oldMode = old.st_mode & 07777;

  std::string temp = tempPathFor(target);
  UniqueFd fd(::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, newFileMode));
  if (!fd.valid()) return std::unexpected(systemError("create", target, errno));

  auto fail = [&](const char* operation, int error) -> std::expected<void, std::string> {
    ::unlink(temp.c_str());
    return std::unexpected(systemError(operation, target, error));
  };
  if (auto written = writeAll(fd.get(), bytes); written != 0) return fail("write", written);
  if (::fchmod(fd.get(), savedMode(oldMode, fd.get())) != 0) return fail("chmod", errno);
  if (::fsync(fd.get()) != 0) return fail("sync", errno);
  if (::close(fd.release()) != 0) return fail("close", errno);
  if (::rename(temp.c_str(), target.c_str()) != 0) return fail("rename", errno);
  syncFolderOf(target);
  return {};
}

}  // namespace

std::expected<std::string, std::string> readFile(const std::string& path) {
  // Non-blocking, so that a FIFO in the way cannot hold the open up.
  UniqueFd fd(::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
  if (!fd.valid()) return std::unexpected(systemError("open", path, errno));
  struct stat info {};
  if (::fstat(fd.get(), &info) != 0) return std::unexpected(systemError("stat", path, errno));
  if (!S_ISREG(info.st_mode)) return std::unexpected("read " + path + ": not a regular file");
  if (static_cast<size_t>(info.st_size) > kMaxFileSize) return tooLarge(path);

  std::string content;
  content.reserve(static_cast<size_t>(info.st_size));
  char buffer[16384];
  for (;;) {
    ssize_t got = ::read(fd.get(), buffer, sizeof buffer);
    if (got < 0) {
      if (errno == EINTR) continue;
      return std::unexpected(systemError("read", path, errno));
    }
    if (got == 0) return content;
    // A file may grow while it is read, past what fstat said.
    if (content.size() + static_cast<size_t>(got) > kMaxFileSize) return tooLarge(path);
    content.append(buffer, static_cast<size_t>(got));
  }
}

std::expected<void, std::string> writeFileAtomically(const std::string& path, std::string_view bytes,
                                                     mode_t newFileMode) {
  auto target = linkTarget(path);
  if (!target) return std::unexpected(target.error());
  return writeThroughTemp(*target, bytes, newFileMode);
}

void removeLeftoverTempFiles(const std::string& path) {
  // Beside the file itself too: it may have become a link since.
  std::vector<std::filesystem::path> files = {path};
  if (auto target = linkTarget(path); target && *target != path) files.emplace_back(*target);
  for (const std::filesystem::path& file : files) {
    std::string name = file.filename().string();
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator(file.parent_path(), error))
      if (isTempNameOf(entry.path().filename().string(), name)) std::filesystem::remove(entry.path(), error);
  }
}

std::expected<void, std::string> makeDirectories(const std::string& path, mode_t mode) {
  std::filesystem::path target(path);
  std::filesystem::path prefix;
  for (const auto& part : target) {
    prefix /= part;
    if (part == "/" || part.empty()) continue;
    if (::mkdir(prefix.c_str(), mode) == 0) continue;
    int error = errno;
    struct stat info {};
    if (error == EEXIST && ::stat(prefix.c_str(), &info) == 0) {
      if (S_ISDIR(info.st_mode)) continue;
      error = ENOTDIR;
    }
    return std::unexpected(systemError("mkdir", prefix.string(), error));
  }
  return {};
}

}  // namespace tallywren
