/*
 * Tests allowedNow, which says whether an instant falls inside the weekly schedule, and
 * checkoutReminderDue, which says whether the scheduled checkout reminder is due. The fixture
 * starts from defaultConfig in Berlin. useSchedule overlays rows by exact day name, and
 * allowedAllWeek samples the top of each hour of the week starting Monday 6 May 2024.
 * CheckoutDueTest marks Monday checked in and sweeps every minute of its school day, 04:00 to
 * 03:59.
 */
#include "reminders/schedule_rules.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "model/school_day.h"
#include "support/fake_clock.h"

namespace tallywren {
namespace {

using testing::localInstant;

// 6 May 2024 is a Monday; the days after it follow the week.
constexpr int kMonday = 6;
constexpr int kTuesday = 7;

Instant at(int day, int hour, int minute, int second = 0) { return localInstant(2024, 5, day, hour, minute, second); }

struct Moment {
  int day, hour, minute, second;
  bool expected;
};

class ScheduleRulesTest : public ::testing::Test {
 protected:
  ScheduleRulesTest() : zone_("Europe/Berlin") {}

  // The schedule on, with `rows` in place of the default (all disabled) rows
  // of their days.
  void useSchedule(const std::vector<DayRule>& rows) {
    cfg_.ScheduleEnabled = true;
    // Each given row replaces the default row whose Day matches exactly; the other days keep their
    // disabled default rows.
    for (const DayRule& row : rows)
      for (DayRule& current : cfg_.WeeklySchedule)
        if (current.Day == row.Day) current = row;
  }

  void expectAllowed(const std::vector<Moment>& moments) {
    for (const Moment& m : moments)
      EXPECT_EQ(allowedNow(cfg_, at(m.day, m.hour, m.minute, m.second)), m.expected)
          << "day " << m.day << " " << m.hour << ":" << m.minute << ":" << m.second;
  }

  // True when allowedNow gives `expected` at the start of every hour of a week.
  bool allowedAllWeek(bool expected) {
    // 7 × 24 = 168 samples on whole hours only; edges inside an hour are covered by the
    // minute-level tests.
    for (int day = kMonday; day < kMonday + 7; ++day)
      for (int hour = 0; hour < 24; ++hour)
        if (allowedNow(cfg_, at(day, hour, 0)) != expected) return false;
    return true;
  }

  testing::ScopedTimeZone zone_;
  Config cfg_ = defaultConfig();
  State state_;
};

TEST_F(ScheduleRulesTest, ScheduleOffAllowsEveryHour) {
  cfg_.ScheduleEnabled = false;
  EXPECT_TRUE(allowedAllWeek(true));
}

TEST_F(ScheduleRulesTest, AllRowsDisabledAllowsNoHour) {
  useSchedule({});
  EXPECT_TRUE(allowedAllWeek(false));
}

TEST_F(ScheduleRulesTest, DayRowCoversStartUpToEnd) {
  // Start is inclusive and end exclusive: 16:59:59 is allowed and 17:00:00 is not.
  useSchedule({{"Monday", true, "09:00", "17:00"}});
  expectAllowed({
      {kMonday, 8, 59, 59, false},
      {kMonday, 9, 0, 0, true},
      {kMonday, 16, 59, 59, true},
      {kMonday, 17, 0, 0, false},
      {kTuesday, 10, 0, 0, false},
      {kMonday + 7, 10, 0, 0, true},  // the next Monday
  });
}

TEST_F(ScheduleRulesTest, OvernightRowRunsIntoTheNextWeekday) {
  // A row with end before start runs past midnight into the next weekday, even though that
  // weekday's own row is disabled.
  useSchedule({{"Monday", true, "22:00", "02:00"}, {"Tuesday", false, "09:00", "17:00"}});
  expectAllowed({
      {kMonday, 1, 0, 0, false},  // early Monday belongs to Sunday's row
      {kMonday, 21, 59, 0, false},
      {kMonday, 22, 0, 0, true},
      {kMonday, 23, 59, 0, true},
      {kTuesday, 0, 30, 0, true},
      {kTuesday, 1, 59, 0, true},
      {kTuesday, 2, 0, 0, false},
      {kTuesday, 22, 30, 0, false},
  });
}

TEST_F(ScheduleRulesTest, UnusableRowsNeverAllow) {
  const DayRule rows[] = {
      {"Monday", true, "09:00", "09:00"},  // start equals end
      {"Monday", true, "9am", "17:00"},
      {"Monday", true, "09:00", "5pm"},
      {"monday", true, "09:00", "17:00"},  // day names are matched exactly
      {"Monday", false, "09:00", "17:00"},
  };
  for (const DayRule& row : rows) {
    // The schedule becomes this single row, so every other day has no row at all.
    cfg_.WeeklySchedule = {row};
    cfg_.ScheduleEnabled = true;
    EXPECT_TRUE(allowedAllWeek(false)) << row.Day << " " << row.Start << "-" << row.End;
  }
}

class CheckoutDueTest : public ScheduleRulesTest {
 protected:
  static constexpr const char* kMondayKey = "2024-05-06";

  CheckoutDueTest() { state_.DoneDate = kMondayKey; }

  // The school-day key comes from the same instant, so it changes at 04:00, not at midnight.
  bool dueAt(const Instant& now) { return checkoutReminderDue(cfg_, state_, now, schoolDayKey(now)); }

