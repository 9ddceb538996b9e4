/*
 * Tests reminderTick, which looks at the app's timers, flags and settings at one instant, returns
 * at most one reminder and moves on what it used. World builds a Monday 10:00 process in Berlin
 * with a fake clock and a FakeEditor that counts focus queries. tick() asks at the current
 * instant, and nextTick() first steps 2 s, the loop's beat. The Scenario table sets up each of the
 * five reminders on its own. The condition, focus and ordering tests reuse it to check which holds
 * drop, defer or let through each reminder, and that the editor's focus is asked only when the
 * answer matters.
 */
#include "reminders/reminder_tick.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "model/config.h"
#include "model/local_time.h"
#include "model/record_file.h"
#include "model/school_day.h"
#include "reminders/editor_probe.h"
#include "reminders/startup_reminder.h"
#include "support/fake_clock.h"
#include "support/fake_proc.h"
#include "support/stub_tools.h"
#include "support/temp_dir.h"

namespace tallywren {

// Gtest prints Reminder values in failure messages through this overload; it sits outside the
// unnamed namespace so lookup beside Reminder can find it.
void PrintTo(const Reminder& reminder, std::ostream* out) { *out << reminder.mode << " \"" << reminder.title << "\""; }

namespace {

using std::chrono::hours;
using std::chrono::minutes;
using std::chrono::nanoseconds;
using std::chrono::seconds;
using testing::localInstant;

// Compared with Reminder's == against what reminderTick returns; two of these share the mode
// "checkout", so only their texts tell the scheduled checkout from the one after the editor
// closes.
const Reminder kStartup{"startup", "Wren — don't forget to check in",
                        "Going to school today? Tallywren is ready when you need it."};
const Reminder kScheduledCheckout{"checkout", "Wren — time to check out?",
                                  "Your school day is nearly finished. Check out when you're done."};
const Reminder kEditorClosed{"checkout", "Wren — finished for today?",
                             "Remember to commit or push, then check out if you're done."};
const Reminder kCommit{"commit", "Wren — save your work",
                       "Commit or push your work, then take a quick break if you need one."};
const Reminder kCheckin{"checkin", "Wren — school check-in", "Open Tallywren to complete your school check-in."};

// running and focused are the answers to the two probe queries; foregroundCalls counts focus
// queries, so tests can prove a tick decided without asking.
class FakeEditor final : public EditorProbe {
 public:
  bool running = false;
  bool focused = true;
  int foregroundCalls = 0;

  bool codeRunning() override { return running; }
  bool codeForeground() override {
    ++foregroundCalls;
    return focused;
  }
};

// Both the wall and the steady reading must match, so a timer rebuilt from a different clock
// reading fails even when one part agrees.
bool sameInstant(const Instant& a, const Instant& b) { return a.wall == b.wall && a.steady == b.steady; }

// A process on Monday 6 May 2024 at 10:00, started without --background
// (no startup reminder armed), default settings, editor closed.
struct World {
  // NextReminder at now makes the check-in reminder due on the first tick once the editor is in
  // use; the commit timer starts ReminderMinutes ahead; StartupReminderShown true keeps the
  // startup reminder out.
  World() {
    app.cfg = defaultConfig();
    app.statePath = dir / "state.json";
    app.rt.NextReminder = now();
    app.rt.NextCommitReminder = now().plusMinutes(app.cfg.ReminderMinutes);
    app.rt.StartupReminderShown = true;
  }

  Instant now() const { return clock.now(); }
  std::string key() const { return schoolDayKey(now()); }
  void setTime(int day, int hour, int minute, int second = 0) {
    clock.set(localInstant(2024, 5, day, hour, minute, second));
  }

  // No clock step here, so repeated tick() calls see the same instant; nextTick() moves 2 s first,
  // the same step the loop takes between ticks.
  std::optional<Reminder> tick() { return reminderTick(app, now(), editor); }
  std::optional<Reminder> nextTick() {
    clock.advance(seconds(2));
    return tick();
  }

