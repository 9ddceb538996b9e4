#include "model/load_repairs.h"

#include "model/clock_time.h"
#include "model/school_presets.h"
#include "model/text.h"

namespace tallywren {

void repairLoadedConfig(Config& cfg) {
  if (cfg.WeeklySchedule.size() != 7) cfg.WeeklySchedule = defaultWeeklySchedule();
  if (cfg.SchoolProvider != "cot") cfg.SchoolProvider = "pow";
  if (cfg.StartupDelayMinutes < 1 || cfg.StartupDelayMinutes > 60) cfg.StartupDelayMinutes = 2;
  if (cfg.CooldownMinutes < 1 || cfg.CooldownMinutes > 1440) cfg.CooldownMinutes = 60;
  if (cfg.ReminderMinutes < 1 || cfg.ReminderMinutes > 1440) cfg.ReminderMinutes = 45;
  if (!clockMinutes(cfg.TypicalFinishTime)) cfg.TypicalFinishTime = "17:00";
  for (const std::string* tool : {&cfg.Tool1Name, &cfg.Tool1URL, &cfg.Tool2Name, &cfg.Tool2URL, &cfg.Tool3Name,
                                  &cfg.Tool3URL}) {
    if (isBlank(*tool)) {
      applySchoolDefaults(cfg, cfg.SchoolProvider, LoginLink::keep);
      break;
    }
  }
}

}  // namespace tallywren
