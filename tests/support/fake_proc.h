// A made-up process table for the editor scan.
#pragma once

#include <string>

#include "support/temp_dir.h"

namespace tallywren::testing {

// Process folders with comm files in the folder "proc" of a temp folder, so
// that paths may also point beside it. Like the kernel, a rename rewrites
// the comm file in place; unlike the kernel, a removed process's open comm
// file stays readable.
class FakeProc {
 public:
  FakeProc();
  std::string root() const { return dir_ / "proc"; }
  std::string beside(const std::string& name) const { return dir_ / name; }

  // Adds process `pid`, or renames it when it exists.
  void add(const std::string& pid, const std::string& comm) const;
  void remove(const std::string& pid) const;

 private:
  TempDir dir_;
};

}  // namespace tallywren::testing
