#include "app/startup.h"

#include <unistd.h>

#include <cstdio>
#include <iostream>
#include <thread>

#include "app/command_line.h"
#include "app/config_home.h"
#include "app/instance_lock.h"
#include "app/new_app.h"
#include "app/port_file.h"
#include "app/show_reminder.h"
#include "build_settings.h"
#include "desktop/autostart.h"
#include "desktop/launchers.h"
#include "model/page_address.h"
#include "os/file.h"
#include "os/unique_fd.h"
#include "reminders/editor_probe.h"
#include "reminders/reminder_loop.h"
#include "reminders/startup_reminder.h"
#include "web/http_server.h"

namespace tallywren {
namespace {

int switchAutostart(const App& app, Autostart wanted) {
  if (auto switched = setAutostart(app.dataDir, app.exePath, wanted); !switched) {
    std::cerr << switched.error() << "\n";
    return 1;
  }
  std::cout << (wanted == Autostart::on ? "Tallywren startup enabled." : "Tallywren startup disabled.") << "\n";
  return 0;
}

// Holding `mu` keeps the process from ending in the middle of a save made by
// a request or a reminder tick. Other threads are left running, so the
// process ends with _exit instead of returning through destructors.
[[noreturn]] void orderlyStop(App& app, UniqueFd lock) ACQUIRE(app.mu) {
  app.mu.lock();
  ::unlink(app.portPath.c_str());
  lock.reset();
  std::fflush(nullptr);
  ::_exit(0);
}

}  // namespace

int runTallywren(std::span<const std::string> args) {
  FirstScan scan = scanFirst(args);
  if (scan.request == Request::help) {
    printHelp(std::cout);
    return 0;
  }
  if (scan.request == Request::version) {
    std::cout << build::kVersion << "\n";
    return 0;
  }

  static const SystemClock clock;
  auto folder = configHome();
  auto built = folder ? newApp(*folder, clock) : std::unexpected(folder.error());
  if (!built) {
    std::cerr << "Tallywren: " << built.error() << "\n";
    return 1;
  }
  App& app = **built;
  app.exePath = currentExecutablePath();

  if (std::optional<Autostart> wanted = scanAutostartSwitch(args)) return switchAutostart(app, *wanted);

  bool openPage;
  {
    // No other thread exists yet, but the records are read under their lock all the same.
    MutexLock records(app.mu);
    armStartupReminder(app, scan.mode, clock.now());
    openPage = !(scan.mode == StartMode::background && app.cfg.BackgroundEnabled);
  }

  auto lock = acquireLock(app.dataDir + "/instance.lock");
  if (!lock) {
    if (scan.mode == StartMode::withPage) openExisting(app.dataDir);
    return 0;
  }

  // Only the holder of the lock saves, so any temp file there is a dead one's.
  for (const std::string* path : {&app.configPath, &app.statePath, &app.portPath}) removeLeftoverTempFiles(*path);

  auto server = HttpServer::listen(app);
  if (!server) {
    std::cerr << server.error() << "\n";
    return 1;
  }
  app.server = *server;
  writePortFile(app.portPath, app.server->port());
  std::jthread reminders([&app](std::stop_token stop) {
    ProcEditorProbe editor(app.clock);
    std::uint16_t port = app.server->port();
    reminderLoop(app, editor, [port](const Reminder& r) { showReminder(port, r); }, sleepUntil, stop);
  });
  (*server)->serve();

  if (openPage) (void)openBrowser(uiURL(app.server->port(), ""));

  app.done.wait();
  orderlyStop(app, std::move(*lock));
}

}  // namespace tallywren