  // As the "checked-in" action does it.
  void checkIn() {
    // A fresh State holds only the school-day key, with every other field empty or default, so an
    // earlier checkout or scheduled-checkout reminder date is dropped.
    app.state = State{key(), "", ""};
    app.rt.NextCommitReminder = now().plusMinutes(app.cfg.ReminderMinutes);
  }
  void armStartupNow() {
    app.rt.StartupReminderAt = now();
    app.rt.StartupReminderShown = false;
  }
  void work() {
    editor.running = true;
    editor.focused = true;
  }

  // Members are built in declaration order, so the Berlin zone is already in force when
  // localInstant builds the clock's starting instant.
  testing::ScopedTimeZone zone{"Europe/Berlin"};
  testing::TempDir dir;
  testing::FakeClock clock{localInstant(2024, 5, 6, 10, 0)};
  App app{clock};
  FakeEditor editor;
};

// Each sets up a world in which exactly that reminder is due.
struct Scenario {
  const char* name;
  std::function<void(World&)> setUp;
  Reminder expected;
};

// The order matters: Condition::outcomes is indexed by position (startup, scheduled checkout,
// editor closed, commit, check-in).
const Scenario kScenarios[] = {
    {"startup", [](World& w) { w.armStartupNow(); }, kStartup},
    {"scheduled checkout",
     [](World& w) {
       // With default settings the day test sees the scheduled checkout from 16:45, so at 16:50 it
       // is due once checked in.
       w.setTime(6, 16, 50);
       w.checkIn();
     },
     kScheduledCheckout},
    {"editor closed",
     [](World& w) {
       w.checkIn();
       // The editor stays not running, so a window seen last tick and missing now reads as the
       // editor closing.
       w.app.rt.HadCodeWindow = true;  // seen at the previous tick, gone now
     },
     kEditorClosed},
    {"commit",
     [](World& w) {
       w.checkIn();
       w.app.rt.NextCommitReminder = w.now();
       w.work();
     },
     kCommit},
    {"check-in", [](World& w) { w.work(); }, kCheckin},
};

// Each reminder moves its timer or sets its flag when shown, so the tick 2 s later must stay
// quiet.
TEST(ReminderTick, EachReminderWithItsText) {
  for (const Scenario& s : kScenarios) {
    World w;
    s.setUp(w);
    EXPECT_EQ(w.tick(), s.expected) << s.name;
    EXPECT_EQ(w.nextTick(), std::nullopt) << s.name << ": shown once";
  }
}

TEST(ReminderTick, WorkRemindersMoveTheirInstantsOnFromTheTick) {
  World w;
  w.work();
  ASSERT_EQ(w.tick(), kCheckin);
  // The check-in reminder repeats 60 minutes after the tick that showed it.
  EXPECT_TRUE(sameInstant(w.app.rt.NextReminder, w.now().plusMinutes(60)));
  // 60 min − 2 s puts the clock 2 s short of the new instant; the next 2 s step lands on it
  // exactly, so the due instant is inclusive.
  w.clock.advance(minutes(60) - seconds(2));
  EXPECT_EQ(w.tick(), std::nullopt);
  EXPECT_EQ(w.nextTick(), kCheckin);

  // Check-in restarts the commit timer; it comes 45 minutes later, which is the default
  // ReminderMinutes, and then moves another 45 minutes on from that tick.
  w.checkIn();
  w.clock.advance(minutes(45));
  ASSERT_EQ(w.tick(), kCommit);
  EXPECT_TRUE(sameInstant(w.app.rt.NextCommitReminder, w.now().plusMinutes(45)));
}

enum class Outcome {
  shown,  // comes in the tick
  held,   // held back, and comes once the condition is lifted
  lost,   // held back for good
};

// endsTheTickEarly marks holds under which the tick must return before asking the editor's focus.
struct Condition {
  const char* name;
  std::function<void(World&)> apply;
  std::function<void(World&)> lift;
  bool endsTheTickEarly;
  Outcome outcomes[5];  // for kScenarios in their order
};

TEST(ReminderTick, ConditionsHoldBackReminders) {
  using enum Outcome;
  // Reading a row: under a pause the startup reminder is used up unseen, the scheduled checkout
  // still comes, an editor closing passes unnoticed, and the commit and check-in reminders wait
  // until the pause ends.
  const Condition conditions[] = {
      {"paused", [](World& w) { w.app.rt.Paused = true; }, [](World& w) { w.app.rt.Paused = false; }, true,
       {lost, shown, lost, held, held}},
      {"checked out", [](World& w) { w.app.state.CheckoutDate = w.key(); },
       [](World& w) { w.app.state.CheckoutDate = ""; }, true, {lost, held, lost, held, held}},
      {"on a break", [](World& w) { w.app.rt.BreakUntil = w.now().plusMinutes(10); },
       [](World& w) { w.app.rt.BreakUntil.reset(); }, true, {shown, shown, lost, held, held}},
      {"outside the schedule", [](World& w) { w.app.cfg.ScheduleEnabled = true; },  // every row disabled
       [](World& w) { w.app.cfg.ScheduleEnabled = false; }, true, {shown, shown, lost, held, held}},
      {"editor not focused", [](World& w) { w.editor.focused = false; }, [](World& w) { w.editor.focused = true; },
       false, {shown, shown, shown, held, held}},
  };
  for (const Condition& c : conditions) {
    for (size_t i = 0; i < std::size(kScenarios); ++i) {
      const Scenario& s = kScenarios[i];
      SCOPED_TRACE(std::string(c.name) + ", " + s.name);
      World w;
      s.setUp(w);
      c.apply(w);
      // The snapshot shows that a held or lost reminder leaves both timers where they were, which
      // is why a held one is due on the very next tick after the lift.
      Runtime before = w.app.rt;
      std::optional<Reminder> first = w.tick();
      if (c.outcomes[i] == shown) {
        EXPECT_EQ(first, s.expected);
        continue;
      }
      EXPECT_EQ(first, std::nullopt);
      EXPECT_TRUE(sameInstant(w.app.rt.NextReminder, before.NextReminder));
      EXPECT_TRUE(sameInstant(w.app.rt.NextCommitReminder, before.NextCommitReminder));
      if (c.endsTheTickEarly) {
        EXPECT_EQ(w.editor.foregroundCalls, 0);
      }
      c.lift(w);
      // A held reminder must come on the first tick after the lift; a lost one must not come back
      // at all.
      EXPECT_EQ(w.nextTick(), c.outcomes[i] == held ? std::optional(s.expected) : std::nullopt);
    }
  }
}

// Armed 120 s ahead: the 59 ticks reach 118 s, and the 60th lands at 120 s exactly. After that the
// flag is set, so even 30 hours later it stays quiet.
TEST(ReminderTick, StartupComesOnceAtItsInstant) {
  World w;
  w.app.rt.StartupReminderAt = w.now().plusMinutes(2);
  w.app.rt.StartupReminderShown = false;
  for (int i = 0; i < 59; ++i) EXPECT_EQ(w.nextTick(), std::nullopt);
  EXPECT_EQ(w.nextTick(), kStartup);  // exactly at its instant
  w.clock.advance(hours(30));
  EXPECT_EQ(w.tick(), std::nullopt);
}

// The switched-off setting leaves the startup reminder armed rather than using it up, so it still
// comes an hour later once the setting is on again.
TEST(ReminderTick, StartupWaitsWhileSwitchedOff) {
  World w;
  w.armStartupNow();
  w.app.cfg.StartupReminderEnabled = false;
  EXPECT_EQ(w.tick(), std::nullopt);
  EXPECT_FALSE(w.app.rt.StartupReminderShown);
  w.clock.advance(hours(1));
  w.app.cfg.StartupReminderEnabled = true;
  EXPECT_EQ(w.tick(), kStartup);
}

// Already checked in, the startup reminder is marked shown without appearing, and the same tick
// goes on to the scheduled checkout.
TEST(ReminderTick, StartupAfterCheckInIsUsedUpAndTheDueCheckoutComes) {
  World w;
  w.setTime(6, 16, 50);
  w.checkIn();
  w.armStartupNow();
  EXPECT_EQ(w.tick(), kScheduledCheckout);
  EXPECT_TRUE(w.app.rt.StartupReminderShown);
}

// The startup reminder is chosen without asking the focus; the check-in reminder, still due,
// follows one tick later.
TEST(ReminderTick, StartupBeforeCheckInReminder) {
  World w;
  w.armStartupNow();
  w.work();
  EXPECT_EQ(w.tick(), kStartup);
  EXPECT_EQ(w.editor.foregroundCalls, 0);
  EXPECT_EQ(w.nextTick(), kCheckin);
  EXPECT_EQ(w.nextTick(), std::nullopt);
}

// With both due, the scheduled checkout wins without a focus query, and the commit reminder waits
// exactly one tick.
TEST(ReminderTick, ScheduledCheckoutBeforeCommit) {
  World w;
  w.setTime(6, 16, 45);
  w.checkIn();
  w.app.rt.NextCommitReminder = w.now();
  w.work();
  EXPECT_EQ(w.tick(), kScheduledCheckout);
  EXPECT_EQ(w.editor.foregroundCalls, 0);
  EXPECT_EQ(w.nextTick(), kCommit);
  EXPECT_EQ(w.nextTick(), std::nullopt);
}

// At 16:44:58 nothing is due. The editor then closes, and the 16:45:00 tick shows only the
// scheduled checkout. That tick also takes in the closing, so no "finished for today" comes after
// it.
TEST(ReminderTick, ScheduledCheckoutSwallowsTheClosingInItsTick) {
  World w;
  w.setTime(6, 16, 44, 58);
  w.checkIn();
  w.work();
  EXPECT_EQ(w.tick(), std::nullopt);
  w.editor.running = false;
  EXPECT_EQ(w.nextTick(), kScheduledCheckout);
  EXPECT_EQ(w.nextTick(), std::nullopt);
}

// The reminder's date is written to the state file, which keeps it to once per school day.
TEST(ReminderTick, ScheduledCheckoutIsStoredAndComesOncePerDay) {
  World w;
  w.setTime(6, 20, 0);
  w.checkIn();  // after the finish time: due at the next tick
  EXPECT_EQ(w.nextTick(), kScheduledCheckout);
  State stored;
  ASSERT_TRUE(readJSON(w.app.statePath, stored).has_value());
  EXPECT_EQ(stored.ScheduledCheckoutReminderDate, "2024-05-06");
  EXPECT_EQ(w.nextTick(), std::nullopt);

  // With the parent directory missing the save fails, yet the in-memory date is still set, so the
  // reminder stays at once per day.
  w.app.statePath = w.dir / "missing/state.json";  // a failed save changes nothing
  w.checkIn();
  EXPECT_EQ(w.nextTick(), kScheduledCheckout);
  EXPECT_EQ(w.app.state.ScheduledCheckoutReminderDate, "2024-05-06");
  EXPECT_EQ(w.nextTick(), std::nullopt);
}

TEST(ReminderTick, EditorIsWatchedAlsoOnHeldTicks) {
  // A closing counts against the editor seen at the previous tick, even one
  // that the pause ended early.
  World w;
  w.checkIn();
  w.app.rt.Paused = true;
  w.work();
  EXPECT_EQ(w.tick(), std::nullopt);
  w.app.rt.Paused = false;
  w.editor.running = false;
  EXPECT_EQ(w.nextTick(), kEditorClosed);
}

// work() makes the editor running and focused; each case takes away one thing a work reminder
// needs. Only the last one reaches the point where the focus answer decides.
TEST(ReminderTick, QuietWhileWorking) {
  struct Case {
    const char* name;
    std::function<void(World&)> setUp;
    int foregroundCalls;
  };
  const Case cases[] = {
      {"checked in, commit not yet due", [](World& w) { w.checkIn(); }, 0},
      {"check-in not yet due", [](World& w) { w.app.rt.NextReminder = w.now().plusMinutes(1); }, 0},
      {"smart reminder off", [](World& w) { w.app.cfg.SmartReminderEnabled = false; }, 0},
      {"editor not running", [](World& w) { w.editor.running = false; }, 0},
      {"editor in the background, commit due",
       [](World& w) {
         w.checkIn();
         w.app.rt.NextCommitReminder = w.now();
         w.editor.focused = false;
       },
       1},
  };
  for (const Case& c : cases) {
    World w;
    w.work();
    c.setUp(w);
    EXPECT_EQ(w.tick(), std::nullopt) << c.name;
    EXPECT_EQ(w.editor.foregroundCalls, c.foregroundCalls) << c.name;
  }
}

// What a tick decided, and the timers and flags it left.
struct TickResult {
  std::optional<Reminder> chosen;
  Runtime rt;
  State state;
  int focusAsked;
};

// Only the chosen reminder, the state and the runtime fields a tick is expected to change are
// compared.
bool sameResult(const TickResult& a, const TickResult& b) {
  return a.chosen == b.chosen && a.state == b.state && sameInstant(a.rt.NextReminder, b.rt.NextReminder) &&
         sameInstant(a.rt.NextCommitReminder, b.rt.NextCommitReminder) && a.rt.HadCodeWindow == b.rt.HadCodeWindow &&
         a.rt.StartupReminderShown == b.rt.StartupReminderShown;
}

// Every combination of what decides a tick, each run once with the editor
// focused and once not. The focus is asked exactly when its answer changes
// what the tick does; so a tick that does not ask does what it would have
// done after asking, whatever the answer.
TEST(ReminderTick, AsksForTheFocusExactlyWhenTheAnswerDecides) {
  using SetUp = std::function<void(World&)>;
  // 3 earlier setups × 64 flag sets × 5 holds = 960 combinations, each run focused and not.
  const SetUp earlier[] = {
      [](World&) {},
      [](World& w) { w.armStartupNow(); },
      [](World& w) { w.setTime(6, 16, 50); },  // the scheduled checkout is due once checked in
  };
  const SetUp flags[] = {
      [](World& w) { w.checkIn(); },
      [](World& w) { w.app.rt.NextCommitReminder = w.now(); },
      [](World& w) { w.app.rt.NextReminder = w.now().plusMinutes(1); },
      [](World& w) { w.app.cfg.SmartReminderEnabled = false; },
      [](World& w) { w.editor.running = true; },
      [](World& w) { w.app.rt.HadCodeWindow = true; },
  };
  const SetUp holds[] = {
      [](World&) {},
      [](World& w) { w.app.rt.Paused = true; },
      [](World& w) { w.app.state.CheckoutDate = w.key(); },
      [](World& w) { w.app.rt.BreakUntil = w.now().plusMinutes(10); },
      [](World& w) { w.app.cfg.ScheduleEnabled = true; },
  };
  auto run = [&](const SetUp& first, unsigned set, const SetUp& hold, bool focused) {
    World w;
    w.app.statePath = w.dir / "missing/state.json";  // no disk writes for a thousand ticks
    first(w);
    for (size_t i = 0; i < std::size(flags); ++i)
      if (set & (1u << i)) flags[i](w);
    // The hold goes last, so a checkout date survives; the check-in flag replaces the whole State
    // and would wipe it.
    hold(w);
    w.editor.focused = focused;
    std::optional<Reminder> chosen = w.tick();
    return TickResult{chosen, w.app.rt, w.app.state, w.editor.foregroundCalls};
  };

  int asked = 0;
  int notAsked = 0;
  for (size_t e = 0; e < std::size(earlier); ++e) {
    for (unsigned set = 0; set < (1u << std::size(flags)); ++set) {
      for (size_t h = 0; h < std::size(holds); ++h) {
        SCOPED_TRACE("earlier " + std::to_string(e) + ", flags " + std::to_string(set) + ", hold " +
                     std::to_string(h));
        TickResult focused = run(earlier[e], set, holds[h], true);
        TickResult away = run(earlier[e], set, holds[h], false);
        ASSERT_LE(focused.focusAsked, 1);
        // The number of queries may not depend on the answer, since the tick cannot know the
        // answer before asking.
        EXPECT_EQ(focused.focusAsked, away.focusAsked);
        if (focused.focusAsked == 0) {
          ++notAsked;
          EXPECT_TRUE(sameResult(focused, away));
          continue;
        }
        ++asked;
        // When asked, the focused run gets a work reminder and the unfocused one gets nothing and
        // leaves other timers or flags.
        EXPECT_TRUE(focused.chosen == kCommit || focused.chosen == kCheckin);
        EXPECT_EQ(away.chosen, std::nullopt);
        EXPECT_FALSE(sameResult(focused, away));
      }
    }
  }
  // Both paths must have been taken at least once, or the loop proved nothing.
  EXPECT_GT(asked, 0);
  EXPECT_GT(notAsked, 0);
}

// The focus query through a real probe over a made-up process table, with
// a stub xdotool that records being started.
TEST(ReminderTick, TickWithNothingDueStartsNoProcess) {
  // A process table where pid 20 is the editor. The stub xdotool on the front of PATH records each
  // run.
  testing::FakeProc proc;
  proc.add("1", "init\n");
  proc.add("20", "code\n");
  testing::StubTools tools({"xdotool"});
  testing::ScopedEnv path("PATH", (tools.bin() + ":/usr/bin:/bin").c_str());
  World w;
  ProcEditorProbe probe(w.clock, proc.root());
  w.checkIn();
  for (int tick = 0; tick < 5; ++tick) {
    w.clock.advance(seconds(2));
    EXPECT_EQ(reminderTick(w.app, w.now(), probe), std::nullopt);
  }
  // With the commit reminder not due, five ticks pass without launching the focus query.
  EXPECT_TRUE(tools.calls("xdotool").empty());

  // Once the commit reminder is due, the answer matters. The stub names no
  // window, so the running editor counts as focused.
  w.app.rt.NextCommitReminder = w.now();
  EXPECT_EQ(reminderTick(w.app, w.now(), probe), kCommit);
  // One run with both xdotool commands in a single argument list answers the focus query.
  EXPECT_EQ(tools.calls("xdotool"), (std::vector<std::vector<std::string>>{{"getactivewindow", "getwindowpid"}}));
}

TEST(ReminderTick, BreakEndsAtItsInstant) {
  struct Case {
    nanoseconds breakLeft;
    bool commitShown;
  };
  // With 1 ns of break left the reminder is still held. With 0 or less it comes, so the break ends
  // inclusively at its instant.
  const Case cases[] = {{nanoseconds(1), false}, {nanoseconds(0), true}, {-seconds(1), true}};
  for (const Case& c : cases) {
    World w;
    w.checkIn();
    w.app.rt.NextCommitReminder = w.now();
    w.work();
    Instant end = w.now();
    // Only the steady part is shifted, since the steady clock decides when the break ends.
    end.steady += c.breakLeft;
    w.app.rt.BreakUntil = end;
    EXPECT_EQ(w.tick(), c.commitShown ? std::optional(kCommit) : std::nullopt) << c.breakLeft.count() << " ns left";
  }
}

// At 03:59:58 Tuesday the school day is still Monday's, so the check-in holds and the commit
// reminder comes. At 04:00:00 it is Tuesday's, the check-in no longer counts, and the check-in
// reminder wins over the commit reminder that is also due.
TEST(ReminderTick, SchoolDayChangesAtFourInTheMorning) {
  World w;
  w.app.state.DoneDate = "2024-05-06";
  w.setTime(7, 3, 59, 58);
  w.app.rt.NextReminder = w.now();
  w.app.rt.NextCommitReminder = w.now();
  w.work();
  EXPECT_EQ(w.tick(), kCommit);
  w.app.rt.NextCommitReminder = w.now();
  EXPECT_EQ(w.nextTick(), kCheckin);  // 04:00: the check-in belongs to yesterday
}

// Each set changes wall and steady time apart. Only the steady part moves the commit timer or the
// break, forwards or back.
TEST(ReminderTick, SteadyClockDecidesWhenWallClockJumps) {
  World w;
  w.checkIn();  // commit due 45 minutes on
  w.work();
  Instant start = w.now();
  w.clock.set({start.wall + hours(3), start.steady + seconds(2)});
  EXPECT_EQ(w.tick(), std::nullopt) << "not brought forward";
  w.clock.set({start.wall - hours(2) + minutes(45), start.steady + minutes(45)});
  EXPECT_EQ(w.tick(), kCommit) << "not held back";

  w.app.rt.NextCommitReminder = w.now();
  w.app.rt.BreakUntil = w.now().plusMinutes(10);
  Instant breakStart = w.now();
  w.clock.set({breakStart.wall + hours(1), breakStart.steady + seconds(2)});
  EXPECT_EQ(w.tick(), std::nullopt) << "break not cut short";
  w.clock.set({breakStart.wall - hours(1), breakStart.steady + minutes(10)});
  EXPECT_EQ(w.tick(), kCommit) << "break not stretched";
}

// Formats the local wall time as hh:mm:ss; 16 bytes hold the eight characters and the terminator.
std::string describe(const Instant& at, const Reminder& reminder) {
  LocalTime t = toLocalTime(at.wall);
  char clock[16];
  std::snprintf(clock, sizeof clock, "%02d:%02d:%02d", t.hour, t.minute, t.second);
  return std::string(clock) + " " + reminder.mode + " " + reminder.title;
}

// Replays a school day from 08:00. Startup comes at 08:02. Check-in at 09:00 puts commits every 45
// min: 09:45, 10:30, 11:15. The 12:00 closing gives "finished for today". The overdue commit comes
// when work resumes at 13:00, then every 45 min. At 16:45 the scheduled checkout comes first and
// the commit follows at 16:45:02. The 17:00 closing and the 17:05 checkout end the reminders.
TEST(ReminderDay, TwentyFourHoursTickByTick) {
  World w;
  w.setTime(6, 8, 0);
  // Started with --background at 08:00, as start-up leaves the timers.
  w.app.rt = Runtime{};
  w.app.rt.NextReminder = w.now();
  w.app.rt.NextCommitReminder = w.now().plusMinutes(w.app.cfg.ReminderMinutes);
  armStartupReminder(w.app, StartMode::background, w.now());

  struct Event {
    int hour, minute;
    std::function<void()> act;
  };
  const Event script[] = {
      {8, 30, [&] { w.work(); }},
      {9, 0, [&] { w.checkIn(); }},
      {12, 0, [&] { w.editor.running = false; }},
      {13, 0, [&] { w.work(); }},
      {17, 0, [&] { w.editor.running = false; }},
      {17, 5, [&] { w.app.state.CheckoutDate = w.key(); }},
  };
  const Event* next = std::begin(script);
  Instant start = w.now();
  std::vector<std::string> seen;
  // 43,200 ticks 2 s apart cover 08:00:02 to 08:00:00 the next day.
  for (int tick = 1; tick <= 24 * 60 * 60 / 2; ++tick) {
    w.clock.set(start.plusSeconds(2 * tick));
    // Events run before that tick's check, so the editor starting at 08:30 gets its check-in
    // reminder in that same tick.
    for (; next != std::end(script) && hasCome(localInstant(2024, 5, 6, next->hour, next->minute), w.now()); ++next)
      next->act();
    if (std::optional<Reminder> shown = w.tick()) seen.push_back(describe(w.now(), *shown));
  }

  const std::vector<std::string> expected = {
      "08:02:00 startup Wren — don't forget to check in",
      "08:30:00 checkin Wren — school check-in",
      "09:45:00 commit Wren — save your work",
      "10:30:00 commit Wren — save your work",
      "11:15:00 commit Wren — save your work",
      "12:00:00 checkout Wren — finished for today?",
      "13:00:00 commit Wren — save your work",
      "13:45:00 commit Wren — save your work",
      "14:30:00 commit Wren — save your work",
      "15:15:00 commit Wren — save your work",
      "16:00:00 commit Wren — save your work",
      "16:45:00 checkout Wren — time to check out?",
      "16:45:02 commit Wren — save your work",
      "17:00:00 checkout Wren — finished for today?",
  };
  EXPECT_EQ(seen, expected);
}

}  // namespace
}  // namespace tallywren
