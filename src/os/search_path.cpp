/*
 * Resolves a program name to an executable file. A name containing a slash is checked as given.
 * Otherwise each colon-separated folder of PATH is tried in order, or of the system default path
 * from confstr when PATH is unset.
 */
#include "os/search_path.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>

namespace tallywren {
namespace {

bool isExecutableFile(const std::string& path) {
  struct stat info {};
  return ::stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode) && ::access(path.c_str(), X_OK) == 0;
}

std::string searchPath() {
  const char* path = std::getenv("PATH");
  if (path != nullptr) return path;
  // confstr's size counts the terminating null, so the buffer holds it and the resize drops it; a
  // size of 0 leaves the string empty.
  size_t size = ::confstr(_CS_PATH, nullptr, 0);
  std::string fallback(size, '\0');
  ::confstr(_CS_PATH, fallback.data(), size);
  fallback.resize(size > 0 ? size - 1 : 0);
  return fallback;
}

}  // namespace

std::optional<std::string> findExecutable(std::string_view name) {
  if (name.find('/') != std::string_view::npos) {
    std::string path(name);
    return isExecutableFile(path) ? std::optional(path) : std::nullopt;
  }
  std::string folders = searchPath();
  size_t begin = 0;
  for (;;) {
    size_t end = folders.find(':', begin);
    std::string folder = folders.substr(begin, end == std::string::npos ? std::string::npos : end - begin);
    // An empty element, as from "a::b" or a leading or trailing colon, stands for ".".
    std::string candidate = (folder.empty() ? std::string(".") : folder) + "/" + std::string(name);
    if (isExecutableFile(candidate)) return candidate;
    if (end == std::string::npos) return std::nullopt;
    begin = end + 1;
  }
}

}  // namespace tallywren
