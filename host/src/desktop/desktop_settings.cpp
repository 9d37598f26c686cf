/*
 * Builds the JSON settings answer from the shared shortcut state and a start-at-login value
 * supplied by the caller.
 */
#include "desktop/desktop_settings.hpp"

namespace tovira::desktop {

Json settings_snapshot(DesktopState& state, bool autostart_enabled) {
  std::optional<std::string> shortcut;
  std::optional<ShortcutIssue> issue;
  {
    // The locks follow the order DesktopState fixes, and both are released before the JSON is
    // built.
    std::lock_guard outer(state.search_shortcut.mutex());
    shortcut = state.search_shortcut.unsafe_ref();
    std::lock_guard inner(state.shortcut_issue.mutex());
    issue = state.shortcut_issue.unsafe_ref();
  }
  Json j = Json::object();
  j["searchShortcut"] = shortcut ? Json(*shortcut) : Json(nullptr);
  j["shortcutIssue"] = issue ? Json("unavailable") : Json(nullptr);
  j["autostartEnabled"] = autostart_enabled;
  return j;
}

}  // namespace tovira::desktop
