// One reminder as the user meets it: a desktop notification, then the page
// opened with a banner for its kind.
#pragma once

#include <string>

namespace tallywren {

struct Reminder {
  std::string mode;  // the page's "mode" query value: startup, checkout, commit or checkin
  std::string title;
  std::string body;

  bool operator==(const Reminder&) const = default;
};

}  // namespace tallywren
