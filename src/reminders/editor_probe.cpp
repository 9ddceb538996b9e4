/*
 * Joins an EditorScan of the real user's processes with a FocusQuery; a focused process number is
 * checked against the scan, and a missing answer falls back to whether any editor runs.
 */
#include "reminders/editor_probe.h"

#include <unistd.h>

#include <optional>
#include <utility>

namespace tallywren {

ProcEditorProbe::ProcEditorProbe(const Clock& clock, std::string procRoot, std::chrono::milliseconds focusLimit)
    : scan_(std::move(procRoot), ::getuid(), keptDescriptorBudget()), focus_(clock, focusLimit) {}

bool ProcEditorProbe::codeRunning() { return scan_.editorRunning(); }

bool ProcEditorProbe::codeForeground() {
  std::optional<std::string> pid = focus_.focusedProcess();
  if (!pid) return codeRunning();
  std::optional<bool> editor = scan_.isOwnEditor(*pid);
  return editor ? *editor : codeRunning();
}

}  // namespace tallywren
