#include "app/instance_lock.h"

#include <fcntl.h>
#include <sys/file.h>

#include <cerrno>

#include "os/error.h"

namespace tallywren {

std::expected<UniqueFd, std::string> acquireLock(const std::string& path) {
  // Close-on-exec: a browser started later must not inherit, and so keep, the lock.
  UniqueFd file(::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600));
  if (!file.valid()) return std::unexpected(systemError("open", path, errno));
  if (::flock(file.get(), LOCK_EX | LOCK_NB) != 0) return std::unexpected(systemError("lock", path, errno));
  return file;
}

}  // namespace tallywren
