// Test fixtures for the outside world: temp folders, environment variables,
// stub desktop tools and runs of the real binary.
#pragma once

#include <sys/resource.h>
#include <sys/types.h>

#include <string>
#include <vector>

namespace tallywren::testing {

// A fresh folder under /tmp, removed with everything in it at scope end.
class TempDir {
 public:
  TempDir();
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;

  const std::string& path() const { return path_; }
  std::string operator/(const std::string& name) const { return path_ + "/" + name; }

 private:
  std::string path_;
};

// Sets (or, with no value, unsets) an environment variable for one scope.
class ScopedEnv {
 public:
  ScopedEnv(std::string name, const char* value);
  ~ScopedEnv();
  ScopedEnv(const ScopedEnv&) = delete;
  ScopedEnv& operator=(const ScopedEnv&) = delete;

 private:
  std::string name_;
  bool had_;
  std::string old_;
};

// Sets the process's file-creation mask for one scope.
class ScopedUmask {
 public:
  explicit ScopedUmask(mode_t mask);
  ~ScopedUmask();
  ScopedUmask(const ScopedUmask&) = delete;
  ScopedUmask& operator=(const ScopedUmask&) = delete;

 private:
  mode_t old_;
};

// Lowers the soft limit of open descriptors for one scope, so that the next
// file this process opens fails with "too many open files".
class ScopedNoDescriptors {
 public:
  ScopedNoDescriptors();
  ~ScopedNoDescriptors();
  ScopedNoDescriptors(const ScopedNoDescriptors&) = delete;
  ScopedNoDescriptors& operator=(const ScopedNoDescriptors&) = delete;

 private:
  rlimit old_;
};

// The names of the entries of `folder`, sorted.
std::vector<std::string> namesIn(const std::string& folder);

void writeTextFile(const std::string& path, const std::string& text);
// A file with `text` and the permission bits `mode` (the umask left aside).
void writeExecutableFile(const std::string& path, const std::string& text, mode_t mode = 0755);
std::string readTextFile(const std::string& path);
bool fileExists(const std::string& path);
unsigned fileMode(const std::string& path);

}  // namespace tallywren::testing
