// Instants: readings of the clock that reminders compare against.
#pragma once

#include <chrono>
#include <cstdint>

namespace tallywren {

// A reading of the current time plus whole minutes. It keeps the wall-clock
// time, which the page shows and from which days and times of day come, and a
// steady-clock reading, on which instants are compared: setting the system
// clock neither brings a pending reminder forward nor holds it back.
// "No instant" is std::optional<Instant> without a value.
struct Instant {
  std::chrono::system_clock::time_point wall;
  std::chrono::steady_clock::time_point steady;

  Instant plusMinutes(std::int64_t minutes) const {
    return {wall + std::chrono::minutes(minutes), steady + std::chrono::minutes(minutes)};
  }
  Instant plusSeconds(std::int64_t seconds) const {
    return {wall + std::chrono::seconds(seconds), steady + std::chrono::seconds(seconds)};
  }
};

// True once `now` is not before `at`.
inline bool hasCome(const Instant& at, const Instant& now) { return now.steady >= at.steady; }

// The source of "now"; tests pass a fake that they move by hand.
class Clock {
 public:
  virtual ~Clock() = default;
  virtual Instant now() const = 0;
};

class SystemClock final : public Clock {
 public:
  Instant now() const override {
    return {std::chrono::system_clock::now(), std::chrono::steady_clock::now()};
  }
};

}  // namespace tallywren
