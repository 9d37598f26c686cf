#pragma once

#include "app/app_context.hpp"
#include "desktop/autostart.hpp"
#include "desktop/search_shortcut.hpp"

namespace tovira::app {

// The set-up hook, in this order: host locale, search shortcut, quick search window (hidden),
// tray icon, the sticky notes left open, launch mode (show "main" unless this is a start at
// login with a tray icon). The quick search's page starts loading shortly after main's page has
// finished loading (or after kLoadsAfterMainFallback; LoadsAfterMain). Never fails: each failure is
// one line on stderr (a shortcut that cannot be registered only records the issue) and start-up
// goes on.
void desktop_setup(AppContext& app);

// The start-at-login mechanism of this process: the packaged startup task, else the service.
desktop::StartAtLogin start_at_login(AppContext& app);

// Asks the system again, off the main thread, whether start at login is on.
void refresh_autostart_answer(AppContext& app);

// The global shortcut service reached from a run-time or blocking-pool thread.
desktop::ShortcutCalls shortcut_calls_from_worker(AppContext& app);

}  // namespace tovira::app
