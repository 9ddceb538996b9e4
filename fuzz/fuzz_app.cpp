/*
 * Gives the fuzz targets one process-wide application record over a scratch folder and a clock
 * that never moves, plus the helpers they share. fuzzApp builds the record inside the scratch
 * folder on first call, after narrowing PATH and fixing the time zone, and resetApp, called again
 * before each input, clears settings, day record and timers and unlinks the three files.
 */
#include "fuzz_app.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>

#include "app/new_app.h"
#include "desktop/autostart.h"
#include "model/config.h"

namespace tallywren::fuzz {
namespace {

// 2024-05-06 10:00 UTC, a Monday morning inside a school day.
class FixedClock final : public Clock {
 public:
  Instant now() const override {
    auto wall = std::chrono::system_clock::time_point(std::chrono::seconds(1714989600));
    // The steady part is fixed too, so every call returns the same instant and no timer falls due
    // as time passes.
    return {wall, std::chrono::steady_clock::time_point(std::chrono::hours(1000))};
  }
};

std::string makeScratchFolder() {
  std::string parent = exists("/dev/shm") ? "/dev/shm" : std::filesystem::temp_directory_path().string();
  std::string pattern = parent + "/tallywren-fuzz-XXXXXX";
  // mkdtemp fills in the Xs of pattern in place, so pattern then names the folder it made.
  require(::mkdtemp(pattern.data()) != nullptr, "cannot make a scratch folder");
  return pattern;
}

void removeScratchFolder() {
  std::error_code ignored;
  std::filesystem::remove_all(scratchFolder(), ignored);
}

}  // namespace

const std::string& scratchFolder() {
  // Never destroyed, so that it is still there when the exit handler runs.
  static const std::string& folder = []() -> const std::string& {
    auto* made = new std::string(makeScratchFolder());
    std::atexit(removeScratchFolder);
    return *made;
  }();
  return folder;
}

App& fuzzApp() {
  // Never destroyed: server threads may still use it while the process exits.
  static App& app = []() -> App& {
    static const FixedClock clock;
    std::string root = scratchFolder();
    std::filesystem::create_directories(root + "/bin");
    ::setenv("PATH", (root + "/bin").c_str(), 1);
    ::setenv("TZ", "UTC", 1);
    ::tzset();
    auto built = newApp(root + "/config/tallywren", clock);
    require(built.has_value(), "cannot make the application record");
    // The record is released from its owner and is never deleted.
    App* made = built->release();
    made->exePath = "/usr/bin/tallywren";
    resetApp(*made);
    return *made;
  }();
  return app;
}

void resetApp(App& app) {
  app.cfg = defaultConfig();
  app.state = State{};
  app.rt = Runtime{};
  Instant now = app.clock.now();
  app.rt.NextReminder = now;
  app.rt.NextCommitReminder = now.plusMinutes(app.cfg.ReminderMinutes);
  // Unlink results are ignored, so a file that was never written causes no problem.
  for (const std::string& path : {app.configPath, app.statePath, autostartPath(app.dataDir)}) ::unlink(path.c_str());
}

std::string withPort(std::string_view input, std::uint16_t port) {
  std::string digits = std::to_string(port);
  std::string out;
  // Example: "a PORT b" with port 8080 finds PORT at 2, appends "a " and "8080", then drops six
  // characters to leave " b", which the final append adds, giving "a 8080 b".
  for (size_t at; (at = input.find("PORT")) != std::string_view::npos; input.remove_prefix(at + 4)) {
    out.append(input.substr(0, at));
    out.append(digits);
  }
  out.append(input);
  return out;
}

bool knownStatus(unsigned status) {
  for (unsigned known : {100u, 200u, 400u, 403u, 404u, 405u, 431u})
    if (status == known) return true;
  return false;
}

bool exists(const std::string& path) {
  struct stat info {};
  return ::stat(path.c_str(), &info) == 0;
}

void require(bool holds, const char* what) {
  if (holds) return;
  std::fprintf(stderr, "fuzz check failed: %s\n", what);
  std::abort();
}

}  // namespace tallywren::fuzz
