#pragma once

#include <chrono>
#include <string>
#include <vector>

#include "gtk/webkit_fixture.hpp"
#include "platform/services.hpp"

namespace tovira::platform::gtk::testing {

// A handler that writes what it hears into `seen` as "<text> down" and "<text> up".
inline GlobalShortcuts::Handler record_into(std::vector<std::string>& seen) {
  return [&seen](std::string_view text, ShortcutEvent event) {
    seen.push_back(std::string(text) + (event == ShortcutEvent::Pressed ? " down" : " up"));
  };
}

// Waits for the release of `sentinel`, a shortcut pressed after the keys under test (events
// arrive in order, so all of theirs have come by then); gives what came before the sentinel.
inline std::vector<std::string> events_before_sentinel(std::vector<std::string>& seen,
                                                       const std::string& sentinel) {
  const std::string sentinel_up = sentinel + " up";
  spin_until([&] { return !seen.empty() && seen.back() == sentinel_up; }, std::chrono::seconds(60));
  EXPECT_GE(seen.size(), 2u) << "the sentinel did not arrive";
  if (seen.size() >= 2) seen.resize(seen.size() - 2);
  return seen;
}

}  // namespace tovira::platform::gtk::testing
