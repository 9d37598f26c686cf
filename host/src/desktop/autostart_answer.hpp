#pragma once

#include <atomic>
#include <cstdint>
#include <mutex>

#include "desktop/autostart.hpp"

namespace tovira::desktop {

// The last answer of is_autostart_enabled, kept so that the main thread need not ask the
// system on every get_desktop_settings. Refreshed off the main thread; when answers overlap,
// the one asked for last wins.
class AutostartAnswer {
 public:
  // Asks the system now (blocking work) and keeps the answer.
  void refresh(const StartAtLogin& login);
  // Keeps an answer the caller already has (the writer's, after a change).
  void keep(bool enabled);
  // The kept answer; asks the system itself only while nothing has been kept yet.
  bool current(const StartAtLogin& login);

 private:
  void store(std::uint64_t ask, bool enabled);

  std::atomic<std::uint64_t> asked_{0};
  std::mutex mutex_;  // held only to compare and assign
  std::uint64_t kept_from_ = 0;
  bool enabled_ = false;
};

}  // namespace tovira::desktop
