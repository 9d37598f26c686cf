/*
 * Keeps the registered shortcut, the shared state and the settings file in step. A change
 * registers the new shortcut, releases the old one, updates the state and then writes the file, in
 * that order, and answers with a snapshot of the settings.
 */
#include "desktop/search_shortcut.hpp"

#include <iostream>
#include <mutex>

#include "desktop/desktop_settings.hpp"
#include "desktop/settings_file.hpp"

namespace tovira::desktop {

void register_search_shortcut_at_start(DesktopState& state, const ShortcutCalls& shortcuts,
                                       platform::SettingsStore& store) {
  auto shortcut = read_search_shortcut_setting(store);
  if (!shortcut) return;
  auto registered = shortcuts.register_accelerator(*shortcut);
  // Kept even when registration failed, so the settings can show the shortcut beside its issue and
  // a later request for the same one tries again.
  state.search_shortcut.set(shortcut);
  if (!registered) state.shortcut_issue.set(ShortcutIssue::Unavailable);
}

Result<Json> set_search_shortcut(DesktopState& state, const ShortcutCalls& shortcuts,
                                 platform::SettingsStore& store,
                                 std::optional<std::string> requested,
                                 const std::function<bool()>& autostart_enabled) {
  std::lock_guard change(state.search_shortcut_change);
  auto current = state.search_shortcut.get();
  bool issue = state.shortcut_issue.get().has_value();
  auto answer = [&]() -> Result<Json> { return settings_snapshot(state, autostart_enabled()); };

  // With an issue recorded, the same shortcut is not a no-op: it goes on to be registered again.
  if (current && requested && *current == *requested && !issue) return answer();
  if (!current && !requested) {
    // Clears an issue left by an earlier failed attempt; with no shortcut before or after, the
    // file needs no write.
    if (issue) state.shortcut_issue.set(std::nullopt);
    return answer();
  }
  if (!requested) {
    (void)shortcuts.unregister_accelerator(*current);
  } else {
    // The old shortcut is released only after this succeeds, so a refusal leaves it registered.
    if (auto registered = shortcuts.register_accelerator(*requested); !registered) {
      std::cerr << "Could not register the Tovira search shortcut: " << registered.error() << "\n";
      state.shortcut_issue.set(ShortcutIssue::Unavailable);
      return answer();
    }
    if (current && *current != *requested) (void)shortcuts.unregister_accelerator(*current);
  }

  // State is updated before the write, so when the write fails the error is returned with the new
  // shortcut already in effect.
  state.search_shortcut.set(requested);
  state.shortcut_issue.set(std::nullopt);
  auto written =
      write_setting(store, "searchShortcut", requested ? Json(*requested) : Json(nullptr));
  if (!written) return fail(written.error());
  return answer();
}

}  // namespace tovira::desktop
