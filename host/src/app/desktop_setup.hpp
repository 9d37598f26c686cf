#pragma once

#include "app/app_context.hpp"

namespace tovira::app {

// The set-up hook: host locale, then the launch mode (show "main" unless this is a start at
// login with a tray icon). Never fails: each failure is reported on stderr and skipped.
void desktop_setup(AppContext& app);

// Shows the quick search window, creating it first when it does not exist (main thread).
void open_search_window(AppContext& app);

// The search shortcut's action: create and show, show, or hide the quick search window.
void toggle_search_window(AppContext& app);

}  // namespace tovira::app
