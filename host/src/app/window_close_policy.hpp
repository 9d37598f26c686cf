#pragma once

#include <functional>
#include <string_view>

#include "platform/framework.hpp"

namespace tovira::app {

// Closes the sticky note window `label` as its page would have done (main thread).
using CloseStickyNote = std::function<void(std::string_view label)>;

// Decides a window event: closing "main" hides it while the tray icon exists and otherwise
// exits with code 0; the quick search window only hides; sticky notes ask their page to close
// itself, and when no listener of the page took the request (a crashed, loading or foreign
// page) `close_note` closes the note instead; any other window closes normally. Every other
// event is left alone.
platform::CloseDecision apply_window_close_policy(platform::Framework& framework,
                                                  std::string_view label,
                                                  platform::WindowEvent event,
                                                  CloseStickyNote close_note);

}  // namespace tovira::app
