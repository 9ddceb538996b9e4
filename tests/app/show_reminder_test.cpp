#include "app/show_reminder.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/stub_tools.h"
#include "support/temp_dir.h"

namespace tallywren {
namespace {

using testing::ScopedEnv;
using testing::StubTools;

using Calls = std::vector<std::vector<std::string>>;

// The first field is the id that becomes the page's mode parameter.
const Reminder kCommit{"commit", "Wren — save your work",
                       "Commit or push your work, then take a quick break if you need one."};

TEST(ShowReminder, NotifiesAndOpensThePageWithTheMode) {
  StubTools tools;
  ScopedEnv path("PATH", tools.bin().c_str());
  showReminder(4321, kCommit);
  EXPECT_EQ(tools.waitForCalls("notify-send", 1), (Calls{{"--app-name=Tallywren", kCommit.title, kCommit.body}}));
  EXPECT_EQ(tools.waitForCalls("xdg-open", 1), (Calls{{"http://127.0.0.1:4321/?mode=commit"}}));
}

TEST(ShowReminder, PageOpensWithoutNotifications) {
  StubTools tools({"xdg-open"});
  ScopedEnv path("PATH", tools.bin().c_str());
  showReminder(4321, {"startup", "t", "b"});
  EXPECT_EQ(tools.waitForCalls("xdg-open", 1), (Calls{{"http://127.0.0.1:4321/?mode=startup"}}));
}

}  // namespace
}  // namespace tallywren
