// A one-shot event: raised at most once, waited for by start-up.
#pragma once

#include <condition_variable>
#include <mutex>

namespace tallywren {

class StopSignal {
 public:
  // Raises the signal; true only for the call that raised it, so that any
  // number of stop requests raise it exactly once.
  bool raise() {
    // Notified under the lock: a woken waiter may destroy this signal as
    // soon as it can take the lock.
    std::lock_guard lock(mutex_);
    if (raised_) return false;
    raised_ = true;
    changed_.notify_all();
    return true;
  }

  void wait() {
    std::unique_lock lock(mutex_);
    changed_.wait(lock, [this] { return raised_; });
  }

 private:
  std::mutex mutex_;
  std::condition_variable changed_;
  bool raised_ = false;
};

}  // namespace tallywren
