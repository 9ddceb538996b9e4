// A real process that the editor scan takes for the code editor.
#pragma once

#include <sys/types.h>

#include "support/temp_dir.h"

namespace tallywren::testing {

// A copy of sleep named "code", started at construction; killed and reaped
// by stop() or at scope end.
class FakeEditorProcess {
 public:
  FakeEditorProcess();
  ~FakeEditorProcess() { stop(); }
  FakeEditorProcess(const FakeEditorProcess&) = delete;
  FakeEditorProcess& operator=(const FakeEditorProcess&) = delete;

  bool started() const { return pid_ > 0; }
  void stop();

 private:
  TempDir dir_;
  pid_t pid_ = -1;
};

// Whether an editor process of this user runs already; tests that start one
// cannot tell it apart from theirs.
bool editorRunsOnThisMachine();

}  // namespace tallywren::testing
