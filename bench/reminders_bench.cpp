// What one reminder tick costs, next to the least that scanning the process
// table can cost (the floor) and to starting pgrep.
#include <fcntl.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <string>

#include "comm_floor.h"
#include "model/app.h"
#include "model/config.h"
#include "model/school_day.h"
#include "reminders/editor_probe.h"
#include "reminders/reminder_tick.h"

extern char** environ;

namespace tallywren {
namespace {

// A made-up process table of `count` processes, the editor (if any) last in
// name order; removed at exit.
class FakeProcTable {
 public:
  FakeProcTable(int count, bool withEditor) {
    std::string pattern = (std::filesystem::temp_directory_path() / "tallywren-bench-XXXXXX").string();
    if (::mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
    root_ = pattern;
    const char* names[] = {"bash\n", "kworker/0:1\n", "systemd\n", "firefox\n", "code-oss\n", "Xorg\n"};
    for (int pid = 1; pid <= count; ++pid) add(std::to_string(pid), names[pid % std::size(names)]);
    add(".hidden", "code\n");
    if (withEditor) add("99999", "code\n");
  }
  ~FakeProcTable() { std::filesystem::remove_all(root_); }
  const std::string& root() const { return root_; }

 private:
  void add(const std::string& pid, const char* comm) {
    std::filesystem::create_directory(root_ + "/" + pid);
    std::ofstream(root_ + "/" + pid + "/comm") << comm;
  }

  std::string root_;
};

const FakeProcTable& tableWithoutEditor() {
  static const FakeProcTable table(5000, false);
  return table;
}

const FakeProcTable& tableWithEditor() {
  static const FakeProcTable table(5000, true);
  return table;
}

void BM_Floor(benchmark::State& state, const std::string& root) {
  for (auto _ : state) benchmark::DoNotOptimize(readEveryComm(root));
}

void BM_CodeRunning(benchmark::State& state, const std::string& root) {
  SystemClock clock;
  ProcEditorProbe probe(clock, root);
  if (probe.codeRunning()) state.SkipWithError("an editor runs in this table");
  for (auto _ : state) benchmark::DoNotOptimize(probe.codeRunning());
}

// An App as the loop sees it, at the current time.
struct TickSetup {
  SystemClock clock;
  App app{clock};

  TickSetup() {
    app.cfg = defaultConfig();
    app.cfg.CheckoutReminderEnabled = false;
    Instant now = clock.now();
    app.rt.StartupReminderShown = true;
    app.rt.NextReminder = now.plusMinutes(24 * 60);
    app.rt.NextCommitReminder = now.plusMinutes(24 * 60);
  }

  // As the loop does: lock, read the clock, tick.
  std::optional<Reminder> tick(EditorProbe& editor) {
    std::lock_guard lock(app.mu);
    return reminderTick(app, app.clock.now(), editor);
  }
};

void BM_TickWithoutEditor(benchmark::State& state) {
  TickSetup setup;
  ProcEditorProbe probe(setup.clock);
  if (probe.codeRunning()) state.SkipWithError("an editor runs on this machine");
  for (auto _ : state) benchmark::DoNotOptimize(setup.tick(probe));
  // Ticks that found one took the short way.
  if (probe.codeRunning()) state.SkipWithError("an editor ran on this machine meanwhile");
}

// A stub xdotool that names the table's editor as the owner of the focused
// window; the folder to put first on PATH.
std::string focusStubFolder() {
  std::string bin = tableWithEditor().root() + "/.bin";
  std::filesystem::create_directories(bin);
  std::ofstream(bin + "/xdotool") << "#!/bin/sh\necho 99999\n";
  ::chmod((bin + "/xdotool").c_str(), 0755);
  return bin;
}

enum class Due { nothing, commit };

// Checked in, an editor in the table and xdotool on PATH; with the commit
// reminder due, every tick asks for the focus and shows it.
void tickWithEditor(benchmark::State& state, Due due) {
  std::string oldPath = std::getenv("PATH") ? std::getenv("PATH") : "/usr/bin:/bin";
  ::setenv("PATH", (focusStubFolder() + ":" + oldPath).c_str(), 1);
  TickSetup setup;
  setup.app.state.DoneDate = schoolDayKey(setup.clock.now());
  ProcEditorProbe probe(setup.clock, tableWithEditor().root());
  if (!probe.codeRunning()) state.SkipWithError("no editor in the table");
  for (auto _ : state) {
    if (due == Due::commit) setup.app.rt.NextCommitReminder = setup.clock.now();
    benchmark::DoNotOptimize(setup.tick(probe));
  }
  ::setenv("PATH", oldPath.c_str(), 1);
}

// The state of a whole working day: nothing due, so no focus query.
void BM_TickWithEditor(benchmark::State& state) { tickWithEditor(state, Due::nothing); }

// A tick on which the commit reminder is due: the focus query runs.
void BM_TickWithEditorFocusQuery(benchmark::State& state) { tickWithEditor(state, Due::commit); }

// A clock that the benchmark moves by hand.
class SteppedClock final : public Clock {
 public:
  Instant now() const override { return now_; }
  void advance(std::chrono::seconds by) { now_ = now_.plusSeconds(by.count()); }

