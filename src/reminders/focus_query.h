// Asking the desktop which process owns the focused window.
#pragma once

#include <chrono>
#include <optional>
#include <string>

#include "model/instant.h"

namespace tallywren {

// Runs `xdotool getactivewindow getwindowpid` through sh, bounded by
// `limit`. The reminder tick waits for it under App::mu, so a query that had
// to be cut off is not started again for a minute by `clock`: until then
// every query fails at once. Calls must not overlap.
class FocusQuery {
 public:
  static constexpr std::chrono::milliseconds kLimit{500};  // a working xdotool answers in milliseconds
  static constexpr std::chrono::seconds kPauseAfterCutOff{60};

  explicit FocusQuery(const Clock& clock, std::chrono::milliseconds limit = kLimit);

  // The process number that xdotool gives for the focused window, or nothing
  // when the question cannot be asked or the answer is not a number.
  std::optional<std::string> focusedProcess();

 private:
  const Clock& clock_;
  std::chrono::milliseconds limit_;
  std::optional<Instant> pausedUntil_;
};

}  // namespace tallywren
