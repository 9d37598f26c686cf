#pragma once

#include "app/app_context.hpp"
#include "desktop/autostart.hpp"

namespace tovira::app {

// The set-up hook, in this order: host locale, tray icon, launch mode (show "main" unless this
// is a start at login with a tray icon). Never fails: each failure is one line on stderr and
// start-up goes on.
void desktop_setup(AppContext& app);

// The start-at-login mechanism of this process: the packaged startup task, else the service.
desktop::StartAtLogin start_at_login(AppContext& app);

// Asks the system again, off the main thread, whether start at login is on.
void refresh_autostart_answer(AppContext& app);

// Shows the quick search window, creating it first when it does not exist (main thread).
void open_search_window(AppContext& app);

// The search shortcut's action: create and show, show, or hide the quick search window.
void toggle_search_window(AppContext& app);

}  // namespace tovira::app
