/*
 * Builds the App record for start-up. It finds the running program's path, creates the data
 * folder, then fills the settings, state and reminder timers from the files and the clock. newApp
 * must run before any second thread exists, since it sets the path fields that are later read
 * without the lock.
 */
#include "app/new_app.h"

#include <unistd.h>

#include <filesystem>

#include "model/load_repairs.h"
#include "model/record_file.h"
#include "os/file.h"

namespace tallywren {

std::string currentExecutablePath() {
  char buffer[4096];
  ssize_t length = ::readlink("/proc/self/exe", buffer, sizeof buffer);
  // A length that fills the buffer may be cut short, so it is treated as unreadable and gives an
  // empty path, as a readlink failure does.
  if (length <= 0 || static_cast<size_t>(length) >= sizeof buffer) return {};
  std::string path(buffer, static_cast<size_t>(length));
  constexpr std::string_view kDeleted = " (deleted)";
  // Linux appends " (deleted)" to this link when the program file has been removed or replaced;
  // stripping it gives back a file path.
  if (path.ends_with(kDeleted)) path.resize(path.size() - kDeleted.size());
  return std::filesystem::path(path).lexically_normal().string();
}

std::expected<std::unique_ptr<App>, std::string> newApp(const std::string& dataDir, const Clock& clock) {
  if (auto made = makeDirectories(dataDir, 0700); !made) return std::unexpected(made.error());

  auto app = std::make_unique<App>(clock);
  app->dataDir = dataDir;
  std::filesystem::path dir(dataDir);
  app->configPath = (dir / "settings.json").string();
  app->statePath = (dir / "state.json").string();
  app->portPath = (dir / "port").string();

  {
    // Nothing else sees the record yet, but its records are written under their lock all the same.
    MutexLock records(app->mu);
    app->cfg = defaultConfig();
    (void)readJSON(app->configPath, app->cfg);
    (void)readJSON(app->statePath, app->state);
    // Repair comes after both reads, so it works on the settings as loaded.
    repairLoadedConfig(app->cfg);
    Instant loaded = clock.now();
    app->rt.NextReminder = loaded;
    // The commit reminder waits the repaired ReminderMinutes from load, while the other reminder
    // is due at once.
    app->rt.NextCommitReminder = loaded.plusMinutes(app->cfg.ReminderMinutes);
  }
  return app;
}

}  // namespace tallywren
