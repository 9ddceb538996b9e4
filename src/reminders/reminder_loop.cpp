#include "reminders/reminder_loop.h"

#include <algorithm>
#include <chrono>
#include <mutex>
#include <optional>
#include <thread>

#include "desktop/launchers.h"
#include "model/page_address.h"
#include "reminders/reminder_tick.h"

namespace tallywren {

void reminderLoop(App& app, EditorProbe& editor, ShowReminder show) {
  using std::chrono::steady_clock;
  constexpr std::chrono::seconds kPeriod(2);
  steady_clock::time_point next = steady_clock::now() + kPeriod;
  for (;;) {
    std::this_thread::sleep_until(next);
    std::optional<Reminder> chosen;
    {
      std::lock_guard lock(app.mu);
      chosen = reminderTick(app, app.clock.now(), editor);
    }
    // The browser and the notification start outside the lock: page
    // requests need it.
    if (chosen) show(*chosen);
    next = std::max(next + kPeriod, steady_clock::now());
  }
}

void showReminder(const App& app, const Reminder& reminder) {
  notify(reminder.title, reminder.body);
  (void)openBrowser(uiURL(app, reminder.mode));
}

}  // namespace tallywren
