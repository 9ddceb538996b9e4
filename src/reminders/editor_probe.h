// Is the code editor running, and does it have the focus: the two questions
// the reminder tick asks of the desktop.
#pragma once

#include <chrono>
#include <string>

namespace tallywren {

// Abstract so the tick can be driven by a fake in tests. An editor process is
// one whose comm name, lower-cased and trimmed of white space, is exactly
// "code" or "code-insiders".
class EditorProbe {
 public:
  virtual ~EditorProbe() = default;
  // An editor process exists.
  virtual bool codeRunning() = 0;
  // The focused window belongs to an editor process; without a working focus
  // query, the same as codeRunning().
  virtual bool codeForeground() = 0;
};

// Reads the process table under `procRoot` and asks xdotool for the owner of
// the focused window, giving up on it after `focusLimit`.
// Calls must not overlap (the reminder loop makes them under App::mu).
class ProcEditorProbe final : public EditorProbe {
 public:
  explicit ProcEditorProbe(std::string procRoot = "/proc",
                           std::chrono::milliseconds focusLimit = std::chrono::seconds(2));

  bool codeRunning() override;
  bool codeForeground() override;

 private:
  bool scanForEditor();

  std::string procRoot_;
  std::chrono::milliseconds focusLimit_;
  // The editor process found last time, as ROOT/PID/comm, or empty; checked
  // before the table is listed again, since an editor runs for hours.
  std::string lastEditorComm_;
};

}  // namespace tallywren
