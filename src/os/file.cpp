#include "os/file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <filesystem>

#include "os/error.h"
#include "os/unique_fd.h"

namespace tallywren {
namespace {

std::expected<void, std::string> writeAll(int fd, std::string_view bytes, const std::string& path) {
  while (!bytes.empty()) {
    ssize_t written = ::write(fd, bytes.data(), bytes.size());
    if (written < 0) {
      if (errno == EINTR) continue;
      return std::unexpected(systemError("write", path, errno));
    }
    bytes.remove_prefix(static_cast<size_t>(written));
  }
  return {};
}

// A name beside the target that no other writer in this process or another
// one picks at the same moment.
std::string tempPathFor(const std::string& path) {
  static std::atomic<unsigned> counter{0};
  return path + ".tmp-" + std::to_string(::getpid()) + "-" + std::to_string(counter++);
}

void syncFolderOf(const std::string& path) {
  std::string folder = std::filesystem::path(path).parent_path().string();
  UniqueFd dir(::open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (dir.valid()) ::fsync(dir.get());
}

}  // namespace

std::expected<std::string, std::string> readFile(const std::string& path) {
  UniqueFd fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
  if (!fd.valid()) return std::unexpected(systemError("open", path, errno));
  std::string content;
  char buffer[16384];
  for (;;) {
    ssize_t got = ::read(fd.get(), buffer, sizeof buffer);
    if (got < 0) {
      if (errno == EINTR) continue;
      return std::unexpected(systemError("read", path, errno));
    }
    if (got == 0) return content;
    content.append(buffer, static_cast<size_t>(got));
  }
}

std::expected<void, std::string> writeFileAtomically(const std::string& path, std::string_view bytes,
                                                     mode_t newFileMode) {
  struct stat old {};
  bool existed = ::stat(path.c_str(), &old) == 0;

  std::string temp = tempPathFor(path);
  UniqueFd fd(::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, newFileMode));
  if (!fd.valid()) return std::unexpected(systemError("create", temp, errno));

  auto fail = [&](std::string error) -> std::expected<void, std::string> {
    ::unlink(temp.c_str());
    return std::unexpected(std::move(error));
  };
  if (auto written = writeAll(fd.get(), bytes, temp); !written) return fail(written.error());
  if (existed && ::fchmod(fd.get(), old.st_mode & 07777) != 0) return fail(systemError("chmod", temp, errno));
  if (::fsync(fd.get()) != 0) return fail(systemError("sync", temp, errno));
  if (::close(fd.release()) != 0) return fail(systemError("close", temp, errno));
  if (::rename(temp.c_str(), path.c_str()) != 0) return fail(systemError("rename", path, errno));
  syncFolderOf(path);
  return {};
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
