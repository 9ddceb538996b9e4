/*
 * Answers two schedule questions from Config: whether the current moment falls within an enabled
 * weekly row, and whether the scheduled checkout reminder is due 15 minutes before today's finish
 * time. Both use the calendar weekday and minute of local wall time. A row whose end is earlier
 * than its start runs past midnight into the next day.
 */
#include "reminders/schedule_rules.h"

#include <array>
#include <optional>

#include "model/clock_time.h"
#include "model/local_time.h"

namespace tallywren {
namespace {

constexpr std::array<const char*, 7> kWeekdays = {"Sunday",   "Monday", "Tuesday", "Wednesday",
                                                  "Thursday", "Friday", "Saturday"};

// Today's weekday by the calendar (not shifted at 04:00) and the minute of
// the day, seconds dropped.
struct DayAndMinute {
  std::string today;
  std::string yesterday;
  int minute;
};

DayAndMinute dayAndMinute(const Instant& now) {
  LocalTime local = toLocalTime(now.wall);
  // (weekday + 6) % 7 steps back one day with wrap-around: weekday 0, Sunday, gives 6, Saturday.
  return {kWeekdays[static_cast<size_t>(local.weekday)], kWeekdays[static_cast<size_t>((local.weekday + 6) % 7)],
          local.hour * 60 + local.minute};
}

bool rowAllows(const DayRule& row, const DayAndMinute& now) {
  if (!row.Enabled) return false;
  std::optional<int> start = clockMinutes(row.Start);
  std::optional<int> end = clockMinutes(row.End);
  // A row with an unparsable time, or with start equal to end, allows nothing.
  if (!start || !end || *start == *end) return false;
  if (row.Day == now.today) {
    // Example: a Monday row 22:00 to 02:00 allows Monday 23:00, since 1380 ≥ 1320, and Tuesday
    // 01:00 through the yesterday check, since 60 < 120.
    if (*start < *end && *start <= now.minute && now.minute < *end) return true;
    if (*end < *start && now.minute >= *start) return true;
  }
  return row.Day == now.yesterday && *end < *start && now.minute < *end;
}

std::string finishTime(const Config& cfg, const std::string& today) {
  if (!cfg.ScheduleEnabled) return cfg.TypicalFinishTime;
  for (const DayRule& row : cfg.WeeklySchedule) {
    if (!row.Enabled || row.Day != today) continue;
    // The first enabled row for today decides; an unparsable End falls back to the typical finish
    // time.
    return clockMinutes(row.End) ? row.End : cfg.TypicalFinishTime;
  }
  return cfg.TypicalFinishTime;
}

}  // namespace

bool allowedNow(const Config& cfg, const Instant& now) {
  if (!cfg.ScheduleEnabled) return true;
  DayAndMinute at = dayAndMinute(now);
  for (const DayRule& row : cfg.WeeklySchedule)
    if (rowAllows(row, at)) return true;
  return false;
}

bool checkoutReminderDue(const Config& cfg, const State& state, const Instant& now, const std::string& key) {
  if (!cfg.CheckoutReminderEnabled || state.DoneDate != key) return false;
  if (state.CheckoutDate == key || state.ScheduledCheckoutReminderDate == key) return false;
  DayAndMinute at = dayAndMinute(now);
  std::optional<int> finish = clockMinutes(finishTime(cfg, at.today));
  if (!finish) return false;
  int threshold = *finish - 15;
  // Example: a finish of 00:10 gives 10 − 15 = −5, so the threshold becomes 1435, which is 23:55.
  if (threshold < 0) threshold += 1440;  // the lead wraps back into the late evening
  return at.minute >= threshold;
}

}  // namespace tallywren
