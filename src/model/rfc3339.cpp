/*
 * Builds RFC 3339 text in local time: formatRfc3339 prints the local date and time fields, then
 * appends fraction and offset, both computed from the same instant.
 */
#include "model/rfc3339.h"

#include <cstdio>
#include <cstdlib>

#include "model/local_time.h"

namespace tallywren {
namespace {

std::string fraction(std::chrono::system_clock::time_point wall) {
  // Nanoseconds past the whole second.
  auto nanos = std::chrono::duration_cast<std::chrono::nanoseconds>(wall - std::chrono::floor<std::chrono::seconds>(wall));
  if (nanos.count() == 0) return "";
  char digits[32];
  std::snprintf(digits, sizeof digits, ".%09lld", static_cast<long long>(nanos.count()));
  std::string text = digits;
  while (text.back() == '0') text.pop_back();
  return text;
}

std::string offset(long seconds) {
  if (seconds == 0) return "Z";
  char text[48];
  // Works on the absolute value so the sign is printed once: -19800 s is 330 minutes, giving
  // "-05:30".
  long minutes = std::labs(seconds) / 60;
  std::snprintf(text, sizeof text, "%c%02ld:%02ld", seconds < 0 ? '-' : '+', minutes / 60, minutes % 60);
  return text;
}

}  // namespace

std::string formatRfc3339(const std::optional<Instant>& instant) {
  if (!instant) return "0001-01-01T00:00:00Z";
  LocalTime local = toLocalTime(instant->wall);
  char text[64];
  std::snprintf(text, sizeof text, "%04d-%02d-%02dT%02d:%02d:%02d", local.year, local.month, local.day, local.hour,
                local.minute, local.second);
  return text + fraction(instant->wall) + offset(local.utcOffsetSeconds);
}

}  // namespace tallywren
