/*
 * A detached thread sleeps, closes the server if one is set, then raises app.done; app must
 * outlive that thread.
 */
#include "web/delayed_stop.h"

#include <chrono>
#include <thread>

namespace tallywren {

void startDelayedStop(App& app) {
  std::thread([&app] {
    std::this_thread::sleep_for(std::chrono::milliseconds(150));
    if (app.server) app.server->close();
    app.done.raise();
  }).detach();
}

}  // namespace tallywren
