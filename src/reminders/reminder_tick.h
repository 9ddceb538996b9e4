// One decision of the reminder loop: which reminder, if any, is due now.
#pragma once

#include <optional>

#include "model/app.h"
#include "model/instant.h"
#include "reminders/editor_probe.h"
#include "reminders/reminder.h"

namespace tallywren {

// Looks at the editor, moves the timers and flags of the reminder it chooses
// (writing state.json for the scheduled checkout one) and returns it. At most
// one reminder per tick, in this precedence: startup, scheduled checkout,
// editor-closed checkout, commit, check-in. The editor's focus is asked only
// when the commit or check-in reminder would come with it. `now` is the one
// clock reading of the tick.
std::optional<Reminder> reminderTick(App& app, const Instant& now, EditorProbe& editor) REQUIRES(app.mu);

}  // namespace tallywren
