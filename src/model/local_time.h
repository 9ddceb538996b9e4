// Wall-clock times broken down in the local time zone.
#pragma once

#include <chrono>

namespace tallywren {

struct LocalTime {
  int year;
  int month;    // 1 to 12
  int day;      // 1 to 31
  int hour;     // 0 to 23
  int minute;   // 0 to 59
  int second;   // 0 to 60
  int weekday;  // 0 is Sunday
  long utcOffsetSeconds;
};

// Uses the process's time zone (TZ, else /etc/localtime).
LocalTime toLocalTime(std::chrono::system_clock::time_point wall);

}  // namespace tallywren
