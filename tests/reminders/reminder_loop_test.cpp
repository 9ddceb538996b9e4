#include "reminders/reminder_loop.h"

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "model/school_day.h"
#include "support/fake_clock.h"
#include "support/temp_dir.h"
#include "support/test_app.h"

namespace tallywren {
namespace {

using namespace std::chrono_literals;
using std::chrono::steady_clock;
using testing::localInstant;

class ScriptedEditor final : public EditorProbe {
 public:
  bool running = false;
  bool codeRunning() override { return running; }
  bool codeForeground() override { return running; }
};

// The loop driven by a wait that moves the fake clock to each deadline
// (plus `late`), runs `beforeTick` with the tick's number, and stops the
// loop after `ticks` ticks.
struct LoopRun {
  testing::ScopedTimeZone zone{"Europe/Berlin"};
  testing::TempDir dir;
  testing::FakeClock clock{localInstant(2024, 5, 6, 10, 0)};
  std::unique_ptr<App> app = testing::testApp(dir, clock);
  ScriptedEditor editor;
  std::vector<steady_clock::duration> deadlines;  // after the start
  std::vector<std::string> shown;

  void run(int ticks, const std::function<void(int)>& beforeTick = [](int) {}, steady_clock::duration late = {}) {
    steady_clock::time_point start = clock.now().steady;
    std::stop_source stop;
    TickWait wait = [&](steady_clock::time_point deadline, std::stop_token) {
      deadlines.push_back(deadline - start);
      if (static_cast<int>(deadlines.size()) > ticks) {
        stop.request_stop();
        return;
      }
      clock.advance(deadline + late - clock.now().steady);
      beforeTick(static_cast<int>(deadlines.size()));
    };
    ShowReminder show = [&](const Reminder& reminder) {
      std::unique_lock lock(app->mu, std::try_to_lock);
      EXPECT_TRUE(lock.owns_lock()) << "a reminder is shown while the lock is held";
      shown.push_back(reminder.mode + " " + reminder.title);
    };
    reminderLoop(*app, editor, show, wait, stop.get_token());
  }
};

TEST(ReminderLoop, TicksEveryTwoSecondsUntilStopped) {
  LoopRun loop;
  loop.run(3);
  EXPECT_EQ(loop.deadlines, (std::vector<steady_clock::duration>{2s, 4s, 6s, 8s}));
}

TEST(ReminderLoop, DropsTicksMissedWhileOneRanLong) {
  LoopRun loop;
  loop.run(2, [](int) {}, 5s);
  // The first tick ends at 7 s: the tick due at 4 s is dropped, the next
  // comes at once, and the beat goes on from there.
  EXPECT_EQ(loop.deadlines, (std::vector<steady_clock::duration>{2s, 7s, 12s}));
}

TEST(ReminderLoop, ClosingTheEditorAfterCheckInAsksForCheckoutOnce) {
  LoopRun loop;
  loop.app->state.DoneDate = schoolDayKey(loop.clock.now());
  loop.run(5, [&](int tick) { loop.editor.running = tick == 2 || tick == 3; });
  EXPECT_EQ(loop.shown, (std::vector<std::string>{"checkout Wren — finished for today?"}));
}

TEST(ReminderLoop, StopEndsTheRealWaitAtOnce) {
  std::stop_source stop;
  std::thread stopper([&] {
    std::this_thread::sleep_for(50ms);
    stop.request_stop();
  });
  auto started = steady_clock::now();
  sleepUntil(started + 60s, stop.get_token());
  EXPECT_LT(steady_clock::now() - started, 30s);
  stopper.join();
}

}  // namespace
}  // namespace tallywren
