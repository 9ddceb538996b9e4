/*
 * Lays out a fake process table as pid folders with comm files under root(). add writes or
 * overwrites a comm file, and remove deletes the whole folder.
 */
#include "support/fake_proc.h"

#include <filesystem>

namespace tallywren::testing {

FakeProc::FakeProc() { std::filesystem::create_directory(root()); }

void FakeProc::add(const std::string& pid, const std::string& comm) const {
  std::filesystem::create_directories(root() + "/" + pid);
  writeTextFile(root() + "/" + pid + "/comm", comm);
}

void FakeProc::remove(const std::string& pid) const { std::filesystem::remove_all(root() + "/" + pid); }

}  // namespace tallywren::testing
