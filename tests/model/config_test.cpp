/*
 * Pins what defaultConfig returns: school links built from the build-time host constants, empty
 * check-in option links, three named tools, the timings and flags, and a weekly schedule equal to
 * defaultWeeklySchedule.
 */
#include "model/config.h"

#include <gtest/gtest.h>

#include <string>

#include "build_settings.h"

namespace tallywren {
namespace {

// Joins a host constant and a path into the expected https link; with an empty path the result is
// just the scheme and host.
std::string https(const char* host, const std::string& path) { return std::string("https://") + host + path; }

TEST(DefaultConfig, StartsOnTheFirstSchoolsLinks) {
  Config cfg = defaultConfig();
  EXPECT_EQ(cfg.LoginURL, https(build::kPowLearningHost, "/d2l/home"));
  EXPECT_EQ(cfg.CheckinURL, https(build::kPowLearningHost, "/d2l/le/lessons/762152/topics/2936746"));
  EXPECT_EQ(cfg.Option1Name, "Check-in 1");
  EXPECT_EQ(cfg.Option1URL, "");
  EXPECT_EQ(cfg.Option2Name, "Check-in 2");
  EXPECT_EQ(cfg.Option2URL, "");
  EXPECT_EQ(cfg.Tool1Name, "Print");
  EXPECT_EQ(cfg.Tool1URL, https(build::kPowPrintHost, "/Login/Login"));
  EXPECT_EQ(cfg.Tool2Name, "Top up");
  EXPECT_EQ(cfg.Tool2URL, https(build::kTopUpHost, "/Auth/Login"));
  EXPECT_EQ(cfg.Tool3Name, "Library");
  EXPECT_EQ(cfg.Tool3URL, https(build::kPowLibraryHost, ""));
  EXPECT_EQ(cfg.SchoolProvider, "pow");
  // Every preset link must use HTTPS. The two option links are left out because they start empty.
  for (const std::string* link : {&cfg.LoginURL, &cfg.CheckinURL, &cfg.Tool1URL, &cfg.Tool2URL, &cfg.Tool3URL})
    EXPECT_TRUE(link->starts_with("https://")) << *link;
}

TEST(DefaultConfig, HasTheDefaultTimingsAndFlags) {
  Config cfg = defaultConfig();
  EXPECT_EQ(cfg.CooldownMinutes, 60);
  EXPECT_EQ(cfg.ReminderMinutes, 45);
  EXPECT_TRUE(cfg.BackgroundEnabled);
  EXPECT_TRUE(cfg.SmartReminderEnabled);
  EXPECT_TRUE(cfg.StartupReminderEnabled);
  EXPECT_TRUE(cfg.CheckoutReminderEnabled);
  EXPECT_EQ(cfg.StartupDelayMinutes, 2);
  EXPECT_EQ(cfg.TypicalFinishTime, "17:00");
  EXPECT_FALSE(cfg.OnboardingComplete);
  EXPECT_FALSE(cfg.ScheduleEnabled);
}

TEST(DefaultConfig, ScheduleIsSevenDisabledRows) {
  const char* days[] = {"Monday", "Tuesday", "Wednesday", "Thursday", "Friday", "Saturday", "Sunday"};
  std::vector<DayRule> rows = defaultConfig().WeeklySchedule;
  ASSERT_EQ(rows.size(), 7u);
  // Rows run Monday to Sunday, each disabled and set to 09:00 to 17:00.
  for (size_t i = 0; i < rows.size(); ++i) EXPECT_EQ(rows[i], (DayRule{days[i], false, "09:00", "17:00"})) << i;
  EXPECT_EQ(defaultWeeklySchedule(), rows);
}

}  // namespace
}  // namespace tallywren
