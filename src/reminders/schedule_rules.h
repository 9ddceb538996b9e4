// The two rules the reminder loop asks of the clock and the settings: may work
// reminders run now, and is the checkout reminder near the finish time due.
#pragma once

#include <string>

#include "model/config.h"
#include "model/instant.h"
#include "model/state.h"

namespace tallywren {

// True when the weekly schedule is off, or a usable row (enabled, valid and
// different start and end) covers now: start <= t < end on its own weekday,
// and for an overnight row (end < start) also t < end on the next weekday.
bool allowedNow(const Config& cfg, const Instant& now);

// True from 15 minutes before the day's finish time until midnight, when the
// user checked in on the school day `key` and neither checked out nor got
// this reminder on it. The finish time is TypicalFinishTime, or with the
// schedule on the End of today's first enabled row when that is valid.
bool checkoutReminderDue(const Config& cfg, const State& state, const Instant& now, const std::string& key);

}  // namespace tallywren