 private:
  Instant now_ = SystemClock().now();
};

long rssKiB() {
  std::ifstream status("/proc/self/status");
  for (std::string line; std::getline(status, line);)
    if (line.starts_with("VmRSS:")) return std::stol(line.substr(6));
  return 0;
}

// A whole day of ticks, the editor opened and closed every hour; reports how
// much the resident memory grew over the day.
void BM_DayOfTicks(benchmark::State& state) {
  static const FakeProcTable withEditor(100, true);
  static const FakeProcTable withoutEditor(100, false);
  SteppedClock clock;
  App app(clock);
  app.cfg = defaultConfig();
  app.statePath = withoutEditor.root() + "/state.json";
  app.rt.StartupReminderShown = true;
  app.rt.NextReminder = clock.now();
  app.rt.NextCommitReminder = clock.now().plusMinutes(app.cfg.ReminderMinutes);
  ProcEditorProbe editorOpen(clock, withEditor.root());
  ProcEditorProbe editorClosed(clock, withoutEditor.root());
  constexpr int kTicksPerHour = 1800;
  long before = rssKiB();
  int shown = 0;
  for (auto _ : state) {
    for (int tick = 0; tick < 24 * kTicksPerHour; ++tick) {
      clock.advance(std::chrono::seconds(2));
      std::lock_guard lock(app.mu);
      EditorProbe& editor = (tick / kTicksPerHour) % 2 == 0 ? editorOpen : editorClosed;
      shown += reminderTick(app, clock.now(), editor).has_value();
    }
  }
  state.counters["reminders"] = shown;
  state.counters["rss_growth_kib"] = static_cast<double>(rssKiB() - before);
}

void BM_PgrepCode(benchmark::State& state) {
  posix_spawn_file_actions_t actions;
  ::posix_spawn_file_actions_init(&actions);
  ::posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
  char name[] = "pgrep";
  char exact[] = "-x";
  char code[] = "code";
  char* argv[] = {name, exact, code, nullptr};
  for (auto _ : state) {
    pid_t pid = -1;
    if (::posix_spawnp(&pid, "pgrep", &actions, nullptr, argv, environ) != 0) {
      state.SkipWithError("pgrep could not be started");
      break;
    }
    int status = 0;
    ::waitpid(pid, &status, 0);
    benchmark::DoNotOptimize(status);
  }
  ::posix_spawn_file_actions_destroy(&actions);
}

BENCHMARK_CAPTURE(BM_Floor, proc, std::string("/proc"));
BENCHMARK(BM_TickWithoutEditor);
BENCHMARK_CAPTURE(BM_CodeRunning, proc, std::string("/proc"));
BENCHMARK(BM_TickWithEditor);
BENCHMARK(BM_TickWithEditorFocusQuery);
BENCHMARK_CAPTURE(BM_Floor, fake5000, tableWithoutEditor().root());
BENCHMARK_CAPTURE(BM_CodeRunning, fake5000, tableWithoutEditor().root());
BENCHMARK(BM_PgrepCode);
BENCHMARK(BM_DayOfTicks)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace tallywren

BENCHMARK_MAIN();
