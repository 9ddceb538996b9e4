// The reminder timers and flags; memory only, fresh at every start.
#pragma once

#include <optional>

#include "model/instant.h"

namespace tallywren {

struct Runtime {
  bool Paused = false;
  std::optional<Instant> BreakUntil;
  Instant NextReminder;        // next check-in reminder
  Instant NextCommitReminder;  // next commit reminder
  bool HadCodeWindow = false;  // an editor process was seen at the previous tick
  std::optional<Instant> StartupReminderAt;
  bool StartupReminderShown = false;
};

}  // namespace tallywren
