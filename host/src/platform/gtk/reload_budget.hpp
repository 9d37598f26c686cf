#pragma once

#include <chrono>

namespace tovira::platform::gtk {

// Whether a page whose web process died is loaded again: at most once per `gap`, so a page that
// takes its process down while loading is not reloaded in a loop.
class ReloadBudget {
 public:
  using Clock = std::chrono::steady_clock;

  explicit ReloadBudget(Clock::duration gap = std::chrono::seconds(5)) : gap_(gap) {}

  Clock::duration gap() const { return gap_; }

  // True, and counted, unless a reload was granted less than `gap` before `now`.
  bool take(Clock::time_point now) {
    if (granted_ && now - last_ < gap_) return false;
    granted_ = true;
    last_ = now;
    return true;
  }

 private:
  Clock::duration gap_;
  bool granted_ = false;
  Clock::time_point last_{};
};

}  // namespace tovira::platform::gtk
