// A real process that the editor scan takes for the code editor.
#pragma once

#include <string>

#include "support/child_process.h"
#include "support/temp_dir.h"

namespace tallywren::testing {

// A copy of sleep named "code" in a folder that every user may enter.
class EditorProgram {
 public:
  EditorProgram();
  std::string path() const { return dir_ / "code"; }

 private:
  TempDir dir_;
};

// That program, started at construction for a minute; killed and reaped by
// stop() or at scope end.
class FakeEditorProcess {
 public:
  FakeEditorProcess() : process_({program_.path(), "60"}) {}

  bool started() const { return process_.started(); }
  void stop() { process_.stop(); }

 private:
  EditorProgram program_;
  ChildProcess process_;
};

// Whether an editor process of this user runs already; tests that start one
// cannot tell it apart from theirs.
bool editorRunsOnThisMachine();

}  // namespace tallywren::testing
