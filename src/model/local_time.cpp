/*
 * Breaks a wall-clock instant into local calendar fields with localtime_r, after flooring it to
 * whole seconds.
 */
#include "model/local_time.h"

#include <ctime>

namespace tallywren {

LocalTime toLocalTime(std::chrono::system_clock::time_point wall) {
  auto seconds = std::chrono::floor<std::chrono::seconds>(wall);
  std::time_t time = std::chrono::system_clock::to_time_t(seconds);
  std::tm fields{};
  ::localtime_r(&time, &fields);
  // tm counts years from 1900 and months from 0, hence the shifts.
  return {fields.tm_year + 1900, fields.tm_mon + 1, fields.tm_mday, fields.tm_hour,
          fields.tm_min,         fields.tm_sec,     fields.tm_wday, fields.tm_gmtoff};
}

}  // namespace tallywren
