#pragma once

#include <functional>

namespace tovira::platform::gtk {

// Runs `task` on the thread that owns GLib's default main context: at once when called
// there, else from that loop's next iteration. Safe from any thread.
void post_to_main_context(std::function<void()> task);

}  // namespace tovira::platform::gtk
