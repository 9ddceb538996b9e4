/*
 * Tests clockMinutes, which turns "hours:minutes" text into minutes after midnight, or nullopt
 * when the text is not a clock time.
 */
#include "model/clock_time.h"

#include <gtest/gtest.h>

namespace tallywren {
namespace {

TEST(ClockMinutes, ReadsHoursAndMinutes) {
  const struct {
    const char* text;
    int minutes;
  } cases[] = {
      {"09:00", 540}, {"9:5", 545},   {"+9:05", 545}, {"0:00", 0},     {"23:59", 1439},
      {"0009:0005", 545}, {"-0:00", 0}, {"12:+30", 750}, {"00:59", 59},
      {"000000000000000000000023:000000000000000000059", 1439},
  };
  for (const auto& c : cases) EXPECT_EQ(clockMinutes(c.text), c.minutes) << c.text;
}

TEST(ClockMinutes, RejectsWhatIsNotAClockTime) {
  // Refused: hour 24, minute 60, a minus on a nonzero value, missing or extra parts, surrounding
  // white space, hex, and parts too large to fit.
  const char* cases[] = {
      "24:00", "12:60", "-1:00", "12",    "1:2:3", "9.30",     "",       " 09:00", "09:00 ", "9:",
      ":30",   "+:30",  "9:-",   "++9:00", "9:0x", "0x9:00",   ":",      "9::00",  "09:00\n",
      "99999999999999999999:00", "00:99999999999999999999", "-99999999999999999999:00",
  };
  for (const char* text : cases) EXPECT_EQ(clockMinutes(text), std::nullopt) << '"' << text << '"';
}

}  // namespace
}  // namespace tallywren
