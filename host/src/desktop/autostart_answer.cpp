/*
 * Keeps the newest start-at-login answer by numbering each question before the system is read.
 */
#include "desktop/autostart_answer.hpp"

namespace tovira::desktop {

void AutostartAnswer::store(std::uint64_t ask, bool enabled) {
  std::lock_guard lock(mutex_);
  // If question 1 is answered after question 2 was stored, 1 < 2 and the late answer is dropped.
  if (ask < kept_from_) return;
  kept_from_ = ask;
  enabled_ = enabled;
}

void AutostartAnswer::refresh(const StartAtLogin& login) {
  std::uint64_t ask = ++asked_;
  store(ask, is_autostart_enabled(login));
}

void AutostartAnswer::keep(bool enabled) {
  store(++asked_, enabled);
}

bool AutostartAnswer::current(const StartAtLogin& login) {
  {
    std::lock_guard lock(mutex_);
    // Numbers start at 1, so 0 means nothing is kept yet.
    if (kept_from_ != 0) return enabled_;
  }
  refresh(login);
  std::lock_guard lock(mutex_);
  return enabled_;
}

}  // namespace tovira::desktop
