// The settings record, stored in settings.json, and its defaults.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace tallywren {

// One weekday row of the weekly schedule.
struct DayRule {
  std::string Day;  // "Monday" ... "Sunday", compared exactly
  bool Enabled = false;
  std::string Start;  // clock time
  std::string End;    // clock time; also that day's finish time

  bool operator==(const DayRule&) const = default;
};

// Fields in the order settings.json and the status object list them.
struct Config {
  std::string LoginURL;
  std::string CheckinURL;
  std::string Option1Name;
  std::string Option1URL;
  std::string Option2Name;
  std::string Option2URL;
  std::string Tool1Name;
  std::string Tool1URL;
  std::string Tool2Name;
  std::string Tool2URL;
  std::string Tool3Name;
  std::string Tool3URL;
  std::string SchoolProvider;
  std::int64_t CooldownMinutes = 0;
  std::int64_t ReminderMinutes = 0;
  bool BackgroundEnabled = false;
  bool SmartReminderEnabled = false;
  bool StartupReminderEnabled = false;
  bool CheckoutReminderEnabled = false;
  std::int64_t StartupDelayMinutes = 0;
  std::string TypicalFinishTime;
  bool OnboardingComplete = false;
  bool ScheduleEnabled = false;
  std::vector<DayRule> WeeklySchedule;

  bool operator==(const Config&) const = default;
};

// Seven disabled rows, Monday to Sunday, 09:00 to 17:00.
std::vector<DayRule> defaultWeeklySchedule();

Config defaultConfig();

}  // namespace tallywren
