#pragma once

#include <atomic>
#include <cstdint>
#include <mutex>
#include <optional>
#include <string>
#include <utility>

#include "desktop/autostart_answer.hpp"

namespace tovira::desktop {

enum class DesktopLocale { PtBr = 0, En = 1, Es = 2 };
enum class ShortcutIssue { Unavailable };

struct DesktopDocument {
  std::string workspace_id;
  std::string document_id;
};

// Guards one value; held only to copy or assign it.
template <class T>
class Guarded {
 public:
  explicit Guarded(T initial = {}) : value_(std::move(initial)) {}
  T get() const {
    std::lock_guard lk(m_);
    return value_;
  }
  void set(T v) {
    std::lock_guard lk(m_);
    value_ = std::move(v);
  }
  T take() {
    std::lock_guard lk(m_);
    return std::exchange(value_, T{});
  }
  std::mutex& mutex() const { return m_; }
  T& unsafe_ref() { return value_; }  // only with mutex() held

 private:
  mutable std::mutex m_;
  T value_;
};

// The desktop integration's shared state for the life of the process; each field is guarded on
// its own. The only nested order: search_shortcut before shortcut_issue.
struct DesktopState {
  Guarded<std::optional<std::string>> search_shortcut;
  Guarded<std::optional<DesktopDocument>> pending_document;
  Guarded<std::optional<ShortcutIssue>> shortcut_issue;
  std::atomic<bool> search_window_opening{false};
  Guarded<DesktopLocale> current_locale{DesktopLocale::PtBr};
  // Not one of the fields above: a cache of the system's start-at-login registration.
  AutostartAnswer autostart_enabled;
  // Held across one load, change and save of the sticky note list, so that concurrent changes
  // do not write over each other; never while waiting for the main thread.
  std::mutex sticky_note_list;
  // Held for a whole change of the search shortcut, so that each change starts from the last
  // one's result. Such a change waits for the main thread, which therefore never takes it.
  std::mutex search_shortcut_change;
  // Held for a whole change of the host locale (state, tray menu, file), so that the last
  // change is the one all three keep.
  std::mutex locale_change;
  // Under locale_change: the arrival number of the newest locale call taken into account. A
  // call the host received earlier may reach a worker later; it then changes nothing.
  std::uint64_t locale_arrival = 0;
};

}  // namespace tovira::desktop
