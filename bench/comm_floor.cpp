/*
 * Counts the processes under a proc-style folder whose comm file yields at least one byte, opening
 * each file relative to the already open folder.
 */
#include "comm_floor.h"

#include <dirent.h>
#include <fcntl.h>
#include <unistd.h>

#include <cstdio>

namespace tallywren {

int readEveryComm(const std::string& procRoot) {
  DIR* dir = ::opendir(procRoot.c_str());
  if (dir == nullptr) return 0;
  int read = 0;
  while (const dirent* entry = ::readdir(dir)) {
    if (entry->d_name[0] < '0' || entry->d_name[0] > '9') continue;
    char path[300];
    std::snprintf(path, sizeof path, "%s/comm", entry->d_name);
    int fd = ::openat(::dirfd(dir), path, O_RDONLY | O_CLOEXEC);
    if (fd < 0) continue;
    char buffer[64];
    // The comparison adds 1 for a positive read and 0 for an empty or failed one.
    read += ::read(fd, buffer, sizeof buffer) > 0;
    ::close(fd);
  }
  ::closedir(dir);
  return read;
}

}  // namespace tallywren
