// Is the code editor running, and does it have the focus: the two questions
// the reminder tick asks of the desktop.
#pragma once

#include <chrono>
#include <string>

#include "model/instant.h"
#include "reminders/editor_scan.h"
#include "reminders/focus_query.h"

namespace tallywren {

// Abstract so the tick can be driven by a fake in tests. Only the user's own
// processes count as the editor: another user's on a shared machine is none
// of this user's work.
class EditorProbe {
 public:
  virtual ~EditorProbe() = default;
  // An editor process of this user exists.
  virtual bool codeRunning() = 0;
  // The focused window belongs to an editor process of this user; without a
  // working focus query, the same as codeRunning().
  virtual bool codeForeground() = 0;
};

// Scans the process table under `procRoot` for processes of this program's
// real user, keeping a quarter of the descriptor limit (found at
// construction) for their comm files, and asks xdotool for the owner of the
// focused window, pausing the query as FocusQuery says. `clock` must outlive
// the probe. Calls must not overlap (the reminder loop makes them under
// App::mu).
class ProcEditorProbe final : public EditorProbe {
 public:
  explicit ProcEditorProbe(const Clock& clock, std::string procRoot = "/proc",
                           std::chrono::milliseconds focusLimit = FocusQuery::kLimit);

  bool codeRunning() override;
  bool codeForeground() override;

 private:
  EditorScan scan_;
  FocusQuery focus_;
};

}  // namespace tallywren
