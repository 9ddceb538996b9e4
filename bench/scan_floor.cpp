// The floor for idle CPU: a small process that scans /proc the least costly
// way every two seconds, as the reminder loop's ticks come, until killed.
// bench/run runs it beside the program and compares their CPU over the same
// window.
#include <chrono>
#include <thread>

#include "comm_floor.h"

int main() {
  using std::chrono::steady_clock;
  steady_clock::time_point next = steady_clock::now();
  for (;;) {
    next += std::chrono::seconds(2);
    std::this_thread::sleep_until(next);
    tallywren::readEveryComm("/proc");
  }
}
