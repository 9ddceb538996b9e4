// Clock times: "HH:MM" text worth hours * 60 + minutes.
#pragma once

#include <optional>
#include <string_view>

namespace tallywren {

// The minutes of a clock time (0 to 1439), or nothing when `text` is not one:
// two base-10 integers (optional sign, any number of digits) joined by one
// colon, hours 0 to 23 and minutes 0 to 59.
std::optional<int> clockMinutes(std::string_view text);

}  // namespace tallywren
