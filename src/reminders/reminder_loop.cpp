/*
 * Drives reminderTick on a fixed two-second steady schedule, waiting through the given wait
 * function and holding app.mu only for the tick itself.
 */
#include "reminders/reminder_loop.h"

#include <algorithm>
#include <condition_variable>
#include <mutex>
#include <optional>

#include "reminders/reminder_tick.h"

namespace tallywren {

void sleepUntil(std::chrono::steady_clock::time_point deadline, std::stop_token stop) {
  // The mutex only gives the condition variable a lock; the predicate is never true, so the wait
  // ends only at the deadline or on a stop request.
  std::mutex unused;
  std::condition_variable_any wake;
  std::unique_lock lock(unused);
  wake.wait_until(lock, stop, deadline, [] { return false; });
}

void reminderLoop(App& app, EditorProbe& editor, const ShowReminder& show, const TickWait& wait,
                  std::stop_token stop) {
  constexpr std::chrono::seconds kPeriod(2);
  auto next = app.clock.now().steady + kPeriod;
  for (;;) {
    wait(next, stop);
    if (stop.stop_requested()) return;
    std::optional<Reminder> chosen;
    {
      MutexLock lock(app.mu);
      chosen = reminderTick(app, app.clock.now(), editor);
    }
    // The browser and the notification start outside the lock: page
    // requests need it.
    if (chosen) show(*chosen);
    // Example: next was 10s and the tick ended at 13s; 12s has passed, so next becomes 13s and the
    // following wait returns at once instead of catching up.
    next = std::max(next + kPeriod, app.clock.now().steady);
  }
}

}  // namespace tallywren
