/*
 * Tests the three settings actions, save-settings, complete-onboarding and apply-school-defaults,
 * by posting JSON requests to the app held by the ApiTest fixture. After each request a test
 * checks up to four things: the HTTP answer, the in-memory config (app->cfg), the settings file on
 * disk, and the next commit reminder. SettingsTest adds helpers that wrap raw config text into a
 * save-settings request and read back what was written. Case tables reset app->cfg on every pass,
 * so a save from one case cannot change the next. Tests of refused or failed actions compare
 * status() before and after to show that nothing changed.
 */
#include "web/settings_actions.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <boost/json/array.hpp>
#include <boost/json/object.hpp>
#include <boost/json/serialize.hpp>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "model/json_codec.h"
#include "model/record_file.h"
#include "model/school_presets.h"
#include "web/api_test_fixture.h"

namespace tallywren {
namespace {

namespace json = boost::json;

using testing::ApiTest;
using testing::expectSameInstant;
using testing::failsWith;
using testing::fileExists;
using testing::isOk;
using testing::readTextFile;
using testing::writeTextFile;

class SettingsTest : public ApiTest {
 protected:
  // Splices configJson into the body as unparsed text. This lets a test post kinds that are not
  // objects, such as null or a bare string. For example, save("{}") posts
  // {"action":"save-settings","config":{}}.
  HttpAnswer save(std::string_view configJson) {
    return post(std::string(R"({"action":"save-settings","config":)") + std::string(configJson) + "}");
  }

  // A read failure is recorded as a non-fatal expectation failure carrying the reader's error. The
  // helper then returns a default Config, so the caller's comparison fails too instead of the test
  // stopping.
  Config savedConfig() {
    Config saved;
    auto read = readJSON(settingsPath(), saved);
    EXPECT_TRUE(read.has_value()) << read.error();
    return saved;
  }