  // The minute of the Monday school day (04:00 to 03:59) from which the
  // reminder is due, checked against every minute of it; -1 for never.
  void expectDueFrom(int firstDueMinute) {
    Instant dayStart = at(kMonday, 4, 0);
    for (int i = 0; i < 24 * 60; ++i) {
      Instant now = dayStart.plusMinutes(i);
      // i = 0 is 04:00, giving 240. At i = 1200 the sum is 1440, which wraps to 0 (midnight). The
      // early-morning minutes 0 to 239 fall below any firstDueMinute except 0.
      int minuteOfDay = (4 * 60 + i) % (24 * 60);
      bool expected = firstDueMinute >= 0 && minuteOfDay >= firstDueMinute;
      ASSERT_EQ(dueAt(now), expected) << "at " << minuteOfDay / 60 << ":" << minuteOfDay % 60;
    }
  }
};

// Due from 15 minutes before the finish until midnight; after midnight the reminder does not come,
// though the school day runs until 04:00.
TEST_F(CheckoutDueTest, FromFifteenMinutesBeforeTheFinishUntilMidnight) {
  cfg_.TypicalFinishTime = "17:00";
  const Moment moments[] = {
      {kMonday, 16, 44, 59, false},
      {kMonday, 16, 45, 0, true},
      {kMonday, 23, 59, 59, true},
      {kTuesday, 0, 0, 0, false},  // still Monday's school day
      {kTuesday, 1, 0, 0, false},
      {kTuesday, 3, 59, 59, false},
  };
  for (const Moment& m : moments)
    EXPECT_EQ(dueAt(at(m.day, m.hour, m.minute, m.second)), m.expected)
        << "day " << m.day << " " << m.hour << ":" << m.minute << ":" << m.second;
}

TEST_F(CheckoutDueTest, EarlyMorningFinishWrapsTheLeadIntoTheEvening) {
  struct Case {
    const char* finish;
    int firstDueMinute;
  };
  // The 15-minute lead wraps back over midnight: 00:10 gives 23:55 the evening before. 00:15 gives
  // 00:00, so every minute is due. A finish that does not parse means never.
  const Case cases[] = {
      {"17:00", 16 * 60 + 45},
      {"00:10", 23 * 60 + 55},
      {"00:14", 23 * 60 + 59},
      {"00:15", 0},  // due at every minute
      {"5pm", -1},
      {"", -1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.finish);
    cfg_.TypicalFinishTime = c.finish;
    expectDueFrom(c.firstDueMinute);
  }
}

TEST_F(CheckoutDueTest, ScheduleSuppliesTheFinishFromTodaysFirstEnabledRow) {
  struct Case {
    const char* name;
    std::vector<DayRule> rows;
    int firstDueMinute;
  };
  // The end of the first enabled row for today minus 15 minutes, so 18:30 gives 18:15. An end that
  // does not parse falls back to TypicalFinishTime (16:45), not to the next row's 20:00; a bad
  // start does not stop the end being used.
  const Case cases[] = {
      {"row end", {{"Monday", true, "09:00", "18:30"}}, 18 * 60 + 15},
      {"disabled rows skipped",
       {{"Monday", false, "09:00", "12:00"}, {"Monday", true, "09:00", "18:30"}},
       18 * 60 + 15},
      {"invalid end gives the typical finish",
       {{"Monday", true, "09:00", "6pm"}, {"Monday", true, "09:00", "20:00"}},
       16 * 60 + 45},
      {"invalid start still supplies the end", {{"Monday", true, "nine", "18:30"}}, 18 * 60 + 15},
      {"no row today", {{"Tuesday", true, "09:00", "12:00"}}, 16 * 60 + 45},
  };
  cfg_.TypicalFinishTime = "17:00";
  cfg_.ScheduleEnabled = true;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    cfg_.WeeklySchedule = c.rows;
    expectDueFrom(c.firstDueMinute);
  }
}

TEST_F(CheckoutDueTest, NeedsTheSettingAndAnOpenCheckedInDay) {
  struct Case {
    const char* name;
    std::function<void(Config&, State&)> change;
    bool expected;
  };
  // Due needs the setting on, a check-in today, no checkout today and no reminder yet today. Dates
  // from another day do not count.
  const Case cases[] = {
      {"checked in, nothing else", [](Config&, State&) {}, true},
      {"setting off", [](Config& c, State&) { c.CheckoutReminderEnabled = false; }, false},
      {"no check-in", [](Config&, State& s) { s.DoneDate = ""; }, false},
      {"checked in the day before", [](Config&, State& s) { s.DoneDate = "2024-05-05"; }, false},
      {"checked out", [](Config&, State& s) { s.CheckoutDate = kMondayKey; }, false},
      {"checked out the day before", [](Config&, State& s) { s.CheckoutDate = "2024-05-05"; }, true},
      {"already reminded", [](Config&, State& s) { s.ScheduledCheckoutReminderDate = kMondayKey; }, false},
  };
  cfg_.TypicalFinishTime = "17:00";
  for (const Case& c : cases) {
    Config cfg = cfg_;
    State state = state_;
    c.change(cfg, state);
    // 18:00 is past the 16:45 start for a 17:00 finish, so only the change decides.
    Instant now = at(kMonday, 18, 0);
    EXPECT_EQ(checkoutReminderDue(cfg, state, now, schoolDayKey(now)), c.expected) << c.name;
  }
}

}  // namespace
}  // namespace tallywren
