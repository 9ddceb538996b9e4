/*
 * Fixes settings just read from disk in place: a schedule not of seven rows is replaced whole, the
 * school is normalized first because the tool repair uses it, out-of-range whole settings and an
 * unreadable finish time fall back, and one blank tool field reapplies that school's defaults
 * once, keeping the login link.
 */
#include "model/load_repairs.h"

#include "model/clock_time.h"
#include "model/school_presets.h"
#include "model/setting_limits.h"
#include "model/text.h"

namespace tallywren {

void repairLoadedConfig(Config& cfg) {
  if (cfg.WeeklySchedule.size() != 7) cfg.WeeklySchedule = defaultWeeklySchedule();
  cfg.SchoolProvider = schoolCode(cfg.SchoolProvider);
  for (const WholeSetting& setting : kWholeSettings)
    if (!setting.allows(cfg.*setting.field)) cfg.*setting.field = setting.fallback;
  if (!clockMinutes(cfg.TypicalFinishTime)) cfg.TypicalFinishTime = kDefaultFinishTime;
  for (const std::string* tool : {&cfg.Tool1Name, &cfg.Tool1URL, &cfg.Tool2Name, &cfg.Tool2URL, &cfg.Tool3Name,
                                  &cfg.Tool3URL}) {
    if (isBlank(*tool)) {
      applySchoolDefaults(cfg, cfg.SchoolProvider, LoginLink::keep);
      break;
    }
  }
}

}  // namespace tallywren
