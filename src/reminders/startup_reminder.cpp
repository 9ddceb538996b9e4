/*
 * Arms the startup reminder only for a background start with it enabled, after the configured
 * delay; any other start marks it as already shown.
 */
#include "reminders/startup_reminder.h"

namespace tallywren {

void armStartupReminder(App& app, StartMode mode, const Instant& now) {
  if (mode == StartMode::background && app.cfg.StartupReminderEnabled) {
    app.rt.StartupReminderAt = now.plusMinutes(app.cfg.StartupDelayMinutes);
    app.rt.StartupReminderShown = false;
  } else {
    app.rt.StartupReminderShown = true;
  }
}

}  // namespace tallywren
