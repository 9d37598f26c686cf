#pragma once

#include "app/app_context.hpp"
#include "platform/window_spec.hpp"

namespace tovira::app {

// The quick search window: frameless, above other windows, out of the taskbar, centred, not
// focused at creation and hidden until shown. Each time its page has finished loading it is
// told "desktop:search-opened".
platform::WindowSpec search_window_spec(platform::Framework& framework);

enum class PageLoad { Now, AfterMain };

// Creates it hidden (main thread). AfterMain: its page waits for load_page (LoadsAfterMain, or
// the first show).
Status create_search_window(platform::Framework& framework, PageLoad load = PageLoad::Now);

// Starts its page loading if it still waits, shows, un-minimises and focuses it, then tells its
// page "desktop:search-opened"; each failure is ignored (main thread).
void show_search_window(platform::Framework& framework);

// Shows the window, creating it first when it does not exist (main thread). Used by
// show_desktop_search and the tray's search item.
void open_search_window(AppContext& app);

// Creates the window from a later turn of the event loop and then shows it. A creation already
// under way takes the request over, so racing requests create one window. Main thread; the
// caller does not wait for the creation.
void spawn_search_window(AppContext& app);

// The search shortcut's action: create and show it when it does not exist, show it when it is
// hidden or not focused (or when asking fails), hide it when it is visible and focused.
void toggle_search_window(AppContext& app);

}  // namespace tovira::app
