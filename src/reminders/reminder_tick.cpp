#include "reminders/reminder_tick.h"

#include <string>

#include "model/record_file.h"
#include "model/school_day.h"
#include "reminders/schedule_rules.h"

namespace tallywren {
namespace {

const Reminder kStartup{"startup", "Wren \u2014 don't forget to check in",
                        "Going to school today? Tallywren is ready when you need it."};
const Reminder kScheduledCheckout{"checkout", "Wren \u2014 time to check out?",
                                  "Your school day is nearly finished. Check out when you're done."};
const Reminder kEditorClosedCheckout{"checkout", "Wren \u2014 finished for today?",
                                     "Remember to commit or push, then check out if you're done."};
const Reminder kCommit{"commit", "Wren \u2014 save your work",
                       "Commit or push your work, then take a quick break if you need one."};
const Reminder kCheckin{"checkin", "Wren \u2014 school check-in", "Open Tallywren to complete your school check-in."};

// Used up on the first tick at or after its instant, whether shown or not.
std::optional<Reminder> startupReminder(App& app, const Instant& now, const std::string& key)
    REQUIRES(app.mu) {
  Runtime& rt = app.rt;
  if (rt.StartupReminderShown || !app.cfg.StartupReminderEnabled) return std::nullopt;
  if (!rt.StartupReminderAt || !hasCome(*rt.StartupReminderAt, now)) return std::nullopt;
  rt.StartupReminderShown = true;
  if (rt.Paused || app.state.DoneDate == key || app.state.CheckoutDate == key) return std::nullopt;
  return kStartup;
}

// Stored at once, so it comes once per school day, across restarts too.
std::optional<Reminder> scheduledCheckoutReminder(App& app, const Instant& now, const std::string& key)
    REQUIRES(app.mu) {
  if (!checkoutReminderDue(app.cfg, app.state, now, key)) return std::nullopt;
  app.state.ScheduledCheckoutReminderDate = key;
  saveState(app);
  return kScheduledCheckout;
}

// The gate in front of the editor-closed checkout, commit and check-in reminders.
bool workRemindersHeld(const App& app, const Instant& now, const std::string& key)
    REQUIRES(app.mu) {
  const Runtime& rt = app.rt;
  if (rt.Paused || app.state.CheckoutDate == key) return true;
  if (rt.BreakUntil && !hasCome(*rt.BreakUntil, now)) return true;
  return !allowedNow(app.cfg, now);
}

// REQUIRES: the gate passed, so the day is not checked out.
std::optional<Reminder> editorClosedReminder(const App& app, bool closed, const std::string& key)
    REQUIRES(app.mu) {
  if (!closed || !app.cfg.CheckoutReminderEnabled || app.state.DoneDate != key) return std::nullopt;
  return kEditorClosedCheckout;
}

enum class WorkReminder { commit, checkin };

// The work reminder that the editor's focus would bring now. The focus query
// starts programs, so it is asked only when this names one.
// REQUIRES: the gate passed.
std::optional<WorkReminder> dueWorkReminder(const App& app, const Instant& now, const std::string& key)
    REQUIRES(app.mu) {
  const Runtime& rt = app.rt;
  bool checkedIn = app.state.DoneDate == key;
  if (checkedIn && hasCome(rt.NextCommitReminder, now)) return WorkReminder::commit;
  if (!checkedIn && app.cfg.SmartReminderEnabled && hasCome(rt.NextReminder, now)) return WorkReminder::checkin;
  return std::nullopt;
}

// The next one of its kind comes its interval after this tick.
Reminder chooseWorkReminder(App& app, const Instant& now, WorkReminder due)
    REQUIRES(app.mu) {
  if (due == WorkReminder::commit) {
    app.rt.NextCommitReminder = now.plusMinutes(app.cfg.ReminderMinutes);
    return kCommit;
  }
  app.rt.NextReminder = now.plusMinutes(app.cfg.CooldownMinutes);
  return kCheckin;
}

}  // namespace

std::optional<Reminder> reminderTick(App& app, const Instant& now, EditorProbe& editor) {
  const std::string key = schoolDayKey(now);
  // Moved on every tick, also on one that ends early: a closing exists only
  // on the tick that sees it.
  bool running = editor.codeRunning();
  bool closed = app.rt.HadCodeWindow && !running;
  app.rt.HadCodeWindow = running;

  if (auto chosen = startupReminder(app, now, key)) return chosen;
  if (auto chosen = scheduledCheckoutReminder(app, now, key)) return chosen;
  if (workRemindersHeld(app, now, key)) return std::nullopt;
  if (auto chosen = editorClosedReminder(app, closed, key)) return chosen;
  if (!running) return std::nullopt;
  std::optional<WorkReminder> due = dueWorkReminder(app, now, key);
  if (!due || !editor.codeForeground()) return std::nullopt;
  return chooseWorkReminder(app, now, *due);
}

}  // namespace tallywren
