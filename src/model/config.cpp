/*
 * Builds the settings a first start uses: links and option names, each listed whole-number setting
 * at its fallback, the background and all three reminder switches on, the default finish time and
 * a disabled weekly schedule, then the "pow" school's defaults on top.
 */
#include "model/config.h"

#include "model/school_presets.h"
#include "model/setting_limits.h"

namespace tallywren {

std::vector<DayRule> defaultWeeklySchedule() {
  std::vector<DayRule> rows;
  for (const char* day : {"Monday", "Tuesday", "Wednesday", "Thursday", "Friday", "Saturday", "Sunday"})
    rows.push_back({day, false, "09:00", "17:00"});
  return rows;
}

Config defaultConfig() {
  Config cfg;
  cfg.LoginURL = schoolPreset("pow").loginUrl;
  cfg.CheckinURL = defaultCheckinUrl();
  cfg.Option1Name = "Check-in 1";
  cfg.Option2Name = "Check-in 2";
  // Each entry of kWholeSettings names its Config field by member pointer, so this loop covers
  // every listed field.
  for (const WholeSetting& setting : kWholeSettings) cfg.*setting.field = setting.fallback;
  cfg.BackgroundEnabled = true;
  cfg.SmartReminderEnabled = true;
  cfg.StartupReminderEnabled = true;
  cfg.CheckoutReminderEnabled = true;
  cfg.TypicalFinishTime = kDefaultFinishTime;
  cfg.WeeklySchedule = defaultWeeklySchedule();
  applySchoolDefaults(cfg, "pow", LoginLink::keep);
  return cfg;
}

}  // namespace tallywren
