/*
 * Tests the web action handler through ApiTest's act and post helpers, with a fake clock and a
 * reminder interval of 25 minutes set before each test. The tests check how each action moves the
 * reminder instants, and how it rewrites and saves the day state. They check that links open
 * through a stub xdg-open placed on PATH, and that the autostart entry is written or removed. They
 * also check that unknown or malformed actions change nothing.
 */
#include "web/actions.h"

#include <gtest/gtest.h>

#include <boost/json/object.hpp>
#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

#include "model/record_file.h"
#include "support/stub_tools.h"
#include "web/api_test_fixture.h"

namespace tallywren {
namespace {

using testing::ApiTest;
using testing::expectSameInstant;
using testing::failsWith;
using testing::fileExists;
using testing::isOk;
using testing::localInstant;
using testing::readTextFile;
using testing::ScopedEnv;
using testing::StubTools;
using testing::writeTextFile;

using Args = std::vector<std::string>;
using std::chrono::minutes;

class ActionTest : public ApiTest {
 protected:
  // Every commit-reminder expectation below is 25 minutes after its starting instant.
  void SetUp() override { app->cfg.ReminderMinutes = 25; }

  State savedState() {
    // The fields start as "unread", so a failed read shows up as a mismatch rather than as an
    // empty state.
    State saved{"unread", "unread", "unread"};
    auto read = readJSON(app->statePath, saved);
    EXPECT_TRUE(read.has_value()) << read.error();
    return saved;
  }
};

TEST_F(ActionTest, TimerActionsSetTheirInstantsFromNow) {
  Instant start = clock.now();
  ASSERT_TRUE(isOk(act("break-10")));
  ASSERT_TRUE(app->rt.BreakUntil.has_value());
  // Starting from minute 0, the break ends at 10 and the commit reminder falls at 10 + 25 = 35
  // minutes.
  expectSameInstant(*app->rt.BreakUntil, start.plusMinutes(10));
  expectSameInstant(app->rt.NextCommitReminder, start.plusMinutes(10 + 25));

  clock.advance(minutes(3));
  ASSERT_TRUE(isOk(act("remind-15")));
  // A remind at minute 3 lands at 3 + 15 = 18 minutes and leaves the break in place.
  expectSameInstant(app->rt.NextReminder, start.plusMinutes(3 + 15));
  EXPECT_TRUE(app->rt.BreakUntil.has_value());

  clock.advance(minutes(1));
  ASSERT_TRUE(isOk(act("resume")));
  EXPECT_FALSE(app->rt.BreakUntil.has_value());
  // Resume at minute 4 clears the break and moves the commit reminder to 4 + 25 = 29, while the
  // plain reminder stays at 18.
  expectSameInstant(app->rt.NextCommitReminder, start.plusMinutes(4 + 25));
  expectSameInstant(app->rt.NextReminder, start.plusMinutes(3 + 15));
}

TEST_F(ActionTest, TogglePauseFlipsEachTime) {
  ASSERT_TRUE(isOk(act("toggle-pause")));
  EXPECT_TRUE(app->rt.Paused);
  ASSERT_TRUE(isOk(act("toggle-pause")));
  EXPECT_FALSE(app->rt.Paused);
}

TEST_F(ActionTest, CheckedInMarksTheSchoolDayAndClearsTheRest) {
  struct Case {
    Instant at;
    const char* key;
  };
  // The school day turns at 04:00 local time, so 03:59 on 7 May still counts as 6 May.
  const Case cases[] = {
      {localInstant(2024, 5, 6, 10, 0), "2024-05-06"},
      {localInstant(2024, 5, 7, 3, 59), "2024-05-06"},
      {localInstant(2024, 5, 7, 4, 0), "2024-05-07"},
  };
  for (const Case& c : cases) {
    clock.set(c.at);
    // Each case starts from stale dates, so the expectations show which field checked-in
    // overwrites and which it clears.
    app->state = {"2024-01-01", "2024-05-06", "2024-05-06"};
    ASSERT_TRUE(isOk(act("checked-in"))) << c.key;
    EXPECT_EQ(app->state, (State{c.key, "", ""})) << c.key;
    EXPECT_EQ(savedState(), (State{c.key, "", ""})) << c.key;
    expectSameInstant(app->rt.NextCommitReminder, c.at.plusMinutes(25));
  }
}

TEST_F(ActionTest, CheckedOutKeepsTheCheckInAndWritesIndentedState) {
  // The expected checkout date, 2024-05-06, matches both the stored check-in date and the school
  // day at 02:30 on 7 May.
  clock.set(localInstant(2024, 5, 7, 2, 30));
  app->state = {"2024-05-06", "", "2024-05-05"};
  Instant commit = app->rt.NextCommitReminder;
  ASSERT_TRUE(isOk(act("checked-out")));
  EXPECT_EQ(app->state, (State{"2024-05-06", "2024-05-06", "2024-05-05"}));
  // The saved file is indented by two spaces and has no trailing newline.
  EXPECT_EQ(readTextFile(app->statePath),
            "{\n"
            "  \"doneDate\": \"2024-05-06\",\n"
            "  \"checkoutDate\": \"2024-05-06\",\n"
            "  \"scheduledCheckoutReminderDate\": \"2024-05-05\"\n"
            "}");
  // checked-out leaves the commit reminder where it was.
  expectSameInstant(app->rt.NextCommitReminder, commit);
}

TEST_F(ActionTest, EnableTodayClearsTheDayAndRemindsNow) {
  app->state = {"2024-05-06", "2024-05-06", "2024-05-06"};
  clock.advance(minutes(7));
  ASSERT_TRUE(isOk(act("enable-today")));
  EXPECT_EQ(app->state, State{});
  EXPECT_EQ(savedState(), State{});
  // enable-today makes the plain reminder due at once and restarts the commit interval from now.
  expectSameInstant(app->rt.NextReminder, clock.now());
  expectSameInstant(app->rt.NextCommitReminder, clock.now().plusMinutes(25));
}

TEST_F(ActionTest, FailedStateSaveStillSucceeds) {
  // A folder at the state path makes every save fail, while the actions still answer ok.
  std::filesystem::create_directory(app->statePath);
  for (const char* action : {"checked-in", "checked-out", "enable-today"}) {
    EXPECT_TRUE(isOk(act(action))) << action;
    EXPECT_TRUE(std::filesystem::is_directory(app->statePath)) << action;
  }
  EXPECT_EQ(app->state, State{});  // enable-today ran last, in memory
}

TEST_F(ActionTest, ExitStopsAfterTheAnswerHasHadTimeToLeave) {
  auto start = std::chrono::steady_clock::now();
  ASSERT_TRUE(isOk(act("exit")));
  app->done.wait();
  // The test expects done no sooner than 140 ms after the request was sent.
  EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(140));
}

TEST_F(ActionTest, UnknownActionsChangeNothing) {
  // Action names must match exactly, including case and spaces, and only string values count.
  const std::string bodies[] = {
      R"({"action":"Exit"})",
      R"({"action":"toggle-pause "})",
      R"({"action":""})",
      R"({"action":"nope"})",
      R"({})",
      R"({"act":"toggle-pause"})",
      R"({"action":5})",
      R"({"action":null})",
      R"({"action":["toggle-pause"]})",
      R"({"action":{"name":"exit"}})",
      R"({"action":true})",
  };
  Instant reminder = app->rt.NextReminder;
  Instant commit = app->rt.NextCommitReminder;
  std::string before = status();
  for (const std::string& body : bodies) EXPECT_TRUE(failsWith(post(body), "unknown action")) << body;
  EXPECT_EQ(status(), before);
  expectSameInstant(app->rt.NextReminder, reminder);
  expectSameInstant(app->rt.NextCommitReminder, commit);
  // A refused action must not write the state file or the config file.
  EXPECT_FALSE(fileExists(app->statePath));
  EXPECT_FALSE(fileExists(app->configPath));
}

class OpenLinkTest : public ActionTest {
 protected:
  StubTools tools;
  // The stub folder alone makes up PATH, so only stubbed tools can be found.
  ScopedEnv path{"PATH", tools.bin().c_str()};
};

TEST_F(OpenLinkTest, OpensTheStoredLinkUntrimmed) {
  struct Case {
    const char* action;
    std::string Config::*link;
  };
  const Case cases[] = {
      {"open-login", &Config::LoginURL}, {"open-tool1", &Config::Tool1URL},     {"open-tool2", &Config::Tool2URL},
      {"open-tool3", &Config::Tool3URL}, {"open-option1", &Config::Option1URL}, {"open-option2", &Config::Option2URL},
  };
  size_t count = 0;
  for (const Case& c : cases) {
    // The URL keeps its case, its spaces and a trailing no-break space, so any trimming would
    // break the match.
    std::string url = std::string(" HTTPS://") + c.action + ".example/?a=1&b=2 \u00a0";
    app->cfg.*c.link = url;
    ASSERT_TRUE(isOk(act(c.action))) << c.action;
    // One at a time: calls are ordered by when each stub ran.
    auto calls = tools.waitForCalls("xdg-open", ++count);
    ASSERT_EQ(calls.size(), count) << c.action;
    EXPECT_EQ(calls.back(), Args{url}) << c.action;
  }
}

TEST_F(OpenLinkTest, BlankOptionsOpenTheCheckInLink) {
  app->cfg.CheckinURL = "https://checkin.example/today";
  app->cfg.Option1URL = "";
  // Whitespace-only options, including a no-break space, count as blank and fall back to
  // CheckinURL.
  app->cfg.Option2URL = " \t\u00a0";
  ASSERT_TRUE(isOk(act("open-option1")));
  // Waiting for the first call before sending the second action keeps the two records in order.
  ASSERT_EQ(tools.waitForCalls("xdg-open", 1).size(), 1u);
  ASSERT_TRUE(isOk(act("open-option2")));
  auto calls = tools.waitForCalls("xdg-open", 2);
  EXPECT_EQ(calls, (std::vector<Args>{{"https://checkin.example/today"}, {"https://checkin.example/today"}}));
}

TEST_F(OpenLinkTest, RefusesLinksThatAreNotHttpsAndStartsNothing) {
  struct Case {
    const char* action;
    std::string Config::*link;
    const char* value;
  };
  const Case cases[] = {
      {"open-login", &Config::LoginURL, ""},
      {"open-login", &Config::LoginURL, "http://login.example"},
      {"open-tool1", &Config::Tool1URL, "   "},
      {"open-tool2", &Config::Tool2URL, "ftp://x"},
      {"open-tool3", &Config::Tool3URL, "https:/x"},
      {"open-option1", &Config::Option1URL, "http://option.example"},  // no fallback for a set link
      {"open-option2", &Config::Option2URL, "javascript:alert(1)"},
      {"open-option1", &Config::CheckinURL, "http://checkin.example"},  // blank option, plain check-in link
      {"open-option2", &Config::CheckinURL, ""},
  };
  for (const Case& c : cases) {
    // The config is saved and restored so that each case starts from the same links with both
    // options blank.
    Config saved = app->cfg;
    app->cfg.Option1URL = "";
    app->cfg.Option2URL = "";
    app->cfg.*c.link = c.value;
    EXPECT_TRUE(failsWith(act(c.action), "this link is not configured yet or is not HTTPS"))
        << c.action << " " << c.value;
    app->cfg = saved;
  }
  // The explicit length 36 keeps the embedded NUL and the text after it in the string.
  app->cfg.Tool1URL = std::string("https://print.example/\0.evil.example", 36);
  EXPECT_TRUE(failsWith(act("open-tool1"), "this link contains control characters"));
  // A last accepted link: once it is recorded, any earlier start would be too.
  app->cfg.LoginURL = "https://last.example";
  ASSERT_TRUE(isOk(act("open-login")));
  // Exactly one recorded call shows that none of the refused actions started xdg-open.
  EXPECT_EQ(tools.waitForCalls("xdg-open", 1), std::vector<Args>{Args{"https://last.example"}});
}

TEST_F(ActionTest, AutostartActionsWriteAndRemoveTheEntry) {
  ASSERT_TRUE(isOk(act("autostart-on")));
  EXPECT_TRUE(fileExists(autostartEntry()));
  // The Exec line must carry the program path and --background.
  EXPECT_NE(readTextFile(autostartEntry()).find("Exec=/usr/bin/tallywren --background\n"), std::string::npos);
  EXPECT_EQ(statusPayload(*app).at("autostart"), true);

  ASSERT_TRUE(isOk(act("autostart-off")));
  EXPECT_FALSE(fileExists(autostartEntry()));
  EXPECT_EQ(statusPayload(*app).at("autostart"), false);
  // Removing an entry that is already gone still succeeds.
  EXPECT_TRUE(isOk(act("autostart-off")));
}

TEST_F(ActionTest, AutostartFailuresAnswerTheError) {
  // A regular file where the autostart folder belongs makes both writing and removing the entry
  // fail.
  writeTextFile(root / "config/autostart", "a file where the folder should be");
  for (const char* action : {"autostart-on", "autostart-off"}) {
    HttpAnswer answer = act(action);
    EXPECT_EQ(answer.status, 400u) << action;
    boost::json::value body = testing::answerJson(answer);
    ASSERT_TRUE(body.is_object()) << answer.body;
    EXPECT_EQ(body.at("ok"), false);
    ASSERT_TRUE(body.at("error").is_string()) << answer.body;
    EXPECT_NE(body.at("error").get_string().find("autostart"), std::string::npos) << answer.body;
  }
  // Neither action may touch the blocking file.
  EXPECT_EQ(readTextFile(root / "config/autostart"), "a file where the folder should be");
}

}  // namespace
}  // namespace tallywren
