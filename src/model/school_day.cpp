/*
 * Maps an instant to the local date whose school day holds it, moving times before 04:00 back one
 * day.
 */
#include "model/school_day.h"

#include <cstdio>

#include "model/local_time.h"

namespace tallywren {

std::string schoolDayKey(const Instant& t) {
  using namespace std::chrono;
  LocalTime local = toLocalTime(t.wall);
  year_month_day date{year{local.year}, month{static_cast<unsigned>(local.month)},
                      day{static_cast<unsigned>(local.day)}};
  // Goes through sys_days so the step back crosses month and year ends: 2024-03-01 at 02:30 gives
  // "2024-02-29".
  if (local.hour < 4) date = year_month_day{sys_days{date} - days{1}};
  char key[32];
  std::snprintf(key, sizeof key, "%04d-%02u-%02u", static_cast<int>(date.year()),
                static_cast<unsigned>(date.month()), static_cast<unsigned>(date.day()));
  return key;
}

}  // namespace tallywren
