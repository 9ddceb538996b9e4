/*
 * Provides scope-bound fixtures that change process-wide state and undo the change in their
 * destructors: a temp folder, an environment variable, the umask and the descriptor limit. Because
 * this state belongs to the whole process, these objects affect every thread while they live. The
 * file helpers beside them mostly throw std::runtime_error on failure.
 */
#include "support/temp_dir.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>

namespace tallywren::testing {

TempDir::TempDir() {
  std::string pattern = (std::filesystem::temp_directory_path() / "tallywren-test-XXXXXX").string();
  // mkdtemp replaces the XXXXXX in place, so pattern becomes the path of the created folder.
  if (::mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
  path_ = pattern;
}

TempDir::~TempDir() {
  std::error_code ignored;
  // Tests may leave folders without write permission behind.
  std::filesystem::permissions(path_, std::filesystem::perms::owner_all, ignored);
  // Errors go to the error_code, so a failed removal does not throw out of the destructor.
  std::filesystem::remove_all(path_, ignored);
}

ScopedEnv::ScopedEnv(std::string name, const char* value) : name_(std::move(name)) {
  const char* old = std::getenv(name_.c_str());
  had_ = old != nullptr;
  if (had_) old_ = old;
  if (value != nullptr) ::setenv(name_.c_str(), value, 1);
  else ::unsetenv(name_.c_str());
}

ScopedEnv::~ScopedEnv() {
  if (had_) ::setenv(name_.c_str(), old_.c_str(), 1);
  else ::unsetenv(name_.c_str());
}

// umask returns the previous mask, which the destructor puts back.
ScopedUmask::ScopedUmask(mode_t mask) : old_(::umask(mask)) {}
ScopedUmask::~ScopedUmask() { ::umask(old_); }

ScopedNoDescriptors::ScopedNoDescriptors() {
  ::getrlimit(RLIMIT_NOFILE, &old_);
  // The lowest free number is the one the next open would take.
  int lowestFree = ::dup(0);
  ::close(lowestFree);
  // A soft limit equal to the lowest free number leaves no usable number. For example, with 0 to 4
  // open, dup returns 5, the limit becomes 5 and the next open fails.
  rlimit lowered = old_;
  lowered.rlim_cur = static_cast<rlim_t>(lowestFree);
  ::setrlimit(RLIMIT_NOFILE, &lowered);
}

ScopedNoDescriptors::~ScopedNoDescriptors() { ::setrlimit(RLIMIT_NOFILE, &old_); }

std::vector<std::string> namesIn(const std::string& folder) {
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(folder)) names.push_back(entry.path().filename());
  std::sort(names.begin(), names.end());
  return names;
}

void writeTextFile(const std::string& path, const std::string& text) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << text;
  if (!out) throw std::runtime_error("cannot write " + path);
}

void writeExecutableFile(const std::string& path, const std::string& text, mode_t mode) {
  writeTextFile(path, text);
  ::chmod(path.c_str(), mode);
}

std::string readTextFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) throw std::runtime_error("cannot read " + path);
  std::ostringstream content;
  content << in.rdbuf();
  return content.str();
}

bool fileExists(const std::string& path) {
  struct stat info {};
  // lstat does not follow symlinks, so a dangling symlink counts as existing.
  return ::lstat(path.c_str(), &info) == 0;
}

unsigned fileMode(const std::string& path) {
  struct stat info {};
  if (::stat(path.c_str(), &info) != 0) throw std::runtime_error("cannot stat " + path);
  // Keeps the permission, setuid, setgid and sticky bits and drops the file type.
  return info.st_mode & 07777;
}

}  // namespace tallywren::testing
