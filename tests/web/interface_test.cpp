/*
 * Tests the action interface through handleAPI and statusPayload, without sockets. GET returns the
 * status as compact JSON. Its top-level keys come in alphabetical order, while the config keys
 * follow a fixed order. POST takes the first JSON value of the body and treats it as an action.
 * Most tests save status() before running and compare it afterwards, to prove that a refused
 * request changed nothing. ScopedTimeZone sets a POSIX zone, so a string such as "TWT-5:30" means
 * five and a half hours ahead of UTC.
 */
#include "web/interface.h"

#include <gtest/gtest.h>

#include <boost/json/object.hpp>
#include <chrono>
#include <string>

#include "desktop/autostart.h"
#include "model/json_text.h"
#include "support/fake_clock.h"
#include "web/api_test_fixture.h"

namespace tallywren {
namespace {

using testing::answerJson;
using testing::ApiTest;
using testing::failsWith;
using testing::headerOf;
using testing::isOk;
using testing::localInstant;
using testing::ScopedTimeZone;

::testing::AssertionResult isBadRequest(const HttpAnswer& answer) {
  // A malformed body gets a plain-text 400 with nosniff. This differs from the JSON {"error":…}
  // answer that failsWith expects for a well-formed request with an unknown action.
  if (answer.status == 400 && answer.body == "bad request\n" &&
      headerOf(answer, "Content-Type") == "text/plain; charset=utf-8" &&
      headerOf(answer, "X-Content-Type-Options") == "nosniff")
    return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << "status " << answer.status << ", body " << answer.body;
}

TEST_F(ApiTest, StatusBodyByteForByte) {
  ScopedTimeZone zone("TWT-5:30");
  // The clock is set before the config is filled in. At 02:00 the school day is still May 5, so
  // doneDate "2024-05-05" yields checkedInToday true, and checkoutDate "2024-05-06" yields
  // checkedOutToday false.
  clock.set(localInstant(2024, 5, 6, 2, 0));  // before 04:00: still the school day of May 5
  Config& cfg = app->cfg;
  cfg.LoginURL = "https://login.example/start?a=1&b=2";
  cfg.CheckinURL = "https://checkin.example/<day>";
  cfg.Option1Name = "Lab\u2028A\u2029";
  cfg.Option1URL = "";
  cfg.Option2Name = "Lecture \"B\"";
  cfg.Option2URL = "https://opt2.example/";
  cfg.Tool1Name = "Print";
  cfg.Tool1URL = "https://print.example/";
  cfg.Tool2Name = "Top up";
  cfg.Tool2URL = "https://topup.example/";
  cfg.Tool3Name = "Library";
  cfg.Tool3URL = "https://library.example/";
  cfg.SchoolProvider = "cot";
  cfg.CooldownMinutes = 30;
  cfg.ReminderMinutes = 20;
  cfg.BackgroundEnabled = true;
  cfg.SmartReminderEnabled = false;
  cfg.StartupReminderEnabled = true;
  cfg.CheckoutReminderEnabled = false;
  cfg.StartupDelayMinutes = 5;
  cfg.TypicalFinishTime = "16:30";
  cfg.OnboardingComplete = true;
  cfg.ScheduleEnabled = false;
  cfg.WeeklySchedule = defaultWeeklySchedule();
  cfg.WeeklySchedule[0] = {"Monday", true, "08:00", "15:30"};
  // The brace order is doneDate, checkoutDate, scheduledCheckoutReminderDate, matching the "state"
  // object in the expected body.
  app->state = {"2024-05-05", "2024-05-06", "2024-05-04"};
  app->rt.Paused = true;
  // Ten minutes past 02:00 plus 250 ms prints as 02:10:00.25+05:30: the fraction is trimmed to its
  // shortest form, and the offset is the zone's.
  app->rt.BreakUntil = clock.now().plusMinutes(10);
  app->rt.BreakUntil->wall += std::chrono::milliseconds(250);
  ASSERT_TRUE(setAutostart(app->dataDir, app->exePath, Autostart::on).has_value());

  HttpAnswer answer = handleAPI(*app, "GET", "");

  EXPECT_EQ(answer.status, 200u);
  EXPECT_EQ(headerOf(answer, "Content-Type"), "application/json");
  std::string rows;
  for (const char* day : {"Tuesday", "Wednesday", "Thursday", "Friday", "Saturday", "Sunday"})
    rows += std::string(",{\"day\":\"") + day + "\",\"enabled\":false,\"start\":\"09:00\",\"end\":\"17:00\"}";
  EXPECT_EQ(answer.body,
            "{\"autostart\":true,"
            "\"breakUntil\":\"2024-05-06T02:10:00.25+05:30\","
            "\"checkedInToday\":true,"
            "\"checkedOutToday\":false,"
            "\"config\":{"
            "\"loginUrl\":\"https://login.example/start?a=1\\u0026b=2\","
            "\"checkinUrl\":\"https://checkin.example/\\u003cday\\u003e\","
            "\"option1Name\":\"Lab\\u2028A\\u2029\","
            "\"option1Url\":\"\","
            "\"option2Name\":\"Lecture \\\"B\\\"\","
            "\"option2Url\":\"https://opt2.example/\","
            "\"tool1Name\":\"Print\","
            "\"tool1Url\":\"https://print.example/\","
            "\"tool2Name\":\"Top up\","
            "\"tool2Url\":\"https://topup.example/\","
            "\"tool3Name\":\"Library\","
            "\"tool3Url\":\"https://library.example/\","
            "\"schoolProvider\":\"cot\","
            "\"cooldownMinutes\":30,"
            "\"reminderMinutes\":20,"
            "\"backgroundEnabled\":true,"
            "\"smartReminderEnabled\":false,"
            "\"startupReminderEnabled\":true,"
            "\"checkoutReminderEnabled\":false,"
            "\"startupDelayMinutes\":5,"
            "\"typicalFinishTime\":\"16:30\","
            "\"onboardingComplete\":true,"
            "\"scheduleEnabled\":false,"
            "\"weeklySchedule\":[{\"day\":\"Monday\",\"enabled\":true,\"start\":\"08:00\",\"end\":\"15:30\"}" +
                rows +
                "]},"
                "\"paused\":true,"
                "\"state\":{\"doneDate\":\"2024-05-05\",\"checkoutDate\":\"2024-05-06\","
                "\"scheduledCheckoutReminderDate\":\"2024-05-04\"},"
                "\"version\":\"1.1.1\"}\n");
}

// A record where nothing is set prints breakUntil as the zero timestamp, not an empty value. The
// config always holds all 24 members, counting those left at their defaults.
TEST_F(ApiTest, StatusOfAFreshRecordHasTheUnsetBreakAndNoDayMarks) {
  boost::json::object status = statusPayload(*app);
  EXPECT_EQ(status.at("breakUntil"), "0001-01-01T00:00:00Z");
  EXPECT_EQ(status.at("autostart"), false);
  EXPECT_EQ(status.at("checkedInToday"), false);
  EXPECT_EQ(status.at("checkedOutToday"), false);
  EXPECT_EQ(status.at("paused"), false);
  EXPECT_EQ(status.at("config").as_object().size(), 24u);
}

// Each case builds its own app inside its own time zone, with the clock at 10:00 local time. As a
// result, the break's local time always reads 10:10, and only the fraction and the offset change
// from case to case.
TEST(BreakUntilText, IsLocalTimeWithOffsetAndShortestFraction) {
  struct Case {
    const char* zone;
    std::chrono::nanoseconds fraction;
    const char* expected;
  };
  const Case cases[] = {
      {"UTC", {}, "2024-05-06T10:10:00Z"},
      {"UTC", std::chrono::milliseconds(500), "2024-05-06T10:10:00.5Z"},
      {"UTC", std::chrono::nanoseconds(1), "2024-05-06T10:10:00.000000001Z"},
      {"UTC", std::chrono::nanoseconds(123456780), "2024-05-06T10:10:00.12345678Z"},
      {"TWT-2", {}, "2024-05-06T10:10:00+02:00"},
      {"TWT+3:30", std::chrono::microseconds(10), "2024-05-06T10:10:00.00001-03:30"},
      {"TWT-13:45", {}, "2024-05-06T10:10:00+13:45"},
  };
  for (const Case& c : cases) {
    ScopedTimeZone zone(c.zone);
    testing::TempDir root;
    testing::FakeClock clock(localInstant(2024, 5, 6, 10, 0));
    auto app = testing::testApp(root, clock);
    app->rt.BreakUntil = clock.now().plusMinutes(10);
    app->rt.BreakUntil->wall += std::chrono::duration_cast<std::chrono::system_clock::duration>(c.fraction);
    EXPECT_EQ(statusPayload(*app).at("breakUntil"), c.expected) << c.zone;
  }
}

// With doneDate May 6 and checkoutDate May 7, each case moves the clock. For example, at 03:59 on
// May 7 the school day is still May 6, so the record counts as checked in. At 04:00 the school day
// becomes May 7, which matches the checkout date instead.
TEST_F(ApiTest, DayMarksFollowTheSchoolDayThatStartsAtFour) {
  struct Case {
    int day, hour, minute;
    bool checkedIn, checkedOut;
  };
  app->state = {"2024-05-06", "2024-05-07", ""};
  const Case cases[] = {
      {6, 3, 59, false, false},  // still May 5
      {6, 4, 0, true, false},   {7, 2, 0, true, false}, {7, 3, 59, true, false},
      {7, 4, 0, false, true},   {8, 3, 0, false, true}, {8, 4, 0, false, false},
  };
  for (const Case& c : cases) {
    clock.set(localInstant(2024, 5, c.day, c.hour, c.minute));
    boost::json::object status = statusPayload(*app);
    EXPECT_EQ(status.at("checkedInToday"), c.checkedIn) << c.day << " " << c.hour << ":" << c.minute;
    EXPECT_EQ(status.at("checkedOutToday"), c.checkedOut) << c.day << " " << c.hour << ":" << c.minute;
  }
}

// With the clock at 23:55:07 at +02:00, break-10 crosses midnight and ends at
// 2024-05-07T00:05:07+02:00. After resume, the value returns to the zero timestamp.
TEST_F(ApiTest, BreakShowsInTheStatusUntilResumed) {
  ScopedTimeZone zone("TWT-2");
  clock.set(localInstant(2024, 5, 6, 23, 55, 7));
  ASSERT_TRUE(isOk(act("break-10")));
  EXPECT_EQ(answerJson(handleAPI(*app, "GET", "")).at("breakUntil"), "2024-05-07T00:05:07+02:00");
  ASSERT_TRUE(isOk(act("resume")));
  EXPECT_EQ(answerJson(handleAPI(*app, "GET", "")).at("breakUntil"), "0001-01-01T00:00:00Z");
}

TEST_F(ApiTest, JsonAnswersAreCompactWithOneLineEnd) {
  // This covers a success, a failure, and the status. In each, the only newline is the final
  // character, and there is no space after colons.
  const HttpAnswer answers[] = {handleAPI(*app, "GET", ""), act("toggle-pause"), act("no-such-action")};
  for (const HttpAnswer& answer : answers) {
    EXPECT_EQ(headerOf(answer, "Content-Type"), "application/json");
    ASSERT_FALSE(answer.body.empty());
    EXPECT_EQ(answer.body.find('\n'), answer.body.size() - 1) << answer.body;
    EXPECT_EQ(answer.body.find(": "), std::string::npos) << answer.body;
    EXPECT_TRUE(answer.body.starts_with("{")) << answer.body;
  }
}

TEST_F(ApiTest, BodiesThatAreNotOneObjectAreBadRequests) {
  // Besides text that isn't JSON, the list covers non-object values such as an array, a string and
  // a number. A number too large for a double (1e400) also counts as a bad request, even inside a
  // member the action ignores.
  const std::string bodies[] = {
      "",
      "   \n",
      "not json",
      "{\"action\":\"toggle-pause\"",  // cut off
      "{\"action\":\"toggle-pa",
      "[{\"action\":\"toggle-pause\"}]",
      "\"toggle-pause\"",
      "5",
      "5 ",
      "{action:\"toggle-pause\"}",
      "{\"action\":\"toggle-pause\",\"x\":1e400}",
      "{\"action\":\"toggle-pause\",\"x\":{\"y\":[1,-1e400]}}",
  };
  std::string before = status();
  for (const std::string& body : bodies) EXPECT_TRUE(isBadRequest(post(body))) << body;
  EXPECT_EQ(status(), before);
}

// Only the first value is read. The first post pauses the app. The second body holds two toggles,
// but only the first one runs, so the app ends up unpaused; if both ran, it would end paused
// again.
TEST_F(ApiTest, OnlyTheFirstValueOfTheBodyCounts) {
  EXPECT_TRUE(isOk(post("{\"action\":\"toggle-pause\"} trailing junk")));
  EXPECT_TRUE(app->rt.Paused);
  EXPECT_TRUE(isOk(post("  {\"action\":\"toggle-pause\"}{\"action\":\"toggle-pause\"}")));
  EXPECT_FALSE(app->rt.Paused);
}

// Unlike "5", the value null is not a bad request: it reaches action dispatch and fails as an
// unknown action. Any trailing junk after it is ignored.
TEST_F(ApiTest, NullBodyIsAnUnknownAction) {
  std::string before = status();
  EXPECT_TRUE(failsWith(post("null"), "unknown action"));
  EXPECT_TRUE(failsWith(post(" null junk"), "unknown action"));
  EXPECT_EQ(status(), before);
}

// 300 levels of nested arrays inside a member the action never reads must still parse.
TEST_F(ApiTest, DeepNestingInAnIgnoredMemberIsAccepted) {
  std::string body = "{\"ignored\":" + std::string(300, '[') + std::string(300, ']') + ",\"action\":\"toggle-pause\"}";
  EXPECT_TRUE(isOk(post(body)));
  EXPECT_TRUE(app->rt.Paused);
}

// An invalid byte, a lone high surrogate and a lone low surrogate all become U+FFFD. The check
// covers both the config in memory and the settings file written by save-settings.
TEST_F(ApiTest, BrokenTextInStringsReadsAsTheReplacementCharacter) {
  const std::string bodies[] = {
      "{\"action\":\"save-settings\",\"config\":{\"option1Name\":\"a\377b\"}}",  // \377 is the byte 0xff
      "{\"action\":\"save-settings\",\"config\":{\"option1Name\":\"a\\ud800b\"}}",
      "{\"action\":\"save-settings\",\"config\":{\"option1Name\":\"a\\udc00b\"}}",
  };
  for (const std::string& body : bodies) {
    app->cfg.Option1Name = "before";
    ASSERT_TRUE(isOk(post(body))) << body;
    EXPECT_EQ(app->cfg.Option1Name, "a\uFFFDb") << body;
    auto saved = parseJsonText(testing::readTextFile(settingsPath()));
    ASSERT_TRUE(saved.has_value()) << saved.error();
    EXPECT_EQ(saved->at("option1Name"), "a\uFFFDb");
  }
  // A well-formed pair stays the character it encodes.
  ASSERT_TRUE(isOk(post("{\"action\":\"save-settings\",\"config\":{\"option1Name\":\"\\ud83d\\ude00\"}}")));
  EXPECT_EQ(app->cfg.Option1Name, "\U0001F600");
}

// Every method other than GET and POST gets a plain-text 405 before any action runs, so the
// toggle-pause in the body has no effect.
TEST_F(ApiTest, OtherMethodsAreNotAllowed) {
  std::string before = status();
  for (const char* method : {"HEAD", "PUT", "DELETE", "OPTIONS", "PATCH"}) {
    HttpAnswer answer = handleAPI(*app, method, "{\"action\":\"toggle-pause\"}");
    EXPECT_EQ(answer.status, 405u) << method;
    EXPECT_EQ(answer.body, "method not allowed\n") << method;
    EXPECT_EQ(headerOf(answer, "Content-Type"), "text/plain; charset=utf-8") << method;
    EXPECT_EQ(headerOf(answer, "X-Content-Type-Options"), "nosniff") << method;
  }
  EXPECT_EQ(status(), before);
}

}  // namespace
}  // namespace tallywren
