// Arming the startup reminder, once, when the program starts.
#pragma once

#include "model/app.h"
#include "model/instant.h"

namespace tallywren {

// A start by the user opens the page; a background start (--background, as
// the sign-in entry makes it) stays quiet and may bring the startup reminder.
enum class StartMode { withPage, background };

// A background start with the startup reminder on arms it for `now` plus the
// delay; otherwise the reminder counts as used up.
void armStartupReminder(App& app, StartMode mode, const Instant& now) REQUIRES(app.mu);

}  // namespace tallywren
