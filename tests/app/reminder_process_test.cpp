// The running program's reminders, seen through the stub desktop tools.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

#include "model/instant.h"
#include "model/school_day.h"
#include "support/fake_clock.h"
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

}  // namespace
}  // namespace tallywren
