// The desktop side of a reminder.
#pragma once

#include <cstdint>

#include "reminders/reminder.h"

namespace tallywren {

// A notification, then the page on `port` opened with the reminder's mode;
// failures of either are ignored.
void showReminder(std::uint16_t port, const Reminder& reminder);

}  // namespace tallywren
