// The per-school-day record, stored in state.json. Each field is a school-day
// key or empty, and is only ever compared whole with the current key.
#pragma once

#include <string>

namespace tallywren {

struct State {
  std::string DoneDate;                       // last "checked in"
  std::string CheckoutDate;                   // last "checked out"
  std::string ScheduledCheckoutReminderDate;  // last checkout reminder near the finish time

  bool operator==(const State&) const = default;
};

}  // namespace tallywren
