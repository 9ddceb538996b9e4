// A clock that stands still until a test moves it.
#pragma once

#include <chrono>
#include <cstdlib>
#include <ctime>
#include <string>

#include "model/instant.h"

namespace tallywren::testing {

class FakeClock final : public Clock {
 public:
  explicit FakeClock(Instant start = {}) : now_(start) {}
  Instant now() const override { return now_; }
  void set(Instant now) { now_ = now; }
  void advance(std::chrono::nanoseconds by) {
    now_.wall += std::chrono::duration_cast<std::chrono::system_clock::duration>(by);
    now_.steady += by;
  }

 private:
  Instant now_;
};

// The instant of a local wall-clock time in the process's time zone, with
// a steady reading of the same value (tests compare only differences).
Instant localInstant(int year, int month, int day, int hour, int minute, int second = 0);

}  // namespace tallywren::testing

namespace tallywren::testing {

// Puts the process in the time zone `zone` (a TZ value) for one scope.
class ScopedTimeZone {
 public:
  // A null `zone` stands for the system's own.
  explicit ScopedTimeZone(const char* zone);
  ~ScopedTimeZone();
  ScopedTimeZone(const ScopedTimeZone&) = delete;
  ScopedTimeZone& operator=(const ScopedTimeZone&) = delete;

 private:
  bool had_;
  std::string old_;
};

}  // namespace tallywren::testing
