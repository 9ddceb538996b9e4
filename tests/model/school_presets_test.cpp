/*
 * Tests applySchoolDefaults and schoolPreset. Only the exact provider string cot selects that
 * school, and anything else falls back to pow. Applying a school rewrites SchoolProvider and the
 * three tool names and links, and it changes the login link only with LoginLink::replace. Expected
 * links are built from the host constants in build_settings.h, and every preset link must use
 * https.
 */
#include "model/school_presets.h"

#include <gtest/gtest.h>

#include <string>

#include "build_settings.h"

namespace tallywren {
namespace {

// Joins a host and a path into an https link, the form in which expected preset links are
// compared.
std::string https(const char* host, const std::string& path) { return std::string("https://") + host + path; }

// A config whose every field differs from both schools' presets.
Config customConfig() {
  Config cfg;
  cfg.LoginURL = "https://login.example/";
  cfg.CheckinURL = "https://checkin.example/";
  cfg.Option1Name = "Option A";
  cfg.Option1URL = "https://a.example/";
  cfg.Option2Name = "Option B";
  cfg.Option2URL = "https://b.example/";
  cfg.Tool1Name = "T1";
  cfg.Tool1URL = "https://t1.example/";
  cfg.Tool2Name = "T2";
  cfg.Tool2URL = "https://t2.example/";
  cfg.Tool3Name = "T3";
  cfg.Tool3URL = "https://t3.example/";
  cfg.SchoolProvider = "other";
  cfg.CooldownMinutes = 7;
  cfg.ReminderMinutes = 8;
  cfg.BackgroundEnabled = true;
  cfg.StartupReminderEnabled = true;
  cfg.StartupDelayMinutes = 9;
  cfg.TypicalFinishTime = "15:30";
  cfg.OnboardingComplete = true;
  cfg.WeeklySchedule = {{"Monday", true, "08:00", "12:00"}};
  return cfg;
}

// Tool names are the same for both schools. Print and library links vary by school, while the
// top-up link uses one shared host.
void expectTools(const Config& cfg, const std::string& print, const std::string& library) {
  EXPECT_EQ(cfg.Tool1Name, "Print");
  EXPECT_EQ(cfg.Tool1URL, print);
  EXPECT_EQ(cfg.Tool2Name, "Top up");
  EXPECT_EQ(cfg.Tool2URL, https(build::kTopUpHost, "/Auth/Login"));
  EXPECT_EQ(cfg.Tool3Name, "Library");
  EXPECT_EQ(cfg.Tool3URL, library);
}

TEST(ApplySchoolDefaults, SecondSchoolOnlyForExactlyCot) {
  const struct {
    const char* provider;
    const char* school;
  } cases[] = {{"cot", "cot"}, {"COT", "pow"}, {" cot", "pow"}, {"cot ", "pow"}, {"", "pow"}, {"pow", "pow"}};
  for (const auto& c : cases) {
    Config cfg = customConfig();
    applySchoolDefaults(cfg, c.provider, LoginLink::keep);
    EXPECT_EQ(cfg.SchoolProvider, c.school) << '"' << c.provider << '"';
    EXPECT_EQ(schoolPreset(c.provider).code, c.school) << '"' << c.provider << '"';
  }
}

TEST(ApplySchoolDefaults, SetsTheSchoolsToolsAndNothingElse) {
  Config cfg = customConfig();
  applySchoolDefaults(cfg, "cot", LoginLink::keep);
  expectTools(cfg, https(build::kCotPrintHost, "/Login/Login"), https(build::kCotLibraryHost, ""));

  // Rebuilds the expected config from the custom one, taking only the provider and tool fields
  // from the result, so any other changed field fails the comparison.
  Config untouched = customConfig();
  untouched.SchoolProvider = "cot";
  untouched.Tool1Name = cfg.Tool1Name;
  untouched.Tool1URL = cfg.Tool1URL;
  untouched.Tool2Name = cfg.Tool2Name;
  untouched.Tool2URL = cfg.Tool2URL;
  untouched.Tool3Name = cfg.Tool3Name;
  untouched.Tool3URL = cfg.Tool3URL;
  EXPECT_EQ(cfg, untouched);  // login link, check-in, options, numbers, flags and schedule stay

  applySchoolDefaults(cfg, "pow", LoginLink::keep);
  EXPECT_EQ(cfg.SchoolProvider, "pow");
  expectTools(cfg, https(build::kPowPrintHost, "/Login/Login"), https(build::kPowLibraryHost, ""));
  EXPECT_EQ(cfg.LoginURL, "https://login.example/");
}

TEST(ApplySchoolDefaults, ReplaceAlsoSetsTheLoginLink) {
  Config cfg = customConfig();
  applySchoolDefaults(cfg, "cot", LoginLink::replace);
  EXPECT_EQ(cfg.LoginURL, https(build::kCotPortalHost, "/"));
  // The login link must not end in a double slash.
  EXPECT_FALSE(cfg.LoginURL.ends_with("//"));
  EXPECT_EQ(cfg.CheckinURL, "https://checkin.example/");
  expectTools(cfg, https(build::kCotPrintHost, "/Login/Login"), https(build::kCotLibraryHost, ""));

  // An unknown provider with replace sets pow's learning-site link, because pow is the fallback
  // school.
  applySchoolDefaults(cfg, "anything", LoginLink::replace);
  EXPECT_EQ(cfg.LoginURL, https(build::kPowLearningHost, "/d2l/home"));
  EXPECT_EQ(cfg.SchoolProvider, "pow");
}

TEST(SchoolPreset, LinksAreHttps) {
  for (const char* provider : {"pow", "cot"}) {
    const SchoolPreset& preset = schoolPreset(provider);
    for (const std::string* link : {&preset.loginUrl, &preset.printUrl, &preset.topUpUrl, &preset.libraryUrl})
      EXPECT_TRUE(link->starts_with("https://")) << provider << " " << *link;
  }
  EXPECT_TRUE(defaultCheckinUrl().starts_with("https://"));
}

}  // namespace
}  // namespace tallywren
