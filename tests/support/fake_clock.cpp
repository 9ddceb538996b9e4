/*
 * Builds test instants from local calendar fields, and switches the process time zone for one
 * scope. The switch saves the prior TZ value, restores it at scope end and calls tzset each time
 * so the C library rereads it.
 */
#include "support/fake_clock.h"

namespace tallywren::testing {

Instant localInstant(int year, int month, int day, int hour, int minute, int second) {
  std::tm fields{};
  fields.tm_year = year - 1900;
  fields.tm_mon = month - 1;
  fields.tm_mday = day;
  fields.tm_hour = hour;
  fields.tm_min = minute;
  fields.tm_sec = second;
  // -1 lets mktime work out whether daylight saving applies on that date.
  fields.tm_isdst = -1;
  auto wall = std::chrono::system_clock::from_time_t(std::mktime(&fields));
  return {wall, std::chrono::steady_clock::time_point(wall.time_since_epoch())};
}

}  // namespace tallywren::testing

namespace tallywren::testing {

ScopedTimeZone::ScopedTimeZone(const char* zone) {
  const char* old = std::getenv("TZ");
  had_ = old != nullptr;
  if (had_) old_ = old;
  if (zone != nullptr) ::setenv("TZ", zone, 1);
  else ::unsetenv("TZ");
  ::tzset();
}

ScopedTimeZone::~ScopedTimeZone() {
  if (had_) ::setenv("TZ", old_.c_str(), 1);
  else ::unsetenv("TZ");
  ::tzset();
}

}  // namespace tallywren::testing