  // The settings as they were before the action, with the changes that
  // every successful save makes.
  Config savedForm(Config cfg) {
    // cfg arrives by value, so the caller's config is not changed.
    cfg.OnboardingComplete = true;
    return cfg;
  }
};

// Both a request with no config and one whose only member is "Config" count as missing, so member
// names are matched with exact case.
TEST_F(SettingsTest, MissingConfigIsRefused) {
  std::string before = status();
  EXPECT_TRUE(failsWith(act("save-settings"), "missing config"));
  EXPECT_TRUE(failsWith(act("save-settings", {{"Config", json::object{}}}), "missing config"));
  EXPECT_EQ(status(), before);
  EXPECT_FALSE(fileExists(settingsPath()));
}

// null and {} are both accepted, and the only change is the onboarding flag. The reminder lands 45
// minutes after now, while the next test shows the reminder follows reminderMinutes.
TEST_F(SettingsTest, EmptyOrNullConfigOnlyCompletesOnboarding) {
  for (const char* posted : {"null", "{}"}) {
    app->cfg = defaultConfig();
    // The clock moves on each pass, so the reminder check shows it is recomputed from the current
    // time on every save.
    clock.advance(std::chrono::minutes(5));
    Config expected = savedForm(app->cfg);
    ASSERT_TRUE(isOk(save(posted))) << posted;
    EXPECT_EQ(app->cfg, expected) << posted;
    EXPECT_EQ(savedConfig(), expected) << posted;
    expectSameInstant(app->rt.NextCommitReminder, clock.now().plusMinutes(45));
  }
}

// Posted members overwrite the current settings. A member posted as null keeps its current value,
// so option1Name stays "Lab". An unknown member is ignored. An empty checkinUrl is accepted.
TEST_F(SettingsTest, PostedMembersGoOverTheCurrentSettings) {
  app->cfg.Option1Name = "Lab";
  ASSERT_TRUE(isOk(save(R"({
    "option2Name": "Seminar", "option1Name": null, "cooldownMinutes": 90, "reminderMinutes": 30,
    "backgroundEnabled": false, "typicalFinishTime": "16:15", "scheduleEnabled": true,
    "checkinUrl": "", "unknownMember": [1, 2]
  })")));
  Config expected = savedForm(defaultConfig());
  expected.Option1Name = "Lab";
  expected.Option2Name = "Seminar";
  expected.CooldownMinutes = 90;
  expected.ReminderMinutes = 30;
  expected.BackgroundEnabled = false;
  expected.TypicalFinishTime = "16:15";
  expected.ScheduleEnabled = true;
  expected.CheckinURL = "";
  EXPECT_EQ(app->cfg, expected);
  EXPECT_EQ(savedConfig(), expected);
  expectSameInstant(app->rt.NextCommitReminder, clock.now().plusMinutes(30));
}

// 60.0, 6e1 and 600e-1 all hold a whole number, so each is stored as the integer 60. The text
// search then checks that the file holds 60 written as a plain integer followed by another member.
TEST_F(SettingsTest, WholeNumbersMayCarryAZeroFraction) {
  for (const char* posted :
       {R"({"cooldownMinutes": 60.0})", R"({"cooldownMinutes": 6e1})", R"({"cooldownMinutes": 600e-1})"}) {
    app->cfg.CooldownMinutes = 5;
    ASSERT_TRUE(isOk(save(posted))) << posted;
    EXPECT_EQ(app->cfg.CooldownMinutes, 60) << posted;
    EXPECT_NE(readTextFile(settingsPath()).find("\"cooldownMinutes\": 60,"), std::string::npos) << posted;
  }
}

// Each wrong kind gives status 400 with ok false and an error that names the offending member. A
// bad nested field names the inner member, such as "enabled". A config that is not an object names
// "config". 1e300 is refused even though it has no fraction.
TEST_F(SettingsTest, WrongKindsAreRefusedNamingTheMember) {
  struct Case {
    const char* posted;
    const char* member;
  };
  const Case cases[] = {
      {R"({"cooldownMinutes": 60.5})", "cooldownMinutes"},
      {R"({"cooldownMinutes": "60"})", "cooldownMinutes"},
      {R"({"reminderMinutes": true})", "reminderMinutes"},
      {R"({"startupDelayMinutes": 1e300})", "startupDelayMinutes"},
      {R"({"loginUrl": 5})", "loginUrl"},
      {R"({"backgroundEnabled": "yes"})", "backgroundEnabled"},
      {R"({"weeklySchedule": {}})", "weeklySchedule"},
      {R"({"weeklySchedule": [{"day": "Monday", "enabled": 1}]})", "enabled"},
      {R"({"weeklySchedule": [5]})", "weeklySchedule"},
      {R"("all of it")", "config"},
  };
  for (const Case& c : cases) {
    std::string before = status();
    HttpAnswer answer = save(c.posted);
    EXPECT_EQ(answer.status, 400u) << c.posted;
    json::value body = testing::answerJson(answer);
    ASSERT_TRUE(body.is_object() && body.at("error").is_string()) << answer.body;
    EXPECT_NE(body.at("error").get_string().find(c.member), std::string::npos) << answer.body;
    EXPECT_EQ(body.at("ok"), false) << answer.body;
    EXPECT_EQ(status(), before) << c.posted;
  }
  // No refused case may create the settings file.
  EXPECT_FALSE(fileExists(settingsPath()));
}

TEST_F(SettingsTest, ChecksRunInOrderAndTheFirstFailureWins) {
  const char* const intervals = "reminder intervals must be 1-1440 minutes";
  const char* const delay = "startup delay must be 1-60 minutes";
  const char* const finish = "typical finish time must be HH:MM";
  const char* const links = "configured links must use HTTPS";
  const char* const names = "student tool names cannot be empty";
  const char* const control = "configured links cannot contain control characters";
  struct Case {
    const char* posted;
    const char* error;  // nullptr: saved
  };
  const Case cases[] = {
      {R"({"cooldownMinutes": 0})", intervals},
      {R"({"reminderMinutes": 1441})", intervals},
      {R"({"reminderMinutes": -5})", intervals},
      {R"({"cooldownMinutes": 1, "reminderMinutes": 1440})", nullptr},
      {R"({"cooldownMinutes": 1440, "reminderMinutes": 1})", nullptr},
      {R"({"cooldownMinutes": 0, "startupDelayMinutes": 0})", intervals},
      {R"({"startupDelayMinutes": 0})", delay},
      {R"({"startupDelayMinutes": 61})", delay},
      {R"({"startupDelayMinutes": 1})", nullptr},
      {R"({"startupDelayMinutes": 60})", nullptr},
      {R"({"startupDelayMinutes": 0, "typicalFinishTime": "late"})", delay},
      {R"({"typicalFinishTime": "24:00"})", finish},
      {R"({"typicalFinishTime": "17:60"})", finish},
      {R"({"typicalFinishTime": ""})", finish},
      {R"({"typicalFinishTime": "23:59"})", nullptr},
      {R"({"typicalFinishTime": "5pm", "loginUrl": "http://x"})", finish},
      {R"({"loginUrl": ""})", links},
      {R"({"loginUrl": "http://x"})", links},
      {R"({"tool1Url": "ftp://x"})", links},
      {R"({"tool2Url": ""})", links},
      {R"({"tool3Url": "   "})", links},
      {R"({"checkinUrl": "http://x"})", links},
      {R"({"option1Url": "x"})", links},
      {R"({"option2Url": "http://x"})", links},
      {R"({"checkinUrl": "", "option1Url": "", "option2Url": ""})", nullptr},
      {R"({"loginUrl": "http://x", "tool3Name": ""})", links},
      {R"({"loginUrl": "https://login.example/\u0000evil"})", control},
      {R"({"tool2Url": "https://a.example/\nb"})", control},
      {R"({"option1Url": "https://a.example/\u001f"})", control},
      {R"({"option2Url": "https://a.example/\u007f"})", control},
      {R"({"checkinUrl": "\thttps://a.example/"})", control},
      {R"({"checkinUrl": "http://a.example/\u0001"})", control},
      {R"({"option1Url": " \t\n"})", nullptr},  // blank, so allowed
      {R"({"tool1Url": "\t"})", links},          // blank, so refused
      {R"({"option2Url": "https://a.example/\u0080\u00a0"})", nullptr},
      {R"({"tool1Url": "https://a.example/\u0000", "tool3Name": ""})", control},
      {R"({"tool1Name": ""})", names},
      {R"({"tool3Name": "   "})", names},
      {R"({"tool2Name": "\u00a0\t"})", names},
      {R"({"option1Name": "", "option2Name": ""})", nullptr},
  };
  for (const Case& c : cases) {
    // Resetting to the defaults makes each case's outcome depend only on the members it posts.
    app->cfg = defaultConfig();
    if (c.error == nullptr) {
      EXPECT_TRUE(isOk(save(c.posted))) << c.posted;
    } else {
      EXPECT_TRUE(failsWith(save(c.posted), c.error)) << c.posted;
    }
  }
}

// The scheme check ignores letter case and surrounding spaces. The link is still stored exactly as
// posted, without trimming or changing case.
TEST_F(SettingsTest, HttpsLinksAreStoredAsPosted) {
  ASSERT_TRUE(isOk(save(R"({"loginUrl": "HTTPS://X", "tool1Url": " https://print.example/a b ",
                            "option1Url": "HtTpS://opt.example"})")));
  EXPECT_EQ(app->cfg.LoginURL, "HTTPS://X");
  EXPECT_EQ(app->cfg.Tool1URL, " https://print.example/a b ");
  EXPECT_EQ(app->cfg.Option1URL, "HtTpS://opt.example");
  EXPECT_EQ(savedConfig().LoginURL, "HTTPS://X");
}

// Only the exact string "cot" is kept. Any other value, including "COT", an empty string and "
// cot", is stored as "pow", even though the previous value was "cot".
TEST_F(SettingsTest, SchoolProviderIsCotOrPow) {
  struct Case {
    const char* posted;
    const char* stored;
  };
  const Case cases[] = {{"cot", "cot"}, {"COT", "pow"}, {"pow", "pow"}, {"", "pow"}, {"other", "pow"}, {" cot", "pow"}};
  for (const Case& c : cases) {
    app->cfg.SchoolProvider = "cot";
    ASSERT_TRUE(isOk(save(json::serialize(json::object{{"schoolProvider", c.posted}})))) << c.posted;
    EXPECT_EQ(app->cfg.SchoolProvider, c.stored) << c.posted;
  }
}

// Seven rows are stored as posted, even with times such as "25:00" and "nonsense" in row 2. Six
// rows, null or an empty array each replace the schedule with the default, not with the custom
// schedule from before.
TEST_F(SettingsTest, ScheduleNeedsSevenRows) {
  std::vector<DayRule> custom = defaultWeeklySchedule();
  custom[2] = {"Wednesday", true, "25:00", "nonsense"};
  json::array seven;
  for (const DayRule& row : custom)
    seven.push_back(json::object{{"day", row.Day}, {"enabled", row.Enabled}, {"start", row.Start}, {"end", row.End}});
  json::array six = seven;
  six.pop_back();

  ASSERT_TRUE(isOk(save(json::serialize(json::object{{"weeklySchedule", seven}}))));
  EXPECT_EQ(app->cfg.WeeklySchedule, custom);
  EXPECT_EQ(savedConfig().WeeklySchedule, custom);

  ASSERT_TRUE(isOk(save(json::serialize(json::object{{"weeklySchedule", six}}))));
  EXPECT_EQ(app->cfg.WeeklySchedule, defaultWeeklySchedule());

  app->cfg.WeeklySchedule = custom;
  ASSERT_TRUE(isOk(save(R"({"weeklySchedule": null})")));
  EXPECT_EQ(app->cfg.WeeklySchedule, defaultWeeklySchedule());

  app->cfg.WeeklySchedule = custom;
  ASSERT_TRUE(isOk(save(R"({"weeklySchedule": []})")));
  EXPECT_EQ(app->cfg.WeeklySchedule, defaultWeeklySchedule());
}

// A refused save leaves the in-memory config, the reminder and the file untouched. When a settings
// file already exists, its text must stay the same byte for byte.
TEST_F(SettingsTest, RefusedSaveChangesNothing) {
  Instant commit = app->rt.NextCommitReminder;
  std::string before = status();
  EXPECT_TRUE(failsWith(save(R"({"option1Name": "Changed", "reminderMinutes": 0})"),
                        "reminder intervals must be 1-1440 minutes"));
  EXPECT_EQ(status(), before);
  expectSameInstant(app->rt.NextCommitReminder, commit);
  EXPECT_FALSE(fileExists(settingsPath()));

  writeTextFile(settingsPath(), "{\"option1Name\": \"on disk\"}");
  EXPECT_TRUE(failsWith(save(R"({"option1Name": "Changed", "tool1Name": ""})"), "student tool names cannot be empty"));
  EXPECT_EQ(status(), before);
  EXPECT_EQ(readTextFile(settingsPath()), "{\"option1Name\": \"on disk\"}");
}

// Three filesystem faults are each paired with every action that saves. The error reads "cannot
// save the settings: <operation> <path>: <reason>". Here <operation> is the step that failed:
// rename when a folder sits at the settings path, create when the data folder is gone or
// read-only.
TEST_F(SettingsTest, FailedWritesAnswerTheCauseAndChangeNothing) {
  namespace fs = std::filesystem;
  struct Cause {
    const char* name;
    std::function<void(const App&)> make;
    const char* operation;
    const char* reason;
    bool skipAsRoot = false;
  };
  const Cause causes[] = {
      {"settings.json is a folder", [](const App& a) { fs::create_directory(a.configPath); }, "rename",
       "is a directory"},
      {"data folder removed", [](const App& a) { fs::remove_all(a.dataDir); }, "create", "no such file or directory"},
      {"data folder read-only",
       [](const App& a) { fs::permissions(a.dataDir, fs::perms::owner_read | fs::perms::owner_exec); }, "create",
       "permission denied", true},
  };
  const json::object requests[] = {
      {{"action", "save-settings"}, {"config", {{"option1Name", "Changed"}, {"reminderMinutes", 20}}}},
      {{"action", "complete-onboarding"}, {"schoolProvider", "cot"}, {"autostart", true}},
      {{"action", "apply-school-defaults"}, {"schoolProvider", "cot"}},
  };
  for (const Cause& cause : causes) {
    if (cause.skipAsRoot && ::geteuid() == 0) continue;  // permissions do not bind root
    for (const json::object& request : requests) {
      SCOPED_TRACE(std::string(cause.name) + ": " + json::serialize(request));
      // Each pairing gets a new temporary root and app, because the faults remove or lock the data
      // folder.
      testing::TempDir caseRoot;
      app = testing::testApp(caseRoot, clock);
      Instant commit = app->rt.NextCommitReminder;
      std::string before = status();
      cause.make(*app);
      EXPECT_TRUE(failsWith(post(json::serialize(request)), std::string("cannot save the settings: ") +
                                                                cause.operation + " " + settingsPath() + ": " +
                                                                cause.reason));
      EXPECT_EQ(status(), before);
      expectSameInstant(app->rt.NextCommitReminder, commit);
      // complete-onboarding asks for autostart, but no entry may appear when the save fails.
      EXPECT_FALSE(fileExists(caseRoot / "config/autostart/Tallywren.desktop"));
      // Owner permissions are restored so the temporary folder can be removed, and the next
      // pairing starts writable.
      if (fs::exists(app->dataDir)) fs::permissions(app->dataDir, fs::perms::owner_all);
    }
  }
}

// Descriptors are used up only inside the block. The answer is kept and checked after the block
// ends, when files can be opened again. The failure is reported at create as "too many open
// files".
TEST_F(SettingsTest, NoDescriptorLeftIsAFailedSave) {
  std::string before = status();
  HttpAnswer answer;
  {
    testing::ScopedNoDescriptors none;
    answer = save(R"({"option1Name": "Changed"})");
  }
  EXPECT_TRUE(failsWith(answer, "cannot save the settings: create " + settingsPath() + ": too many open files"));
  EXPECT_EQ(status(), before);
}

// A settings file with mode 0 is still replaced. The new file ends with mode 0600 and holds the
// in-memory config.
TEST_F(SettingsTest, SettingsFileWithoutPermissionsIsSavedReadable) {
  writeTextFile(settingsPath(), "{}");
  ::chmod(settingsPath().c_str(), 0);
  ASSERT_TRUE(isOk(save(R"({"option1Name": "Changed"})")));
  EXPECT_EQ(testing::fileMode(settingsPath()), 0600u);
  EXPECT_EQ(savedConfig(), app->cfg);
}

// Onboarding applies the "cot" preset with the login link replaced, so the old login is dropped.
// It keeps the custom checkin link and stores the posted flags and delay. Because autostart was
// not posted, no autostart entry is made.
TEST_F(SettingsTest, OnboardingSetsUpTheSchoolAndReminders) {
  app->cfg.CheckinURL = "https://checkin.example/mine";
  app->cfg.LoginURL = "https://old-login.example/";
  ASSERT_TRUE(isOk(act("complete-onboarding", {{"schoolProvider", "cot"},
                                               {"smartReminderEnabled", false},
                                               {"startupReminderEnabled", false},
                                               {"checkoutReminderEnabled", false},
                                               {"backgroundEnabled", false},
                                               {"startupDelayMinutes", 7}})));
  Config expected = defaultConfig();
  applySchoolDefaults(expected, "cot", LoginLink::replace);
  expected.CheckinURL = "https://checkin.example/mine";
  expected.SmartReminderEnabled = false;
  expected.StartupReminderEnabled = false;
  expected.CheckoutReminderEnabled = false;
  expected.BackgroundEnabled = false;
  expected.StartupDelayMinutes = 7;
  expected.OnboardingComplete = true;
  EXPECT_EQ(app->cfg, expected);
  EXPECT_EQ(app->cfg.LoginURL, schoolPreset("cot").loginUrl);
  EXPECT_EQ(savedConfig(), expected);
  EXPECT_FALSE(fileExists(autostartEntry()));
}

// Values of the wrong kind are ignored and the current value is kept. A fractional delay is cut
// toward zero, so 2.9 becomes 2 and 60.99 becomes 60, where save-settings refuses 60.5. When the
// result is out of 1-60, as with 0.5, 61 or -3, the delay stays 4. Any school other than exact
// "cot" gives "pow", and the login link follows that preset.
TEST_F(SettingsTest, OnboardingTakesOnlyValuesOfTheRightKind) {
  struct Case {
    json::object request;
    const char* school;
    std::int64_t delay;
    bool smart;
  };
  const Case cases[] = {
      {{{"schoolProvider", "COT"}, {"startupDelayMinutes", 2.9}}, "pow", 2, false},
      {{{"schoolProvider", "cot "}, {"startupDelayMinutes", 60.99}}, "pow", 60, false},
      {{{"schoolProvider", 5}, {"startupDelayMinutes", 0.5}}, "pow", 4, false},
      {{{"startupDelayMinutes", 61}, {"smartReminderEnabled", "true"}}, "pow", 4, false},
      {{{"startupDelayMinutes", "5"}, {"smartReminderEnabled", 1}}, "pow", 4, false},
      {{{"startupDelayMinutes", -3}, {"smartReminderEnabled", nullptr}}, "pow", 4, false},
      {{{"schoolProvider", "cot"}, {"startupDelayMinutes", 1}, {"smartReminderEnabled", true}}, "cot", 1, true},
  };
  for (const Case& c : cases) {
    app->cfg = defaultConfig();
    app->cfg.SchoolProvider = "cot";
    app->cfg.StartupDelayMinutes = 4;
    app->cfg.SmartReminderEnabled = false;
    ASSERT_TRUE(isOk(act("complete-onboarding", c.request))) << json::serialize(c.request);
    EXPECT_EQ(app->cfg.SchoolProvider, c.school) << json::serialize(c.request);
    EXPECT_EQ(app->cfg.LoginURL, schoolPreset(c.school).loginUrl) << json::serialize(c.request);
    EXPECT_EQ(app->cfg.StartupDelayMinutes, c.delay) << json::serialize(c.request);
    EXPECT_EQ(app->cfg.SmartReminderEnabled, c.smart) << json::serialize(c.request);
    EXPECT_TRUE(app->cfg.OnboardingComplete);
  }
}

// Only a JSON boolean changes the autostart entry. The string "false", null and 1 leave it as it
// was.
TEST_F(SettingsTest, OnboardingSwitchesTheAutostartEntryOnlyForBooleans) {
  ASSERT_TRUE(isOk(act("complete-onboarding", {{"autostart", true}})));
  EXPECT_TRUE(fileExists(autostartEntry()));
  ASSERT_TRUE(isOk(act("complete-onboarding", {{"autostart", "false"}})));
  EXPECT_TRUE(fileExists(autostartEntry()));
  ASSERT_TRUE(isOk(act("complete-onboarding", {{"autostart", nullptr}})));
  EXPECT_TRUE(fileExists(autostartEntry()));
  ASSERT_TRUE(isOk(act("complete-onboarding", {{"autostart", false}})));
  EXPECT_FALSE(fileExists(autostartEntry()));
  ASSERT_TRUE(isOk(act("complete-onboarding", {{"autostart", 1}})));
  EXPECT_FALSE(fileExists(autostartEntry()));
}

// A file placed where the autostart folder belongs makes the autostart step fail with a 400 answer
// that mentions autostart. The school and onboarding flag are still saved, and the file matches
// memory.
TEST_F(SettingsTest, OnboardingSavesEvenWhenTheAutostartStepFails) {
  writeTextFile(root / "config/autostart", "in the way");
  HttpAnswer answer = act("complete-onboarding", {{"schoolProvider", "cot"}, {"autostart", true}});
  EXPECT_EQ(answer.status, 400u);
  json::value body = testing::answerJson(answer);
  ASSERT_TRUE(body.is_object() && body.at("error").is_string()) << answer.body;
  EXPECT_NE(body.at("error").get_string().find("autostart"), std::string::npos) << answer.body;
  EXPECT_TRUE(app->cfg.OnboardingComplete);
  EXPECT_EQ(app->cfg.SchoolProvider, "cot");
  EXPECT_EQ(savedConfig(), app->cfg);
}

// The result must equal applySchoolDefaults with LoginLink::replace applied to the same starting
// config. Custom checkin and option links and the reminder interval are kept. The school choice
// follows the same rule: only the exact string "cot" is kept.
TEST_F(SettingsTest, SchoolDefaultsReplaceLoginAndToolsOnly) {
  Config mine = defaultConfig();
  mine.CheckinURL = "https://checkin.example/";
  mine.Option1URL = "https://option1.example/";
  mine.Option2URL = "https://option2.example/";
  mine.Tool1Name = "My printer";
  mine.ReminderMinutes = 33;

  struct Case {
    json::object request;
    const char* school;
  };
  const Case cases[] = {
      {{{"schoolProvider", "cot"}}, "cot"},
      {{}, "pow"},
      {{{"schoolProvider", "COT"}}, "pow"},
      {{{"schoolProvider", true}}, "pow"},
  };
  // Running with both flag values shows the action neither sets nor clears OnboardingComplete.
  for (bool onboarded : {false, true}) {
    for (const Case& c : cases) {
      app->cfg = mine;
      // Each case starts from the other school, so an action that did nothing could not pass.
      app->cfg.SchoolProvider = std::string(c.school) == "cot" ? "pow" : "cot";
      app->cfg.OnboardingComplete = onboarded;
      ASSERT_TRUE(isOk(act("apply-school-defaults", c.request))) << json::serialize(c.request);
      Config expected = mine;
      applySchoolDefaults(expected, c.school, LoginLink::replace);
      expected.OnboardingComplete = onboarded;
      EXPECT_EQ(app->cfg, expected) << json::serialize(c.request);
      EXPECT_EQ(app->cfg.LoginURL, schoolPreset(c.school).loginUrl);
      EXPECT_EQ(app->cfg.Tool1URL, schoolPreset(c.school).printUrl);
      EXPECT_EQ(savedConfig(), expected) << json::serialize(c.request);
    }
  }
}

}  // namespace
}  // namespace tallywren
