#include "model/school_day.h"

#include <gtest/gtest.h>

#include "support/fake_clock.h"

namespace tallywren {
namespace {

using testing::localInstant;

struct KeyCase {
  int year, month, day, hour, minute, second;
  const char* key;
};

TEST(SchoolDayKey, DayRunsFromFourInTheMorning) {
  testing::ScopedTimeZone zone("Europe/Berlin");
  const KeyCase cases[] = {
      {2024, 5, 7, 3, 59, 59, "2024-05-06"},  // still the day before
      {2024, 5, 7, 4, 0, 0, "2024-05-07"},
      {2024, 5, 7, 0, 0, 0, "2024-05-06"},
      {2024, 5, 7, 23, 59, 59, "2024-05-07"},
      {2024, 3, 1, 1, 0, 0, "2024-02-29"},  // leap day
      {2023, 3, 1, 1, 0, 0, "2023-02-28"},
      {2025, 1, 1, 2, 0, 0, "2024-12-31"},  // across the year
      {2024, 3, 31, 3, 30, 0, "2024-03-30"},  // the night clocks go forward
      {2024, 10, 27, 2, 30, 0, "2024-10-26"},  // the night clocks go back
  };
  for (const KeyCase& c : cases) {
    Instant t = localInstant(c.year, c.month, c.day, c.hour, c.minute, c.second);
    EXPECT_EQ(schoolDayKey(t), c.key) << c.year << "-" << c.month << "-" << c.day << " " << c.hour << ":" << c.minute;
  }
}

}  // namespace
}  // namespace tallywren
