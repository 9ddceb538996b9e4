/*
 * Tests repairLoadedConfig, which fixes a loaded Config in place. Out-of-range numbers, an invalid
 * finish time, a schedule without seven rows and an unknown school each fall back to their
 * defaults. A blank name or link on any of the three tools resets all three to the school's set,
 * after the school itself is repaired. Everything else, including the login link and non-blank
 * tools from another school, is left as it was.
 */
#include "model/load_repairs.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "build_settings.h"

namespace tallywren {
namespace {

std::string https(const char* host, const std::string& path) { return std::string("https://") + host + path; }

// One number field, picked by member pointer, with the value to load and the value expected after
// repair.
struct NumberCase {
  std::int64_t Config::*field;
  std::int64_t value;
  std::int64_t repaired;
};

TEST(RepairLoadedConfig, NumbersOutOfRangeGetTheirDefaults) {
  // From these cases, reminder and cooldown keep 1 to 1440 and startup delay keeps 1 to 60.
  // Anything outside, down to INT64_MIN, becomes 45, 60 or 2.
  const NumberCase cases[] = {
      {&Config::ReminderMinutes, 0, 45},      {&Config::ReminderMinutes, -5, 45},
      {&Config::ReminderMinutes, 1441, 45},   {&Config::ReminderMinutes, 1, 1},
      {&Config::ReminderMinutes, 1440, 1440}, {&Config::StartupDelayMinutes, 0, 2},
      {&Config::StartupDelayMinutes, 61, 2},  {&Config::StartupDelayMinutes, 60, 60},
      {&Config::StartupDelayMinutes, 1, 1},   {&Config::CooldownMinutes, 1441, 60},
      {&Config::CooldownMinutes, 0, 60},      {&Config::CooldownMinutes, 1440, 1440},
      {&Config::CooldownMinutes, 1, 1},       {&Config::ReminderMinutes, INT64_MIN, 45},
  };
  for (const NumberCase& c : cases) {
    Config cfg = defaultConfig();
    cfg.*c.field = c.value;
    // Only the chosen field may change, so the expectation is the loaded config with that one
    // field set to the repaired value.
    Config expected = cfg;
    expected.*c.field = c.repaired;
    repairLoadedConfig(cfg);
    EXPECT_EQ(cfg, expected) << "value " << c.value;
  }
}

TEST(RepairLoadedConfig, InvalidFinishTimeBecomesFivePm) {
  const struct {
    const char* time;
    const char* repaired;
  } cases[] = {{"24:00", "17:00"}, {"12:60", "17:00"}, {"5pm", "17:00"}, {"", "17:00"},
               {"16:45", "16:45"}, {"7:5", "7:5"}};
  for (const auto& c : cases) {
    Config cfg = defaultConfig();
    cfg.TypicalFinishTime = c.time;
    repairLoadedConfig(cfg);
    EXPECT_EQ(cfg.TypicalFinishTime, c.repaired) << c.time;
  }
}

TEST(RepairLoadedConfig, ScheduleMustHaveSevenRows) {
  // 0, 1, 6 and 8 rows are all replaced by the whole default schedule, not padded or cut.
  for (size_t count : {0u, 1u, 6u, 8u}) {
    Config cfg = defaultConfig();
    cfg.WeeklySchedule.assign(count, DayRule{"Funday", true, "01:00", "02:00"});
    repairLoadedConfig(cfg);
    EXPECT_EQ(cfg.WeeklySchedule, defaultWeeklySchedule()) << count << " rows";
  }

  // Seven rows stay as they are, whatever they hold.
  Config cfg = defaultConfig();
  // Names like Funday and times like 99:99 are not checked once there are seven rows.
  cfg.WeeklySchedule.assign(7, DayRule{"Funday", true, "99:99", ""});
  std::vector<DayRule> rows = cfg.WeeklySchedule;
  repairLoadedConfig(cfg);
  EXPECT_EQ(cfg.WeeklySchedule, rows);
}

TEST(RepairLoadedConfig, UnknownSchoolBecomesTheFirst) {
  const struct {
    const char* provider;
    const char* repaired;
  } cases[] = {{"cot", "cot"}, {"pow", "pow"}, {"COT", "pow"}, {" cot", "pow"}, {"", "pow"}, {"xyz", "pow"}};
  for (const auto& c : cases) {
    Config cfg = defaultConfig();
    cfg.SchoolProvider = c.provider;
    repairLoadedConfig(cfg);
    EXPECT_EQ(cfg.SchoolProvider, c.repaired) << '"' << c.provider << '"';
    // Provider alone does not swap the tools.
    EXPECT_EQ(cfg.Tool1URL, https(build::kPowPrintHost, "/Login/Login")) << c.provider;
  }
}

TEST(RepairLoadedConfig, OneBlankToolResetsAllThreeToTheSchools) {
  std::string Config::*tools[] = {&Config::Tool1Name, &Config::Tool1URL, &Config::Tool2Name,
                                  &Config::Tool2URL,  &Config::Tool3Name, &Config::Tool3URL};
  for (std::string Config::*tool : tools) {
    Config cfg = defaultConfig();
    cfg.Tool1Name = "My print";
    cfg.Tool2URL = "https://mine.example/";
    cfg.Tool3Name = "Books";
    cfg.LoginURL = "https://login.example/";
    // Three spaces count as blank, and the reset also undoes the other customized tools.
    cfg.*tool = "   ";
    repairLoadedConfig(cfg);
    Config expected = defaultConfig();
    expected.LoginURL = "https://login.example/";  // the login link is not a tool
    EXPECT_EQ(cfg, expected);
  }

  Config cfg = defaultConfig();
  cfg.Tool3Name = "\xC2\xA0\xE3\x80\x80";  // Unicode white space only
  cfg.Tool1Name = "My print";
  repairLoadedConfig(cfg);
  // Non-ASCII white space counts as blank too, and the reset again undoes Tool1Name.
  EXPECT_EQ(cfg.Tool1Name, "Print");
  EXPECT_EQ(cfg.Tool3Name, "Library");
}

TEST(RepairLoadedConfig, BlankToolTakesTheToolsOfTheRepairedSchool) {
  Config cot = defaultConfig();
  cot.SchoolProvider = "cot";
  // With cot, one empty tool link brings in cot's print and library hosts, while top-up stays on
  // the host both schools share.
  cot.Tool3URL = "";
  repairLoadedConfig(cot);
  EXPECT_EQ(cot.SchoolProvider, "cot");
  EXPECT_EQ(cot.Tool1URL, https(build::kCotPrintHost, "/Login/Login"));
  EXPECT_EQ(cot.Tool2URL, https(build::kTopUpHost, "/Auth/Login"));
  EXPECT_EQ(cot.Tool3URL, https(build::kCotLibraryHost, ""));
  EXPECT_EQ(cot.LoginURL, defaultConfig().LoginURL);  // kept, not replaced

  Config unknown = defaultConfig();
  // Cot is unknown, so it becomes pow first and the blank tool then takes pow's set, which shows
  // the school is repaired before tools are chosen.
  unknown.SchoolProvider = "Cot";
  unknown.Tool1URL = " ";
  repairLoadedConfig(unknown);
  EXPECT_EQ(unknown.SchoolProvider, "pow");
  EXPECT_EQ(unknown.Tool1URL, https(build::kPowPrintHost, "/Login/Login"));
}

TEST(RepairLoadedConfig, ToolsThatAreNotBlankStay) {
  Config cfg = defaultConfig();
  cfg.SchoolProvider = "cot";  // with the first school's tools
  Config expected = cfg;
  repairLoadedConfig(cfg);
  EXPECT_EQ(cfg, expected);

  // Text padded with spaces is not blank and stays untrimmed.
  cfg.Tool2Name = " x ";
  expected = cfg;
  repairLoadedConfig(cfg);
  EXPECT_EQ(cfg, expected);
}

TEST(RepairLoadedConfig, ValidConfigIsUnchanged) {
  // The defaults pass through unchanged.
  Config cfg = defaultConfig();
  repairLoadedConfig(cfg);
  EXPECT_EQ(cfg, defaultConfig());
}

}  // namespace
}  // namespace tallywren
