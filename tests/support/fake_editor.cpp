/*
 * Puts a copy of sleep named code in a temp folder that any user may enter, and asks a real /proc
 * scan whether an editor runs.
 */
#include "support/fake_editor.h"

#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>

#include "reminders/editor_scan.h"

namespace tallywren::testing {

EditorProgram::EditorProgram() {
  std::filesystem::copy_file("/bin/sleep", path());
  ::chmod(dir_.path().c_str(), 0755);
  ::chmod(path().c_str(), 0755);
}

bool editorRunsOnThisMachine() { return EditorScan("/proc", ::getuid(), 0).editorRunning(); }

}  // namespace tallywren::testing
