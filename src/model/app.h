// The application record: everything the process knows, shared by start-up,
// the HTTP handlers and the reminder loop.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "model/config.h"
#include "model/instant.h"
#include "model/runtime.h"
#include "model/state.h"
#include "model/stop_signal.h"
#include "os/mutex.h"

namespace tallywren {

// What the rest of the program needs of the local web server, which owns the
// loopback listener.
class Server {
 public:
  virtual ~Server() = default;
  virtual std::uint16_t port() const = 0;
  // Closes the listener and every open connection at once; safe from any thread.
  virtual void close() = 0;
};

struct App {
  explicit App(const Clock& clock) : clock(clock) {}
  App(const App&) = delete;
  App& operator=(const App&) = delete;

  // The one lock: actions and reminder ticks hold it for their whole
  // decision, file writes included.
  Mutex mu;
  Config cfg GUARDED_BY(mu);
  State state GUARDED_BY(mu);
  Runtime rt GUARDED_BY(mu);

  // Set before any second thread starts, then read without the lock.
  std::string dataDir;
  std::string configPath;
  std::string statePath;
  std::string portPath;
  std::string exePath;  // empty when /proc/self/exe could not be read
  std::shared_ptr<Server> server;
  StopSignal done;
  const Clock& clock;
};

}  // namespace tallywren
