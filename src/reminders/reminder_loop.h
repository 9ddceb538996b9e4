// The reminder loop: a tick every two seconds until it is told to stop.
#pragma once

#include <chrono>
#include <functional>
#include <stop_token>

#include "model/app.h"
#include "reminders/editor_probe.h"
#include "reminders/reminder.h"

namespace tallywren {

using ShowReminder = std::function<void(const Reminder&)>;

// Returns at `deadline` on the steady clock, or earlier once `stop` is
// requested. Tests pass one that moves a fake clock instead of sleeping.
using TickWait = std::function<void(std::chrono::steady_clock::time_point deadline, std::stop_token stop)>;

// The real wait: sleeps, and wakes at once when a stop is requested.
void sleepUntil(std::chrono::steady_clock::time_point deadline, std::stop_token stop);

// Runs reminderTick under app.mu every 2 seconds of app.clock's steady time,
// the first 2 seconds after the call, and hands a chosen reminder to `show`
// after releasing the lock. Ticks missed while one ran long are dropped, not
// made up. Returns once `stop` is requested.
void reminderLoop(App& app, EditorProbe& editor, const ShowReminder& show, const TickWait& wait,
                  std::stop_token stop) EXCLUDES(app.mu);

}  // namespace tallywren
