// The reminder loop: a tick every two seconds for as long as the process runs.
#pragma once

#include <functional>

#include "model/app.h"
#include "reminders/editor_probe.h"
#include "reminders/reminder.h"

namespace tallywren {

using ShowReminder = std::function<void(const Reminder&)>;

// Runs reminderTick under app.mu every 2 seconds of the steady clock, the
// first 2 seconds after the call, and hands a chosen reminder to `show` after
// releasing the lock. Ticks missed while one ran long are dropped, not made
// up. Never returns. REQUIRES: app.mu not held.
[[noreturn]] void reminderLoop(App& app, EditorProbe& editor, ShowReminder show);

// The desktop side of a reminder: a notification, then the page opened with
// the reminder's mode; failures of either are ignored. REQUIRES: app.server set.
void showReminder(const App& app, const Reminder& reminder);

}  // namespace tallywren
