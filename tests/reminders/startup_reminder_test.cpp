/*
 * Tests that armStartupReminder arms the startup reminder only for a background start with the
 * setting on. Then StartupReminderAt lies 2 minutes of steady time after the given instant. In
 * every other case no instant is stored and the reminder is marked shown, so no tick brings it.
 */
#include "reminders/startup_reminder.h"

#include <gtest/gtest.h>

#include <chrono>

#include "support/fake_clock.h"
#include "support/temp_dir.h"
#include "support/test_app.h"

namespace tallywren {
namespace {

TEST(StartupReminder, IsArmedOnlyForBackgroundStartsWithTheReminderOn) {
  testing::TempDir dir;
  testing::FakeClock clock{testing::localInstant(2024, 5, 6, 10, 0)};
  Instant now = clock.now().plusSeconds(7);
  struct Case {
    StartMode mode;
    bool enabled;
    bool armed;
  };
  const Case cases[] = {
      {StartMode::background, true, true},
      {StartMode::withPage, true, false},
      {StartMode::background, false, false},
  };
  for (const Case& c : cases) {
    // A fresh app per case, so one case's armed reminder cannot carry into the next.
    auto app = testing::testApp(dir, clock);
    app->cfg.StartupReminderEnabled = c.enabled;
    armStartupReminder(*app, c.mode, now);
    ASSERT_EQ(app->rt.StartupReminderAt.has_value(), c.armed);
    EXPECT_EQ(app->rt.StartupReminderShown, !c.armed);
    if (c.armed) {
      EXPECT_EQ(app->rt.StartupReminderAt->steady - now.steady, std::chrono::minutes(2));
    }
  }
}

}  // namespace
}  // namespace tallywren
