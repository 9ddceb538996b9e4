#include "support/fake_editor.h"

#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "reminders/editor_scan.h"

extern char** environ;

namespace tallywren::testing {

FakeEditorProcess::FakeEditorProcess() {
  std::string path = dir_ / "code";
  std::filesystem::copy_file("/bin/sleep", path);
  ::chmod(path.c_str(), 0755);
  std::string name = "code";
  std::string seconds = "60";
  char* argv[] = {name.data(), seconds.data(), nullptr};
  if (::posix_spawn(&pid_, path.c_str(), nullptr, nullptr, argv, environ) != 0) pid_ = -1;
}

void FakeEditorProcess::stop() {
  if (pid_ <= 0) return;
  ::kill(pid_, SIGKILL);
  ::waitpid(pid_, nullptr, 0);
  pid_ = -1;
}

bool editorRunsOnThisMachine() { return EditorScan("/proc", ::getuid(), 0).editorRunning(); }

}  // namespace tallywren::testing
