// Each whole-number setting's range and default, and the default finish
// time: one place for the defaults, the repairs of loaded settings and the
// checks of saved ones, so they never disagree.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "model/config.h"

namespace tallywren {

struct WholeSetting {
  std::int64_t Config::*field;
  std::int64_t low;
  std::int64_t high;
  std::int64_t fallback;  // the default, also where a loaded value is out of range
  std::string_view what;  // as the refusal names it

  bool allows(std::int64_t value) const { return value >= low && value <= high; }
  // "reminder intervals must be 1-1440 minutes"
  std::string rangeError() const {
    return std::string(what) + " must be " + std::to_string(low) + "-" + std::to_string(high) + " minutes";
  }
};

inline constexpr WholeSetting kCooldownMinutes{&Config::CooldownMinutes, 1, 1440, 60, "reminder intervals"};
inline constexpr WholeSetting kReminderMinutes{&Config::ReminderMinutes, 1, 1440, 45, "reminder intervals"};
inline constexpr WholeSetting kStartupDelayMinutes{&Config::StartupDelayMinutes, 1, 60, 2, "startup delay"};

// In the order the settings are checked.
inline constexpr std::array kWholeSettings{kCooldownMinutes, kReminderMinutes, kStartupDelayMinutes};

inline constexpr std::string_view kDefaultFinishTime = "17:00";

}  // namespace tallywren
