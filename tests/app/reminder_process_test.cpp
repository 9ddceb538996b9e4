// The running program's reminders, seen through the stub desktop tools.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "model/instant.h"
#include "model/school_day.h"
#include "support/fake_clock.h"
#include "support/fake_editor.h"
#include "support/http_client.h"
#include "support/program.h"
#include "support/stub_tools.h"
#include "support/temp_dir.h"

namespace tallywren {
namespace {

using namespace std::chrono_literals;
using Calls = std::vector<std::vector<std::string>>;

TEST(ReminderProcess, ARealReminderComesOnTheFirstTicks) {
  testing::ScopedTimeZone zone(nullptr);  // the program's, since it gets no TZ
  testing::TempDir home;
  testing::StubTools tools;
  std::string dataDir = home / ".config/tallywren";
  std::filesystem::create_directories(dataDir);
  std::string key = schoolDayKey(SystemClock().now());
  // Checked in today, and a finish time of 00:15 puts the checkout reminder's
  // threshold at midnight: it is due at every time of day.
  testing::writeTextFile(dataDir + "/settings.json",
                         R"({"checkoutReminderEnabled": true, "typicalFinishTime": "00:15", "onboardingComplete": true})");
  testing::writeTextFile(dataDir + "/state.json", R"({"doneDate": ")" + key + R"("})");

  testing::Program program({"--background"}, {home.path(), tools.bin(), std::nullopt});
  std::uint16_t port = testing::waitForPort(dataDir);
  ASSERT_NE(port, 0) << program.wait(0ms).err;
  EXPECT_EQ(tools.waitForCalls("notify-send", 1, 10s),
            (Calls{{"--app-name=Tallywren", "Wren — time to check out?",
                    "Your school day is nearly finished. Check out when you're done."}}));
  EXPECT_EQ(tools.waitForCalls("xdg-open", 1),
            (Calls{{"http://127.0.0.1:" + std::to_string(port) + "/?mode=checkout"}}));
  EXPECT_TRUE(program.running());
}

TEST(ReminderProcess, HangingFocusQueryKeepsTheStatusAnswering) {
  testing::TempDir home;
  testing::TempDir scratch;
  testing::StubTools tools;
  std::string starts = scratch / "xdotool-starts";
  tools.addScript("xdotool", "echo >> " + starts + "\nexec sleep 30\n");
  std::string dataDir = home / ".config/tallywren";
  std::filesystem::create_directories(dataDir);
  // Not checked in: the check-in reminder is due at the first tick, which
  // therefore asks for the focus.
  testing::writeTextFile(dataDir + "/settings.json",
                         R"({"smartReminderEnabled": true, "scheduleEnabled": false, "onboardingComplete": true})");
  testing::FakeEditorProcess editor;
  ASSERT_TRUE(editor.started());

  testing::Program program({"--background"}, {home.path(), tools.bin() + ":/usr/bin:/bin", std::nullopt});
  std::uint16_t port = testing::waitForPort(dataDir);
  ASSERT_NE(port, 0) << program.wait(0ms).err;
  // Status requests one after another over the first three ticks; a tick
  // holds the lock that they need while the query runs.
  auto slowest = 0ms;
  for (auto end = std::chrono::steady_clock::now() + 6s; std::chrono::steady_clock::now() < end;) {
    auto sent = std::chrono::steady_clock::now();
    EXPECT_EQ(testing::get(port, "/api/state").status, 200);
    slowest = std::max(slowest, std::chrono::duration_cast<std::chrono::milliseconds>(
                                    std::chrono::steady_clock::now() - sent));
    std::this_thread::sleep_for(20ms);
  }
  // The query was cut off, so the running editor counted as focused.
  EXPECT_EQ(tools.waitForCalls("notify-send", 1),
            (Calls{{"--app-name=Tallywren", "Wren \u2014 school check-in",
                    "Open Tallywren to complete your school check-in."}}));
  EXPECT_EQ(testing::readTextFile(starts), "\n") << "no later tick started the query again";
  EXPECT_LT(slowest, 1500ms) << "a status request waited for the whole query";
}

}  // namespace
}  // namespace tallywren
