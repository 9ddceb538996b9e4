#include "support/test_app.h"

#include <filesystem>

namespace tallywren::testing {

std::unique_ptr<App> testApp(const TempDir& root, const Clock& clock) {
  auto app = std::make_unique<App>(clock);
  app->dataDir = root / "config/tallywren";
  std::filesystem::create_directories(app->dataDir);
  app->configPath = app->dataDir + "/settings.json";
  app->statePath = app->dataDir + "/state.json";
  app->portPath = app->dataDir + "/port";
  app->exePath = "/usr/bin/tallywren";
  app->cfg = defaultConfig();
  Instant now = clock.now();
  app->rt.NextReminder = now;
  app->rt.NextCommitReminder = now.plusMinutes(app->cfg.ReminderMinutes);
  return app;
}

}  // namespace tallywren::testing
