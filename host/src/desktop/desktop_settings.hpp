#pragma once

#include "desktop/desktop_state.hpp"
#include "platform/json.hpp"

namespace tovira::desktop {

// {"searchShortcut","shortcutIssue","autostartEnabled"}: copies search_shortcut, and while
// holding it shortcut_issue, then adds the given start-at-login answer.
Json settings_snapshot(DesktopState& state, bool autostart_enabled);

}  // namespace tovira::desktop
